/*
 * Checks the in-memory store of communicators, devices, zones and links, along with the fixed name
 * tables and the GBK text helpers. The store tests build a small tree on the stack with the
 * StoreBuilder helpers, make one kind of change, then look at positions, back pointers and cross
 * references. Much of the checking concerns what removal does to records elsewhere in the tree
 * that still point at the removed one. No store is shared between tests, so none depends on what
 * another left behind.
 */
#include "base/gbk_text.h"
#include "store/config_store.h"

#include "store_builder.h"

#include <QtTest>

using namespace StoreBuilder;

namespace {

// Reads the zone numbers in stored order without sorting them, so a comparison with its result
// also checks the order of the zones.
QList<int> ZoneIds(const DeviceRecord& device)
{
    QList<int> ids;
    for (const auto& z : device.zones)
        ids << z->ZoneID;
    return ids;
}

} // namespace

class TestConfigStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with codeTablesAreByteExact by the _data suffix, so both must be renamed
    // together. The rows pin irregular punctuation that a tidy-up could easily normalise.
    void codeTablesAreByteExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        // The literal is split before 64 because a hex escape takes every hex digit that follows;
        // unsplit, \x8d64 would be read as one oversized escape.
        QTest::newRow("full-width dash") << DeviceTypeNames().at(6) << QByteArray("6:\xe6\x8c\x87\xe7\xa4\xba\xe7\x81\xaf\xef\xbc\x8d" "64");
        QTest::newRow("ascii dash") << DeviceTypeNames().at(4) << QByteArray("4:\xe7\xbb\xa7\xe7\x94\xb5\xe5\x99\xa8-8");
        QTest::newRow("ascii comma") << LinkTypeNames().at(2) << QByteArray("2:\xe6\x8a\xa5\xe8\xad\xa6\xe5\x90\x88,\xe5\xb8\x83\xe9\x98\xb2\xe6\x96\xad\xe5\xbc\x80");
        QTest::newRow("missing colon") << VoiceModeNames().at(4) << QByteArray("4\xe7\xbb\x84\xe5\x90\x88\xe5\xbe\xaa\xe7\x8e\xaf\xe6\x92\xad\xe6\x94\xbe");
    }
    void codeTablesAreByteExact()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QCOMPARE(text.toUtf8(), utf8);
    }

    void codeTableSizes()
    {
        QCOMPARE(DeviceTypeNames().size(), 8);
        QCOMPARE(ZoneTypeNames().size(), 7);
        QCOMPARE(LinkTypeNames().size(), 8);
        QCOMPARE(VoiceModeNames().size(), 5);
        QCOMPARE(ZoneTypeNames().at(2), QStringLiteral("24小时"));
    }

    // Inserting 5, 2, 8 gives positions 0, 0, 2: 2 goes in front of 5, and 8 lands after both.
    // Each result is the position at the time of insertion, so the 0 returned for 5 is out of date
    // once 2 arrives.
    void insertZonesReturnsPositions()
    {
        CConfigStore store;
        DeviceRecord& device = AddDevice(store, 0, 1);
        QList<int> positions;
        for (int id : {5, 2, 8}) {
            auto zone = std::make_unique<ZoneRecord>();
            zone->ZoneID = id;
            positions << CConfigStore::InsertZone(device, std::move(zone));
        }
        QCOMPARE(positions, (QList<int>{0, 0, 2}));
        QCOMPARE(ZoneIds(device), (QList<int>{2, 5, 8}));
        // Insertion also sets the zone's back pointer to its owning device.
        QCOMPARE(device.zones[1]->device, &device);
    }

    void equalNumbersGoAfterTheExistingOne()
    {
        CConfigStore store;
        DeviceRecord& first = AddDevice(store, 1, 4);
        auto second = std::make_unique<DeviceRecord>();
        second->TerID = 4;
        // The duplicate is accepted and placed at position 1, behind the existing device, so a
        // lookup by number still finds the first one.
        QCOMPARE(store.InsertDevice(1, std::move(second)), 1);
        QCOMPARE(store.FindDevice(1, 4), &first);
    }

    void sameTerIdOnTwoCommunicatorsAreDistinct()
    {
        CConfigStore store;
        DeviceRecord& a = AddDevice(store, 0, 7);
        DeviceRecord& b = AddDevice(store, 2, 7);
        QVERIFY(&a != &b);
        QCOMPARE(store.FindDevice(0, 7), &a);
        QCOMPARE(store.FindDevice(2, 7), &b);
        // The index combines both numbers: communicator 2 and terminal 7 give 256 + 7 = 263.
        QCOMPARE(DeviceIndex(b), 263);
        // The reference a dangles from here on, so only lookups by number follow.
        store.RemoveDevice(&a);
        QCOMPARE(store.FindDevice(0, 7), nullptr);
        QCOMPARE(store.FindDevice(2, 7), &b);
    }

    void findDeviceOutsideTheCommunicators()
    {
        CConfigStore store;
        AddDevice(store, 0, 0);
        QCOMPARE(store.FindDevice(3, 0), nullptr);
        QCOMPARE(store.FindDevice(-1, 0), nullptr);
        // Terminal 0 does exist on communicator 0, which shows that the null results above come
        // from the communicator number being out of range.
        QVERIFY(store.FindDevice(0, 0));
    }

    void freshDeviceHasSixtyFourOpenOutputs()
    {
        DeviceRecord device;
        // OutputNum does not size the array: with 8 set, all 64 entries are still there with their
        // defaults.
        device.OutputNum = 8;
        QCOMPARE(int(device.outputs.size()), 64);
        for (const OutputState& o : device.outputs) {
            QCOMPARE(o.state, quint8(0));
            QCOMPARE(o.cause, 4);
            QCOMPARE(o.driver, nullptr);
        }
    }

    void findLinkGivesItsPosition()
    {
        CConfigStore store;
        DeviceRecord& device = AddDevice(store, 0, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, 6, &device, {.outputPos = 1});
        // Link 3 is added after link 6 yet is found at position 0, so links are kept in number
        // order. The position argument may be left out, as in the last lookup.
        LinkRecord& three = AddLink(zone, 3, &device, {.outputPos = 1});
        int position = -1;
        QCOMPARE(CConfigStore::FindLink(zone, 3, &position), &three);
        QCOMPARE(position, 0);
        QCOMPARE(CConfigStore::FindLink(zone, 4), nullptr);
    }

    // gone and keep share terminal number 5 on different communicators, so references must be
    // matched by device and not by number alone. Links, buzzer links and display links to the
    // removed device disappear, while those to keep survive.
    void removeDeviceDropsLinkagesOfOtherDevices()
    {
        CConfigStore store;
        DeviceRecord& gone = AddDevice(store, 1, 5);
        DeviceRecord& other = AddDevice(store, 0, 1);
        DeviceRecord& keep = AddDevice(store, 2, 5);
        ZoneRecord& zone = AddZone(other, 1);
        AddLink(zone, 1, &gone, {.outputPos = 1});
        LinkRecord& kept = AddLink(zone, 2, &keep, {.outputPos = 1});
        AddLink(zone, 3, &gone, {.outputPos = 1});
        AddBuzzer(other, &gone);
        AddBuzzer(other, &keep);
        CConfigStore::AppendDisplayLink(other, {&gone});
        keep.displaySource = &gone;
        keep.displayText = QStringLiteral("x—报警");
        ZoneRecord& goneZone = AddZone(gone, 2);
        // This output belongs to a surviving device but is driven by a zone of the removed one.
        // Removal must clear the driver, which would otherwise dangle, and leave the state at 2.
        other.outputs[3].driver = &goneZone;
        other.outputs[3].state = 2;

        store.RemoveDevice(&gone);

        QCOMPARE(store.FindDevice(1, 5), nullptr);
        QCOMPARE(int(zone.linkages.size()), 1);
        QCOMPARE(zone.linkages[0].get(), &kept);
        QCOMPARE(int(other.buzzerLinks.size()), 1);
        QCOMPARE(other.buzzerLinks[0]->target, &keep);
        QVERIFY(other.displayLinks.empty());
        QCOMPARE(keep.displaySource, nullptr);
        QVERIFY(keep.displayText.isEmpty());
        QCOMPARE(other.outputs[3].driver, nullptr);
        QCOMPARE(other.outputs[3].state, quint8(2));
    }

    void removeZoneLeavesDrivenOutputsWithoutDriver()
    {
        CConfigStore store;
        DeviceRecord& source = AddDevice(store, 0, 1);
        DeviceRecord& target = AddDevice(store, 1, 2);
        ZoneRecord& zone = AddZone(source, 4);
        AddLink(zone, 1, &target, {.outputPos = 10});
        // Sets state 1, 7 remaining and the zone as driver. Removing the zone resets the driver
        // alone; the output keeps its state and remaining count.
        target.outputs[9] = {1, 2, 7, &zone};
        store.RemoveZone(&zone);
        QVERIFY(source.zones.empty());
        QCOMPARE(target.outputs[9].driver, nullptr);
        QCOMPARE(target.outputs[9].state, quint8(1));
        QCOMPARE(target.outputs[9].remaining, 7);
    }

    void removeLinkAndBuzzerPositions()
    {
        CConfigStore store;
        DeviceRecord& a = AddDevice(store, 0, 1);
        DeviceRecord& b = AddDevice(store, 0, 2);
        ZoneRecord& zone = AddZone(a, 1);
        LinkRecord& link = AddLink(zone, 1, &b, {.outputPos = 1});
        CConfigStore::RemoveLink(&link);
        QVERIFY(zone.linkages.empty());
        AddBuzzer(a, &a);
        AddBuzzer(a, &b);
        CConfigStore::RemoveBuzzerLink(a, 0);
        QCOMPARE(int(a.buzzerLinks.size()), 1);
        QCOMPARE(a.buzzerLinks[0]->target, &b);
        // Position 5 is past the end of the one-entry list, and the call must leave the list as it
        // is.
        CConfigStore::RemoveBuzzerLink(a, 5);
        QCOMPARE(int(a.buzzerLinks.size()), 1);
    }

    void clearEmptiesEveryCommunicator()
    {
        CConfigStore store;
        DeviceRecord& a = AddDevice(store, 0, 1);
        AddDevice(store, 2, 1);
        AddLink(AddZone(a, 1), 1, &a, {.outputPos = 1});
        store.Clear();
        for (int c = 0; c < 3; ++c) {
            QVERIFY(store.Communicator(c).devices.empty());
            // Clearing empties the device lists but keeps the communicators themselves, with their
            // numbers intact.
            QCOMPARE(store.Communicator(c).CommID, c);
        }
    }

    void gbkLengthsCountChineseTwice()
    {
        QCOMPARE(Gbk::Encode(QStringLiteral("防区名称－")).toHex(), QByteArray("b7c0c7f8c3fbb3c6a3ad"));
        QCOMPARE(Gbk::ByteLength(QStringLiteral("防区1")), 5);
        QCOMPARE(Gbk::Truncate(QStringLiteral("一二三四五六七八九"), 16), QStringLiteral("一二三四五六七八"));
        // One byte plus eight two-byte characters makes 17, and cutting at 16 would split the last
        // character. It is dropped whole, leaving 15 bytes.
        QCOMPARE(Gbk::Truncate(QStringLiteral("a一二三四五六七八"), 16), QStringLiteral("a一二三四五六七"));
        QVERIFY(Gbk::CanEncode(QStringLiteral("主机A")));
        QVERIFY(!Gbk::CanEncode(QStringLiteral("😀")));
        // A question mark of the text itself is no sign of a character GBK lacks; one failing text leaves
        // the next unaffected.
        QVERIFY(Gbk::CanEncode(QStringLiteral("防区?")));
        QVERIFY(!Gbk::CanEncode(QStringLiteral("防区?😀")));
        QVERIFY(Gbk::CanEncode(QStringLiteral("防区")));
    }
};

// Runs the tests without creating an application object. The moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestConfigStore)
#include "test_config_store.moc"
