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

int CommunicatorPosition(const QString& text)
{
    const int digit = text.isEmpty() ? -1 : text.back().digitValue();
    const int position = digit - 1;
    return position < 0 ? 0 : position;
}

int DeviceNumber(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const int number = text.left(end).toInt(&ok);
    return ok ? number : -1;
}

} // namespace DeviceNodeText
