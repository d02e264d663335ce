/*
 * Fills a store and its database with linked devices, runs one edit at a time through the editors,
 * and checks what the edit history can undo and redo. Each comparison takes the store and the
 * database together as one text, so a difference in either of them fails the test. The history is
 * created after the filling and before the edit, so a test starts with no steps of its own. SQL
 * triggers stand in for a failing database where an undo or redo has to be refused.
 */
#include "editors/device_edit.h"
#include "editors/edit_history.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"

#include "editor_fixture.h"

#include <QtTest>

#include <functional>

using namespace StoreBuilder;

namespace {

using Edit = std::function<CResult(CConfigStore&)>;

// Looks the record up afresh by its number on communicator 0. Undoing a delete brings back a new
// record, so a reference held across a delete and its undo would dangle. The device must exist,
// because the result is dereferenced unchecked.
DeviceRecord& Device(CConfigStore& store, int terId)
{
    return *store.FindDevice(0, terId);
}

// The first zone of device 1, which is zone 1 after Fill. It is looked up again at each call for
// the same reason as Device.
ZoneRecord& Zone(CConfigStore& store)
{
    return *Device(store, 1).zones[0];
}

// Two devices naming each other every way the store knows: a zone linkage each way, a buzzer and a display
// linkage; a third device without records.
void Fill(CConfigStore& store)
{
    // Both devices are created before any zone or linkage, since a linkage holds a pointer to its
    // target device.
    DeviceRecord& a = AddSavedDevice(store, 0, 1, EditableDevice(3, QStringLiteral("主机")));
    DeviceRecord& b = AddSavedDevice(store, 0, 2, EditableDevice(3, QStringLiteral("液晶")));
    AddSavedDevice(store, 0, 3, EditableDevice(1, QStringLiteral("备用")));
    ZoneRecord& door = AddSavedZone(store, a, 1, {.name = QStringLiteral("大门"), .type = 2, .sound = 1});
    AddSavedLink(store, door, 1, &b, {.type = 1, .outputPos = 12, .resetTime = 30});
    AddSavedLink(store, door, 2, &a, {.type = 2, .outputPos = 3});
    ZoneRecord& hall = AddSavedZone(store, b, 4, {.name = QStringLiteral("大厅")});
    AddSavedLink(store, hall, 1, &a, {.type = 1, .outputPos = 5});
    AddSavedBuzzer(store, a, &b, 10, 1);
    AddSavedBuzzer(store, b, &a, 20);
    // The display linkage goes into the store and into its table in two separate calls; leaving
    // one out would make the two disagree from the start.
    CConfigStore::AppendDisplayLink(b, DisplayLinkRecord{&a});
    CConfigDatabase(store).InsertDisplayLinkRow(&b, &a);
}

// Type 1, password 1234, 8 outputs and an empty check time, which the device check accepts. Only
// the number and the name vary.
DeviceInput DeviceInputOf(int number, const QString& name)
{
    return DeviceInput{number, 1, name, QStringLiteral("1234"), QStringLiteral("8"), QString()};
}

// The number field counts from 0, so link number 5 is passed as 4 and shows up as 联动5 in the
// step's name.
LinkInput LinkInputOf(int linkNumber, int outputPos)
{
    // Device position 2 of communicator 1 is device 3.
    return LinkInput{0, 2, linkNumber - 1, 1, QString::number(outputPos), QStringLiteral("7")};
}

// The database refuses every change of the editors' tables, as a full disk would.
bool RefuseAllChanges()
{
    // Five tables times three statements give 15 triggers. Reading still works, so the tests can
    // compare the rows while every change is refused. The trigger name carries both statement and
    // table, and AllowChanges drops the triggers by the same names.
    for (const char* table : {"tb_Ter", "tb_Zone", "tb_Link", "tb_LinkFeng", "tb_LinkShow"})
        for (const char* statement : {"INSERT", "DELETE", "UPDATE"})
            if (!Sql(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT,'disk I/O "
                                    "error'); END")
                         .arg(QLatin1String(statement), QLatin1String(table))))
                return false;
    return true;
}

bool AllowChanges()
{
    // The tables and statements must match those in RefuseAllChanges: a trigger missed here would
    // go on refusing, and a name that was never created makes the DROP fail.
    for (const char* table : {"tb_Ter", "tb_Zone", "tb_Link", "tb_LinkFeng", "tb_LinkShow"})
        for (const char* statement : {"INSERT", "DELETE", "UPDATE"})
            if (!Sql(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(QLatin1String(statement), QLatin1String(table))))
                return false;
    return true;
}

// Store and database, as one text: both must come back together.
QString Installation(const CConfigStore& store)
{
    return StoreText(store) + QStringLiteral("\n--\n") + DatabaseText();
}

// The filled installation with its history, as it stood before one edit and after it.
struct EditedInstallation
{
    // The order matters: the filling comes before the history so that it leaves no step in it, and
    // the first text is taken just before the edit runs.
    explicit EditedInstallation(const Edit& edit)
    {
        Fill(f.store);
        history = new CEditHistory(f.store);
        before = Installation(f.store);
        if (edit(f.store))
            after = Installation(f.store);
    }

    // The tests unpack these members with a structured binding, which goes by declaration order.
    // Reordering or adding members means changing those bindings too.
    CEditorFixture f;
    CEditHistory* history = nullptr;
    QString before;
    // Empty when the edit failed.
    QString after;
};

} // namespace

// Undo and redo take an edit back and bring it again through the editors' own saves, so store and database
// return to the very rows they had; a refused undo changes nothing at all.
class TestEditHistory : public QObject
{
    Q_OBJECT

private slots:
    void undoAndRedoEveryEdit_data() { AddEditCases(); }
    void undoAndRedoEveryEdit()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, name);
        EditedInstallation e(edit);
        // Bound by reference, so the names mean the members of e itself and the fixture is not
        // copied.
        auto& [f, history, before, after] = e;
        QVERIFY(!after.isEmpty());
        QVERIFY(after != before);
        // Exactly one step, however many rows the edit touched. Deleting device 1 also takes
        // zones, linkages, a buzzer and a display linkage with it, and still counts once.
        QCOMPARE(history->UndoNames(), QStringList{name});

        QVERIFY(history->Undo());
        QCOMPARE(Installation(f.store), before);
        QVERIFY(!history->CanUndo());
        QCOMPARE(history->RedoName(), name);

        QVERIFY(history->Redo());
        QCOMPARE(Installation(f.store), after);
        // A second undo shows that a redone step can be taken back again and still ends at the
        // same rows.
        QVERIFY(history->Undo());
        QCOMPARE(Installation(f.store), before);
        QVERIFY(f.sink.warnings.isEmpty());
    }

    void refusedUndoChangesNothing_data() { AddEditCases(); }
    void refusedUndoChangesNothing()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, name);
        EditedInstallation e(edit);
        auto& [f, history, before, after] = e;
        QVERIFY(!after.isEmpty());

        // The triggers are set only after the edit has been saved, so it is the undo that meets
        // the failure.
        QVERIFY(RefuseAllChanges());
        const CResult refused = history->Undo();
        QVERIFY(!refused);
        QVERIFY(!refused.Texts().isEmpty());
        QVERIFY2(refused.Texts().join(u'\n').contains(QStringLiteral("disk I/O error")),
                 qPrintable(refused.Texts().join(u'\n')));
        QCOMPARE(Installation(f.store), after);
        // The refused step stays where it was: still to be undone, and not offered for redo.
        QCOMPARE(history->UndoNames(), QStringList{name});
        QVERIFY(!history->CanRedo());

        // With the triggers gone the same step succeeds, so the refusal has not used it up. The
        // redo is then refused in the same way and has to remain available.
        QVERIFY(AllowChanges());
        QVERIFY(history->Undo());
        QCOMPARE(Installation(f.store), before);
        QVERIFY(RefuseAllChanges());
        QVERIFY(!history->Redo());
        QCOMPARE(Installation(f.store), before);
        QCOMPARE(history->RedoName(), name);
    }

    // Steps name records by their numbers: an undone delete brings back new records, and the earlier
    // steps still find them.
    void earlierStepsFindRestoredRecords()
    {
        CEditorFixture f;
        Fill(f.store);
        auto* history = new CEditHistory(f.store);
        const QString start = Installation(f.store);
        QVERIFY(CZoneEdit(f.store, EditMode::Modify, &Device(f.store, 1), &Zone(f.store))
                    .Confirm(ZoneInput{0, 1, 0, QStringLiteral("后门")})
                    .result);
        // Removes the very device and zone that the earlier step modified, so that step can no
        // longer rely on the records it saw.
        QVERIFY(DeleteDevice(f.store, Device(f.store, 1)));
        // The newest step comes first in the list.
        QCOMPARE(history->UndoNames(), (QStringList{QStringLiteral("删除设备 通讯机1 设备1"),
                                                    QStringLiteral("修改防区 通讯机1 设备1 防区1")}));
        QVERIFY(history->Undo());
        QVERIFY(history->Undo());
        QCOMPARE(Installation(f.store), start);
        // Redo starts with the oldest undone step, here the change of the zone's name; the delete
        // is not redone, so Zone still finds its record.
        QVERIFY(history->Redo());
        QCOMPARE(Zone(f.store).ZoneName, QStringLiteral("后门"));
    }

    void newEditDropsWhatCouldBeRedone()
    {
        CEditorFixture f;
        Fill(f.store);
        auto* history = new CEditHistory(f.store);
        QVERIFY(CDeviceEdit(f.store, EditMode::Add, 0, nullptr).Confirm(DeviceInputOf(7, QStringLiteral("新"))).result);
        QVERIFY(history->Undo());
        QVERIFY(history->CanRedo());
        // Any new edit will do here. It touches device 3, which has nothing to do with the undone
        // adding of device 7.
        QVERIFY(DeleteDevice(f.store, Device(f.store, 3)));
        QVERIFY(!history->CanRedo());
        QCOMPARE(history->UndoNames(), QStringList{QStringLiteral("删除设备 通讯机1 设备3")});
    }

    // Without a history the edits save as they always did.
    void editsWithoutHistorySave()
    {
        CEditorFixture f;
        Fill(f.store);
        // A store for which no history was created yields null, and the delete below has to save
        // without one.
        QVERIFY(CEditHistory::Of(f.store) == nullptr);
        QVERIFY(DeleteDevice(f.store, Device(f.store, 2)));
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), 2);
    }

private:
    // Nine cases, add, modify and delete for device, zone and linkage, shared by both data-driven
    // tests. The edits are stored as functions taking the store, because each case runs on a
    // fixture that does not exist yet when the table is built.
    static void AddEditCases()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("name");
        QTest::newRow("add device") << Edit([](CConfigStore& s) {
            return CDeviceEdit(s, EditMode::Add, 0, nullptr).Confirm(DeviceInputOf(5, QStringLiteral("新设备"))).result;
        }) << QStringLiteral("添加设备 通讯机1 设备5");
        QTest::newRow("modify device") << Edit([](CConfigStore& s) {
            return CDeviceEdit(s, EditMode::Modify, 0, &Device(s, 1))
                .Confirm(DeviceInputOf(1, QStringLiteral("改名")))
                .result;
        }) << QStringLiteral("修改设备 通讯机1 设备1");
        // Device 2 names device 1 by a zone linkage, a buzzer and a display linkage, so the undo
        // has to restore records of device 2 as well.
        QTest::newRow("delete device with everything naming it")
            << Edit([](CConfigStore& s) { return DeleteDevice(s, Device(s, 1)); })
            << QStringLiteral("删除设备 通讯机1 设备1");
        // Zone number 7 counts from 0 and is therefore zone 8 in the step's name.
        QTest::newRow("add zone") << Edit([](CConfigStore& s) {
            return CZoneEdit(s, EditMode::Add, &Device(s, 3), nullptr)
                .Confirm(ZoneInput{7, 1, 2, QStringLiteral("仓库")})
                .result;
        }) << QStringLiteral("添加防区 通讯机1 设备3 防区8");
        QTest::newRow("modify zone") << Edit([](CConfigStore& s) {
            return CZoneEdit(s, EditMode::Modify, &Device(s, 1), &Zone(s))
                .Confirm(ZoneInput{0, 0, 2, QStringLiteral("后门")})
                .result;
        }) << QStringLiteral("修改防区 通讯机1 设备1 防区1");
        QTest::newRow("delete zone with its linkages") << Edit([](CConfigStore& s) { return DeleteZone(s, Zone(s)); })
                                                       << QStringLiteral("删除防区 通讯机1 设备1 防区1");
        QTest::newRow("add linkage") << Edit([](CConfigStore& s) {
            return CLinkEdit(s, EditMode::Add, &Zone(s), nullptr).Confirm(LinkInputOf(5, 40)).result;
        }) << QStringLiteral("添加联动 通讯机1 设备1 防区1 联动5");
        // Moves linkage 1 from device 2 to device 3, its output from 12 to 64 and its reset time
        // from 30 to 7, so the undo has to restore the target as well as the values.
        QTest::newRow("modify linkage") << Edit([](CConfigStore& s) {
            return CLinkEdit(s, EditMode::Modify, &Zone(s), Zone(s).linkages[0].get())
                .Confirm(LinkInputOf(1, 64))
                .result;
        }) << QStringLiteral("修改联动 通讯机1 设备1 防区1 联动1");
        QTest::newRow("delete linkage") << Edit([](CConfigStore& s) { return DeleteLink(s, *Zone(s).linkages[1]); })
                                        << QStringLiteral("删除联动 通讯机1 设备1 防区1 联动2");
    }
};

QTEST_GUILESS_MAIN(TestEditHistory)
#include "test_edit_history.moc"
