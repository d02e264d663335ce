/*
 * Checks the texts for the root, a communicator and a device.
 */
#include "app/device_node_text.h"
#include "store/config_store.h"

#include "store_builder.h"

#include <QtTest>

using namespace DeviceNodeText;

class TestDeviceNodeText : public QObject
{
    Q_OBJECT

private slots:
    void nodeTexts()
    {
        CConfigStore store;
        // The name contains "%1" to show that it comes out unchanged and is not taken for a place
        // marker.
        DeviceRecord& ref = StoreBuilder::AddDevice(store, 2, 17, {.name = QStringLiteral("%1号楼")});
        QCOMPARE(RootText(), QStringLiteral("所有设备"));
        // The text counts from 1, so index 2 reads 3.
        QCOMPARE(CommunicatorText(store.Communicator(2)), QStringLiteral("通讯机 3"));
        QCOMPARE(DeviceText(ref), QStringLiteral("17:%1号楼"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceNodeText)
#include "test_device_node_text.moc"
