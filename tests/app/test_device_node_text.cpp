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
        DeviceRecord& ref = StoreBuilder::AddDevice(store, 2, 17, {.name = QStringLiteral("%1号楼")});
        QCOMPARE(RootText(), QStringLiteral("所有设备"));
        QCOMPARE(CommunicatorText(store.Communicator(2)), QStringLiteral("通讯机 3"));
        QCOMPARE(DeviceText(ref), QStringLiteral("17:%1号楼"));
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("communicator");
        QTest::addColumn<int>("device");
        QTest::newRow("root") << QStringLiteral("所有设备") << 0 << -1;
        QTest::newRow("communicator 1") << QStringLiteral("通讯机 1") << 0 << -1;
        QTest::newRow("communicator 3") << QStringLiteral("通讯机 3") << 2 << -1;
        QTest::newRow("no digit at the end") << QStringLiteral("通讯机") << 0 << -1;
        QTest::newRow("zero at the end") << QStringLiteral("通讯机 0") << 0 << -1;
        QTest::newRow("device") << QStringLiteral("12:门厅") << 0 << 12;
        QTest::newRow("device named with digits") << QStringLiteral("0:2号") << 0 << 0;
        QTest::newRow("device without name") << QStringLiteral("127:") << 0 << 127;
        QTest::newRow("no number") << QStringLiteral("x:坏") << 0 << -1;
        QTest::newRow("empty") << QString() << 0 << -1;
        QTest::newRow("too large") << QStringLiteral("99999999999:a") << 0 << -1;
    }

    void readBack()
    {
        QFETCH(QString, text);
        QFETCH(int, communicator);
        QFETCH(int, device);
        QCOMPARE(CommunicatorPosition(text), communicator);
        QCOMPARE(DeviceNumber(text), device);
    }
};

QTEST_GUILESS_MAIN(TestDeviceNodeText)
#include "test_device_node_text.moc"
