/*
 * Makes the database refuse a save and checks that neither the store nor the rows have changed.
 * The data-driven test fills both, takes a text snapshot of each, installs a trigger that aborts
 * one kind of statement on one table, and runs an edit. It then drops the trigger and runs the
 * same edit again, which must now change both snapshots. A separate test lets a second reader
 * block the commit, so that the refusal comes at the end of the transaction and not at a
 * statement.
 */
#include "editors/buzzer_link_edit.h"
#include "editors/device_edit.h"
#include "editors/display_link_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"

#include "database_reader.h"
#include "editor_fixture.h"

#include <QtTest>

#include <functional>

using namespace StoreBuilder;

namespace {

// The database refuses one kind of statement on one table, as a full disk or a damaged page would.
void Refuse(const QString& statement, const QString& table)
{
    // The trigger has a fixed name, so one refusal can be in force at a time, and the test drops
    // it by that name.
    QVERIFY(Sql(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT,'disk I/O error'); END")
                    .arg(statement, table)));
}

} // namespace

// A save the database refuses leaves the store as it was: store and database always agree.
class TestEditorSaves : public QObject
{
    Q_OBJECT

private:
    using Edit = std::function<CResult(CConfigStore&)>;

    // Two devices, a zone with a linkage, a buzzer and a display linkage, in the store and the database.
    static void Fill(CConfigStore& store)
    {
        // The order and numbers matter to the rows below: devices 1, 2 and 3 take positions 0, 1
        // and 2 on communicator 0, and device 3 is left free as a target for the new linkages.
        DeviceRecord& a = AddSavedDevice(store, 0, 1, EditableDevice(3, QStringLiteral("主机")));
        DeviceRecord& b = AddSavedDevice(store, 0, 2, EditableDevice(3, QStringLiteral("液晶")));
        AddSavedDevice(store, 0, 3, EditableDevice(3, QStringLiteral("备用")));
        ZoneRecord& zone = AddSavedZone(store, a, 1, {.name = QStringLiteral("大门")});
        AddSavedLink(store, zone, 1, &b, {.type = 1, .outputPos = 12, .resetTime = 30});
        AddSavedBuzzer(store, a, &b, 10);
        // The display linkage is entered in two steps, one for the store and one for the database.
        // With either missing, the two would differ before the test began.
        CConfigStore::AppendDisplayLink(a, DisplayLinkRecord{&b});
        CConfigDatabase(store).InsertDisplayLinkRow(&a, &b);
    }
    static DeviceRecord& A(CConfigStore& store) { return *store.FindDevice(0, 1); }
    static ZoneRecord& Zone(CConfigStore& store) { return *A(store).zones[0]; }
    // The name, password and output count are valid for a new device, so the database is the one
    // thing that can refuse it. Rows that add pass a number Fill has not used; the modify row
    // passes 1, the number of the device it edits.
    static DeviceInput NewDevice(int number)
    {
        return DeviceInput{number, 1, QStringLiteral("新设备"), QStringLiteral("1234"), QStringLiteral("8"), QString()};
    }

private slots:
    void refusedSaveLeavesStoreAndDatabase_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Edit>("edit");
        QTest::newRow("add device") << "INSERT" << "tb_Ter" << Edit([](CConfigStore& s) {
            return CDeviceEdit(s, EditMode::Add, 0, nullptr).Confirm(NewDevice(5)).result;
        });
        // The modify rows block INSERT too, so they expect a modify to write its row through an
        // INSERT.
        QTest::newRow("modify device") << "INSERT" << "tb_Ter" << Edit([](CConfigStore& s) {
            return CDeviceEdit(s, EditMode::Modify, 0, &A(s)).Confirm(NewDevice(1)).result;
        });
        QTest::newRow("add zone") << "INSERT" << "tb_Zone" << Edit([](CConfigStore& s) {
            return CZoneEdit(s, EditMode::Add, &A(s), nullptr).Confirm(ZoneInput{2, 1, 1, QStringLiteral("窗户")}).result;
        });
        QTest::newRow("modify zone") << "INSERT" << "tb_Zone" << Edit([](CConfigStore& s) {
            return CZoneEdit(s, EditMode::Modify, &A(s), &Zone(s)).Confirm(ZoneInput{0, 2, 2, QStringLiteral("后门")}).result;
        });
        // The 2 in second place is a position in the device list, not a number: on communicator 0
        // it selects device 3.
        QTest::newRow("add linkage") << "INSERT" << "tb_Link" << Edit([](CConfigStore& s) {
            return CLinkEdit(s, EditMode::Add, &Zone(s), nullptr)
                .Confirm(LinkInput{0, 2, 1, 2, QStringLiteral("7"), QStringLiteral("0")}).result;
        });
        QTest::newRow("modify linkage") << "INSERT" << "tb_Link" << Edit([](CConfigStore& s) {
            return CLinkEdit(s, EditMode::Modify, &Zone(s), Zone(s).linkages[0].get())
                .Confirm(LinkInput{0, 2, 0, 3, QStringLiteral("9"), QStringLiteral("60")}).result;
        });
        // The target is given as the text of a list entry, number and name, so it has to match
        // device 3 as Fill names it.
        QTest::newRow("add buzzer linkage") << "INSERT" << "tb_LinkFeng" << Edit([](CConfigStore& s) {
            return AddBuzzerLink(s, &A(s), BuzzerLinkInput{0, QStringLiteral("3:备用"), QStringLiteral("5"), true});
        });
        // Position 0 is the one buzzer linkage that Fill added.
        QTest::newRow("delete buzzer linkage") << "DELETE" << "tb_LinkFeng" << Edit([](CConfigStore& s) {
            return DeleteBuzzerLink(s, &A(s), 0);
        });
        QTest::newRow("add display linkage") << "INSERT" << "tb_LinkShow" << Edit([](CConfigStore& s) {
            return AddDisplayLink(s, &A(s), DisplayLinkInput{0, QStringLiteral("3:备用")});
        });
        QTest::newRow("delete display linkage") << "DELETE" << "tb_LinkShow" << Edit([](CConfigStore& s) {
            return DeleteDisplayLink(s, &A(s), 0);
        });
    }
    void refusedSaveLeavesStoreAndDatabase()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QFETCH(Edit, edit);
        CEditorFixture f;
        Fill(f.store);
        const QString storeBefore = StoreText(f.store);
        const QString rowsBefore = DatabaseText();
        Refuse(statement, table);
        // Drops whatever the setup reported, so that the check for warnings below concerns the
        // edit alone.
        f.sink.Clear();
        const CResult refused = edit(f.store);
        QVERIFY(!refused);
        // The failure comes back as a single text in the result, and the edit does not show a
        // warning of its own.
        QCOMPARE(refused.Texts().size(), 1);
        QVERIFY2(refused.Texts()[0].startsWith(QStringLiteral("数据库操作失败")), qPrintable(refused.Texts()[0]));
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(StoreText(f.store), storeBefore);
        QCOMPARE(DatabaseText(), rowsBefore);

        QVERIFY(Sql(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(edit(f.store));
        // The edit must have an effect once it is allowed. Otherwise the unchanged snapshots above
        // could come from an edit that does nothing.
        QVERIFY(StoreText(f.store) != storeBefore);
        QVERIFY(DatabaseText() != rowsBefore);
    }

    void commitRefusedWhileAnotherProgramReads()
    {
        CEditorFixture f;
        Fill(f.store);
        const QString storeBefore = StoreText(f.store);
        // The open read has to be in place before Confirm. It lets the insert through but holds up
        // the COMMIT, as the message checked below shows.
        CDatabaseReader reader;
        QVERIFY(reader.Holding());
        CDeviceEdit add(f.store, EditMode::Add, 0, nullptr);
        const EditConfirmation refused = add.Confirm(NewDevice(9));
        QCOMPARE(refused.outcome, EditConfirmation::StayOpen);
        QVERIFY(!refused.result);
        // No position is reported for a device that was not saved, although the insert itself had
        // gone through.
        QCOMPARE(add.InsertedPosition(), -1);
        QCOMPARE(refused.result.Texts().size(), 1);
        QVERIFY(refused.result.Texts()[0].startsWith(QStringLiteral("数据库操作失败COMMIT")));
        QCOMPARE(StoreText(f.store), storeBefore);
        reader.End();
        // The row inserted before the failed COMMIT must have been rolled back, not left for a
        // later commit to save.
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("TerID=9")), 0);
        // The same edit object is confirmed again, so a refused save must leave it usable. Device
        // 9 then follows devices 1, 2 and 3 and gets position 3.
        QCOMPARE(add.Confirm(NewDevice(9)).outcome, EditConfirmation::Accepted);
        QCOMPARE(add.InsertedPosition(), 3);
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("TerID=9")), 1);
    }
};

QTEST_GUILESS_MAIN(TestEditorSaves)
#include "test_editor_saves.moc"
