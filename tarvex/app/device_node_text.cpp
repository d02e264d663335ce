/*
 * Builds the labels of the tree's nodes from their records; communicators count from 0 in CommID
 * and from 1 on screen.
 */
#include "app/device_node_text.h"

#include "store/config_store.h"

namespace DeviceNodeText {

QString RootText()
{
    return QStringLiteral("所有设备");
}

QString CommunicatorText(const CommunicatorRecord& communicator)
{
    return QStringLiteral("通讯机 %1").arg(communicator.CommID + 1);
}

QString DeviceText(const DeviceRecord& device)
{
    return QString::number(device.TerID) + QLatin1Char(':') + device.TerName;
}

} // namespace DeviceNodeText
