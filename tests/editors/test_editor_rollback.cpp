/*
 * Runs one modify each on a device, a zone and a linkage, first with the database refusing the
 * write and then with it allowed. Records are flattened to one text line each, so a whole store
 * compares as a list of strings. The same flattening is applied to the live store and to a second
 * store loaded from the database, which shows whether the two agree. The edits are stored in the
 * data rows as functions that take a store, because the store is created later, when the test
 * itself runs.
 */
#include "editors/device_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"

#include "editor_fixture.h"

#include <QtTest>

#include <functional>

using namespace StoreBuilder;

namespace {

// Communicator 3, the one whose devices have a check time.
constexpr int CheckTimeComm = 2;

// The expected lines in the data rows are written in this same layout, so a change to the format
// has to be made there too. That holds for the zone and linkage texts as well, including their
// leading spaces.
QString DeviceText(const DeviceRecord& d)
{
    return QStringLiteral("device %1.%2 name=%3 password=%4 type=%5 outputs=%6 check=%7")
        .arg(d.CommID())
        .arg(d.TerID)
        .arg(d.TerName, d.TerPsw)
        .arg(d.TerType)
        .arg(d.OutputNum)
        .arg(d.CheckTime);
}

QString ZoneText(const ZoneRecord& z)
{
    return QStringLiteral(" zone %1 name=%2 type=%3 sound=%4")
        .arg(z.ZoneID)
        .arg(z.ZoneName)
        .arg(z.ZoneType)
        .arg(z.Sound);
}

QString LinkText(const LinkRecord& l)
{
    // A linkage without a target prints as -1.-1, which keeps it distinct from a real device.
    return QStringLiteral("  link %1 target=%2.%3 type=%4 output=%5 reset=%6")
        .arg(l.LinkID)
        .arg(l.target ? l.target->CommID() : -1)
        .arg(l.target ? l.target->TerID : -1)
        .arg(l.LinkType)
        .arg(l.OutputPos)
        .arg(l.ResetTime);
}

// Every field of every device, zone and linkage.
QStringList EveryField(const CConfigStore& store)
{
    // Each record gives exactly one line, so the length of the list is the number of records and a
    // lost or added one changes it.
    QStringList lines;
    store.ForEachDevice([&lines](const DeviceRecord& d) {
        lines << DeviceText(d);
        for (const auto& z : d.zones) {
            lines << ZoneText(*z);
            for (const auto& l : z->linkages)
                lines << LinkText(*l);
        }
    });
    return lines;
}

// What the database gives back when the installation is loaded anew.
QStringList EveryFieldLoaded()
{
    // A separate, empty store is filled here, so the result depends on the saved rows and not on
    // what the edited store holds in memory.
    CConfigStore loaded;
    CConfigDatabase(loaded).LoadAll();
    return EveryField(loaded);
}

} // namespace

// A modify the database refuses puts back every field of the record, the ones only some devices use
// included; one it takes changes every field, in the store and in the database alike.
class TestEditorRollback : public QObject
{
    Q_OBJECT

private:
    using Edit = std::function<CResult(CConfigStore&)>;

    // The values differ from those in the edits below, so a field that was not put back, or not
    // changed, is visible. Device 3 is alone on communicator 0, which gives the linkage edit a
    // target on a different communicator from the first.
    static void Fill(CConfigStore& store)
    {
        DeviceRecord& a = AddSavedDevice(store, CheckTimeComm, 1,
                                         {.name = QStringLiteral("主机"),
                                          .type = 3,
                                          .password = QStringLiteral("123"),
                                          .outputs = 8,
                                          .checkTime = 100});
        DeviceRecord& b = AddSavedDevice(store, CheckTimeComm, 2, EditableDevice(3, QStringLiteral("液晶")));
        AddSavedDevice(store, 0, 3, EditableDevice(3, QStringLiteral("备用")));
        ZoneRecord& zone = AddSavedZone(store, a, 1, {.name = QStringLiteral("大门"), .type = 1, .sound = 1});
        AddSavedLink(store, zone, 1, &b, {.type = 1, .outputPos = 12, .resetTime = 30});
    }
    // Looked up again on each call, and dereferenced without a check, so Fill must have run on
    // this store.
    static DeviceRecord& A(CConfigStore& store) { return *store.FindDevice(CheckTimeComm, 1); }
    static ZoneRecord& Zone(CConfigStore& store) { return *A(store).zones[0]; }

private slots:
    void refusedModifyPutsBackEveryField_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("changed");
        QTest::newRow("device") << "tb_Ter" << Edit([](CConfigStore& s) {
            return CDeviceEdit(s, EditMode::Modify, CheckTimeComm, &A(s))
                .Confirm(DeviceInput{1, 1, QStringLiteral("新主机"), QStringLiteral("4567"), QStringLiteral("64"),
                                     QStringLiteral("5000")})
                .result;
        }) << QStringLiteral("device 2.1 name=新主机 password=4567 type=1 outputs=64 check=5000");
        QTest::newRow("zone") << "tb_Zone" << Edit([](CConfigStore& s) {
            return CZoneEdit(s, EditMode::Modify, &A(s), &Zone(s))
                .Confirm(ZoneInput{0, 2, 0, QStringLiteral("后门")})
                .result;
        }) << QStringLiteral(" zone 1 name=后门 type=2 sound=0");
        // The linkage starts at device 2.2. Communicator 0 and device position 0 select device 3,
        // the one device there, hence target=0.3 in the expected line.
        QTest::newRow("linkage") << "tb_Link" << Edit([](CConfigStore& s) {
            return CLinkEdit(s, EditMode::Modify, &Zone(s), Zone(s).linkages[0].get())
                .Confirm(LinkInput{0, 0, 0, 3, QStringLiteral("64"), QStringLiteral("5000")})
                .result;
        }) << QStringLiteral("  link 1 target=0.3 type=3 output=64 reset=5000");
    }
    void refusedModifyPutsBackEveryField()
    {
        QFETCH(QString, table);
        QFETCH(Edit, edit);
        QFETCH(QString, changed);
        CEditorFixture f;
        Fill(f.store);
        const QStringList before = EveryField(f.store);
        // Store and database must agree before the edit, or the comparisons after it would prove
        // nothing.
        QCOMPARE(EveryFieldLoaded(), before);
        // Both statements are blocked, so the test does not depend on which of them a modify uses
        // to write its row.
        for (const char* statement : {"INSERT", "UPDATE"})
            QVERIFY(Sql(QStringLiteral(
                            "CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT,'disk I/O error'); END")
                            .arg(QLatin1String(statement), table)));
        QVERIFY(!edit(f.store));
        QCOMPARE(EveryField(f.store), before);
        QCOMPARE(EveryFieldLoaded(), before);

        // With the triggers gone the same edit has to succeed, which shows that they caused the
        // refusal and that the restored record can still be edited.
        QVERIFY(Sql(QStringLiteral("DROP TRIGGER refuse_INSERT")));
        QVERIFY(Sql(QStringLiteral("DROP TRIGGER refuse_UPDATE")));
        QVERIFY(edit(f.store));
        const QStringList after = EveryField(f.store);
        // The list is searched for the whole line, so one field that kept its old value is enough
        // to fail.
        QVERIFY2(after.contains(changed), qPrintable(after.join(u'\n')));
        // A modify must neither add nor drop a record.
        QCOMPARE(after.size(), before.size());
        QCOMPARE(EveryFieldLoaded(), after);
    }
};

QTEST_GUILESS_MAIN(TestEditorRollback)
#include "test_editor_rollback.moc"
