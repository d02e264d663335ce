/*
 * Checks that deleting a device, a zone or a linkage removes the right rows and records and leaves
 * the rest alone. CInstallation builds a device that others point to, plus a namesake on another
 * communicator that shows whether a delete looks at the device number alone. Successful deletes
 * are compared in the database and the store, and for devices also in what the tree was told. For
 * the failing ones a trigger refuses the DELETE or the database file is moved away, and then rows
 * and records must be as before.
 */
#include "editors/device_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"

#include "editor_fixture.h"

#include <QFile>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// Device 5 of communicator 1 with two zones and a linkage to itself, linked from device 2 of
// communicator 0 by a zone linkage, a buzzer linkage and a display linkage; device 5 of communicator 2
// is its namesake and must stay whole.
struct CInstallation
{
    // The members are references to records in the store, bound in the order they are declared.
    // After a successful delete of the device, victim refers to a record that is gone and must not
    // be read.
    explicit CInstallation(CConfigStore& store)
        : victim(AddSavedDevice(store, 1, 5, EditableDevice(3))),
          namesake(AddSavedDevice(store, 2, 5, EditableDevice(3))),
          other(AddSavedDevice(store, 0, 2, EditableDevice()))
    {
        ZoneRecord& own = AddSavedZone(store, victim, 1, {.name = QStringLiteral("zone")});
        AddSavedZone(store, victim, 4, {.name = QStringLiteral("zone")});
        // A linkage from the device to itself: its row matches as source and as target.
        AddSavedLink(store, own, 1, &victim, {.type = 1, .outputPos = 1, .resetTime = 30});
        ZoneRecord& otherZone = AddSavedZone(store, other, 1, {.name = QStringLiteral("zone")});
        AddSavedLink(store, otherZone, 1, &victim, {.type = 1, .outputPos = 1, .resetTime = 30});
        // The second linkage of the same zone goes to the namesake and has to survive the delete
        // of the victim.
        AddSavedLink(store, otherZone, 2, &namesake, {.type = 1, .outputPos = 1, .resetTime = 30});
        AddSavedBuzzer(store, other, &victim, 10, 1);
        // The display linkage needs both calls, one for its row and one for its record in the
        // store.
        CConfigDatabase(store).InsertDisplayLinkRow(&other, &victim);
        CConfigStore::AppendDisplayLink(other, DisplayLinkRecord{&victim});
        AddSavedZone(store, namesake, 1, {.name = QStringLiteral("zone")});
    }

    DeviceRecord& victim;
    DeviceRecord& namesake;
    DeviceRecord& other;
};

// Counts the rows that belong to device 5 of communicator 1 or point to it. For CInstallation that
// is 1 device, 2 zones, 2 linkages, 1 buzzer and 1 display linkage, 7 in all; the linkage to
// itself is one row and counts once despite matching both halves of the OR.
int VictimRows()
{
    return Rows(QStringLiteral("tb_Ter"), QStringLiteral("CommID=1 AND TerID=5"))
        + Rows(QStringLiteral("tb_Zone"), QStringLiteral("CommID=1 AND TerID=5"))
        + Rows(QStringLiteral("tb_Link"), QStringLiteral("(CommID=1 AND TerID=5) OR (LinkCommID=1 AND LinkTerID=5)"))
        + Rows(QStringLiteral("tb_LinkFeng"), QStringLiteral("FCommID=1 AND FTerID=5"))
        + Rows(QStringLiteral("tb_LinkShow"), QStringLiteral("ShowCommID=1 AND ShowTerID=5"));
}

} // namespace

// The steps the lists and the main window share: placing an added device in the tree, and the deletes
// (once the user has agreed) with their database cascade, tree and store. The deletes ask nothing and
// show nothing: what went wrong comes back in their result.
class TestEditorDeletes : public QObject
{
    Q_OBJECT

private slots:
    void addedDeviceIsPlacedOnceInTheTree_data()
    {
        QTest::addColumn<int>("comm");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("placedTerId");
        // Device 7 is added before device 2, yet position 0 is device 2: positions follow the
        // device numbers, not the order of adding.
        QTest::newRow("first") << 1 << 0 << 2;
        QTest::newRow("last") << 1 << 1 << 7;
        QTest::newRow("past the end") << 1 << 2 << -1;
        QTest::newRow("no position") << 1 << -1 << -1;
        QTest::newRow("no communicator") << 3 << 0 << -1;
    }
    void addedDeviceIsPlacedOnceInTheTree()
    {
        QFETCH(int, comm);
        QFETCH(int, position);
        QFETCH(int, placedTerId);
        CEditorFixture f;
        // The tree has to exist before the devices are added, or it would not hear of them.
        CFakeDeviceTree tree(f.store);
        AddSavedDevice(f.store, 1, 7, EditableDevice());
        AddSavedDevice(f.store, 1, 2, EditableDevice());
        AddSavedDevice(f.store, 0, 0, EditableDevice());

        DeviceRecord* placed = DeviceAtPosition(f.store, comm, position);

        // One entry for each device, in the order of adding. It is compared after the lookup, so
        // finding a device by position must not insert anything into the tree again.
        const std::vector<std::pair<DeviceRecord*, int>> told{
            {f.store.FindDevice(1, 7), 0}, {f.store.FindDevice(1, 2), 0}, {f.store.FindDevice(0, 0), 0}};
        QCOMPARE(tree.inserted, told);
        QCOMPARE(placed, placedTerId < 0 ? nullptr : f.store.FindDevice(1, placedTerId));
    }

    void deviceDeleteRemovesEverythingThatNamesIt()
    {
        CEditorFixture f;
        CFakeDeviceTree tree(f.store);
        CInstallation setup(f.store);
        // Makes sure there is something to delete, so that the 0 further down means the rows were
        // removed.
        QCOMPARE(VictimRows(), 7);
        // Kept for comparing the address only; once the delete is done the pointer must not be
        // followed.
        DeviceRecord* victim = &setup.victim;

        const CResult deleted = DeleteDevice(f.store, setup.victim);

        QVERIFY(deleted);
        QVERIFY(deleted.Messages().isEmpty());
        QVERIFY(f.sink.questions.isEmpty());
        QCOMPARE(VictimRows(), 0);
        QCOMPARE(tree.deleted, std::vector<DeviceRecord*>{victim});
        // The tree is told while the device is still in the store, so it can still read the record
        // it is about to drop.
        QCOMPARE(tree.deletedWhileInStore, std::vector<bool>{true});
        QVERIFY(!f.store.FindDevice(1, 5));
        QCOMPARE(setup.other.zones[0]->linkages.size(), size_t(1));
        // Of the two linkages the one to the namesake is left, still pointing to the same record.
        QCOMPARE(setup.other.zones[0]->linkages[0]->target, &setup.namesake);
        QVERIFY(setup.other.buzzerLinks.empty());
        QVERIFY(setup.other.displayLinks.empty());
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("CommID=2 AND TerID=5")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Zone"), QStringLiteral("CommID=2 AND TerID=5")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("LinkCommID=2 AND LinkTerID=5")), 1);
        QVERIFY(f.sink.warnings.isEmpty());
    }

    void deviceDeleteThatDoesNotHappenChangesNothing_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("warningStart");
        QTest::newRow("no database") << "connect" << "连接数据库失败";
        QTest::newRow("cascade refused") << "cascade" << "数据库操作失败";
    }
    void deviceDeleteThatDoesNotHappenChangesNothing()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, warningStart);
        CEditorFixture f;
        CFakeDeviceTree tree(f.store);
        CInstallation setup(f.store);
        // The trigger refuses only the device row itself. All 7 rows must still be there
        // afterwards, so the delete has to work as a whole across the tables.
        if (trouble == u"cascade")
            QVERIFY(Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Ter BEGIN SELECT RAISE(ABORT,'locked'); END")));
        if (trouble == u"connect")
            QVERIFY(QFile::rename(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/away.rev")));

        const CResult deleted = DeleteDevice(f.store, setup.victim);

        QVERIFY(!deleted);
        QCOMPARE(deleted.Texts().size(), 1);
        // Only the beginning of the text is compared, and the full text is printed if it differs.
        QVERIFY2(deleted.Texts().first().startsWith(warningStart), qPrintable(deleted.Texts().first()));
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
        // The file has to be back before VictimRows reads the database below.
        if (trouble == u"connect")
            QVERIFY(QFile::rename(QStringLiteral("DB/away.rev"), QStringLiteral("DB/VeVovoro.rev")));
        QCOMPARE(VictimRows(), 7);
        QVERIFY(tree.deleted.empty());
        // The same address as before: the record was never taken out and built anew.
        QCOMPARE(f.store.FindDevice(1, 5), &setup.victim);
        QCOMPARE(setup.victim.zones.size(), size_t(2));
        QCOMPARE(setup.other.zones[0]->linkages.size(), size_t(2));
        QCOMPARE(setup.other.buzzerLinks.size(), size_t(1));
        QCOMPARE(setup.other.displayLinks.size(), size_t(1));
    }

    void zoneDeleteRemovesItsLinkagesOnly()
    {
        CEditorFixture f;
        CInstallation setup(f.store);
        // The zone with the linkage to its own device. The reference is not used again after the
        // delete.
        ZoneRecord& zone = *setup.victim.zones[0];

        QVERIFY(DeleteZone(f.store, zone));

        QVERIFY(f.sink.questions.isEmpty());
        QCOMPARE(setup.victim.zones.size(), size_t(1));
        // Zone 4 has moved up to the first place.
        QCOMPARE(setup.victim.zones[0]->ZoneID, 4);
        QCOMPARE(Rows(QStringLiteral("tb_Zone"), QStringLiteral("CommID=1 AND TerID=5 AND ZoneID=1")), 0);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("CommID=1 AND TerID=5")), 0);
        // The other device's linkage that drives the same device stays.
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("LinkCommID=1 AND LinkTerID=5")), 1);
        QCOMPARE(setup.other.zones[0]->linkages.size(), size_t(2));
    }

    void zoneDeleteThatDoesNotHappenChangesNothing()
    {
        CEditorFixture f;
        CInstallation setup(f.store);
        // The zone's row cannot be deleted, so its linkage has to stay as well, both as a row and
        // in the store.
        QVERIFY(Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Zone BEGIN SELECT RAISE(ABORT,'locked'); END")));

        const CResult deleted = DeleteZone(f.store, *setup.victim.zones[0]);

        QVERIFY(!deleted);
        QCOMPARE(deleted.Texts().size(), 1);
        QVERIFY(deleted.Texts().first().startsWith(QStringLiteral("数据库操作失败")));
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(setup.victim.zones.size(), size_t(2));
        QCOMPARE(setup.victim.zones[0]->linkages.size(), size_t(1));
        QCOMPARE(Rows(QStringLiteral("tb_Zone"), QStringLiteral("CommID=1 AND TerID=5")), 2);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("CommID=1 AND TerID=5")), 1);
    }

    void linkDelete_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << "" << true;
        QTest::newRow("refused") << "refuse" << false;
    }
    void linkDelete()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, deleted);
        CEditorFixture f;
        CInstallation setup(f.store);
        ZoneRecord& zone = *setup.other.zones[0];
        if (trouble == u"refuse")
            QVERIFY(Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Link BEGIN SELECT RAISE(ABORT,'locked'); END")));

        // Linkage 1, which points to the victim; linkage 2 to the namesake stays in either case.
        const CResult result = DeleteLink(f.store, *zone.linkages[0]);

        QCOMPARE(result.Ok(), deleted);
        QCOMPARE(result.Texts().size(), deleted ? 0 : 1);
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(zone.linkages.size(), size_t(deleted ? 1 : 2));
        // Holds for both rows: linkage 2 is the only one left after the delete, and the last of
        // two after a refusal.
        QCOMPARE(zone.linkages.back()->LinkID, 2);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("CommID=0 AND TerID=2")), deleted ? 1 : 2);
    }
};

QTEST_GUILESS_MAIN(TestEditorDeletes)
#include "test_editor_deletes.moc"
