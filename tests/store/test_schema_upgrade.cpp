/*
 * Checks how CConfigDatabase::Upgrade takes a database file to a later layout version, and what
 * must stay unchanged when a step, the copy or the stated version stands in the way.
 * MakeFirstLayout builds a real SQLite file and states a version in it; the tests then snapshot
 * its bytes or rows, call Upgrade and compare again. Most upgrades get their steps from the test
 * itself, so versions beyond the program's own can be tried. The helpers share one relative path,
 * so a test sets up its CWorkFolder before calling them.
 */
#include "store/config_database.h"
#include "store/config_store.h"

#include "file_bytes.h"
#include "work_folder.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

const QString Path = QStringLiteral("./DB/VeVovoro.rev");

// A database of the first layout as an installation has it: rows in the device, zone and linkage tables.
void MakeFirstLayout(int statedVersion)
{
    QVERIFY(CConfigDatabase::CreateEmpty(Path, [](CDbConnection& connection) {
        // Device numbers 1 to 30 give thirty rows in each of the three tables. The first insert
        // that fails ends the chain and reports false to CreateEmpty.
        for (int ter = 1; ter <= 30; ++ter)
            if (!CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Ter VALUES(0,?,?,2,8,0,'1234')"),
                                          {ter, QStringLiteral("设备%1").arg(ter)})
                || !CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Zone VALUES(0,?,1,1,?,3)"),
                                             {ter, QStringLiteral("防区%1").arg(ter)})
                || !CConfigDatabase::Execute(connection,
                                             QStringLiteral("INSERT INTO tb_Link VALUES(0,?,1,1,0,1,2,5,10)"), {ter}))
                return false;
        return true;
    }));
    CDbConnection connection;
    QVERIFY(CConfigDatabase::Connect(connection));
    QVERIFY(CConfigDatabase::Execute(connection, QStringLiteral("PRAGMA user_version=%1").arg(statedVersion)));
}

// Gives each row as its column values joined by '|', so a column added at the end shows up as a
// suffix. A failed connection yields an empty list; QVERIFY cannot be used here because its bare
// return needs a void function.
QStringList Rows(const QString& table)
{
    CDbConnection connection;
    QStringList rows;
    if (!CConfigDatabase::Connect(connection))
        return rows;
    QSqlQuery query(connection.Database());
    // The fixed order lets lists taken before and after an upgrade be compared directly.
    query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

int StatedVersion()
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return -1;
    QSqlQuery query(connection.Database());
    // A failed query gives -1, which matches none of the versions the tests expect. The result
    // stands before its first row until next() is called.
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toInt() : -1;
}

QStringList UpgradeCopies()
{
    // Names only, without the folder; the list is also empty when the folder does not exist.
    return QDir(QStringLiteral("DB/backup")).entryList(QDir::Files);
}

// The test's own next layout: a note on every zone, filled for the rows already there.
ConfigSchema::UpgradeStep ZoneNoteStep()
{
    // The number is the version the file has once the step is done. SQLite appends the new column
    // after the existing ones, which the expected zone rows rely on.
    return {2, [](CDbConnection& connection) {
                return CConfigDatabase::Execute(connection, QStringLiteral("ALTER TABLE tb_Zone ADD COLUMN Note TEXT"))
                       && CConfigDatabase::Execute(connection, QStringLiteral("UPDATE tb_Zone SET Note='旧'"));
            }};
}

ConfigSchema::UpgradeStep FailingStep(int version)
{
    // The first statement succeeds and changes tb_Ter, then the second fails on a table that is
    // not there. That way a rollback has a real change to undo.
    return {version, [](CDbConnection& connection) {
                return CConfigDatabase::Execute(connection, QStringLiteral("ALTER TABLE tb_Ter ADD COLUMN Extra TEXT"))
                       && CConfigDatabase::Execute(connection, QStringLiteral("UPDATE tb_Missing SET x=1"));
            }};
}

} // namespace

class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void newDatabaseStatesTheProgramsVersion()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        QCOMPARE(StatedVersion(), ConfigSchema::VersionAfter(ConfigSchema::UpgradeSteps()));
        // Together the two comparisons hold only while the program's own steps leave the version
        // at FirstVersion.
        QCOMPARE(StatedVersion(), ConfigSchema::FirstVersion);
    }

    void databaseOfTheProgramsVersionIsLeftAsItIs_data()
    {
        QTest::addColumn<int>("stated");
        QTest::newRow("version 1") << 1;
        // 0 is what SQLite reports for a file in which no version was ever set; it has to behave
        // like version 1.
        QTest::newRow("made before versions were kept") << 0;
    }
    void databaseOfTheProgramsVersionIsLeftAsItIs()
    {
        QFETCH(int, stated);
        CWorkFolder folder;
        MakeFirstLayout(stated);
        // Taken after MakeFirstLayout, whose last write is the version. The comparison at the end
        // also covers LoadAll, so loading may not write to the file either.
        const QByteArray before = FileBytes::Read(Path);
        const CResult upgraded = CConfigDatabase::Upgrade(Path);
        QVERIFY2(upgraded, qPrintable(upgraded.Texts().join(u'\n')));
        QVERIFY(upgraded.Messages().isEmpty());
        CConfigStore store;
        QVERIFY(CConfigDatabase(store).LoadAll());
        QCOMPARE(int(store.Communicator(0).devices.size()), 30);
        QCOMPARE(FileBytes::Read(Path), before);
        QVERIFY(UpgradeCopies().isEmpty());
    }

    // Qt Test finds the data of a slot by its name plus "_data", so the shared rows need this
    // forwarding function.
    void upgradeKeepsEveryRowAndCopiesTheFileFirst_data() { databaseOfTheProgramsVersionIsLeftAsItIs_data(); }
    void upgradeKeepsEveryRowAndCopiesTheFileFirst()
    {
        QFETCH(int, stated);
        CWorkFolder folder;
        MakeFirstLayout(stated);
        const QByteArray before = FileBytes::Read(Path);
        const QStringList devices = Rows(QStringLiteral("tb_Ter"));
        const QStringList zones = Rows(QStringLiteral("tb_Zone"));
        const QStringList links = Rows(QStringLiteral("tb_Link"));

        const CResult upgraded = CConfigDatabase::Upgrade(Path, {ZoneNoteStep()});
        QVERIFY2(upgraded, qPrintable(upgraded.Texts().join(u'\n')));
        QCOMPARE(StatedVersion(), 2);
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), devices);
        QCOMPARE(Rows(QStringLiteral("tb_Link")), links);
        QStringList notedZones;
        // For device 1 the inserted row "0|1|1|1|防区1|3" is expected back as "0|1|1|1|防区1|3|旧".
        for (const QString& zone : zones)
            notedZones << zone + QStringLiteral("|旧");
        QCOMPARE(Rows(QStringLiteral("tb_Zone")), notedZones);

        const QStringList copies = UpgradeCopies();
        // Ends the test unless there is exactly one copy, so copies[0] below is a valid index.
        QCOMPARE(copies.size(), 1);
        // The name says v1 for both data rows: a file stating 0 counts as version 1 here and in
        // the message below.
        QVERIFY2(copies[0].startsWith(QStringLiteral("VeVovoro-v1-")) && copies[0].endsWith(QStringLiteral(".rev")),
                 qPrintable(copies[0]));
        QCOMPARE(FileBytes::Read(QStringLiteral("DB/backup/") + copies[0]), before);
        QCOMPARE(upgraded.Texts().size(), 1);
        QVERIFY(upgraded.Texts()[0].startsWith(QStringLiteral("配置数据库已从版本1升级到版本2")));
        QVERIFY(upgraded.Texts()[0].contains(copies[0]));
    }

    void upgradeRunsOnlyTheStepsAboveTheFilesVersion()
    {
        CWorkFolder folder;
        MakeFirstLayout(2);
        const QByteArray before = FileBytes::Read(Path);
        // The step would fail if it ran, so success shows that a step to version 2 is skipped for
        // a file already at 2.
        QVERIFY(CConfigDatabase::Upgrade(Path, {FailingStep(2)}));
        QCOMPARE(FileBytes::Read(Path), before);
        QVERIFY(UpgradeCopies().isEmpty());
    }

    void failingStepRollsBackAndKeepsTheCopy_data()
    {
        QTest::addColumn<bool>("firstStepFails");
        QTest::addColumn<int>("keptVersion");
        QTest::newRow("the only step") << true << 1;
        // Steps take effect one by one: when the step to 3 fails, the finished step to 2 stays and
        // the file states 2.
        QTest::newRow("the second step") << false << 2;
    }
    void failingStepRollsBackAndKeepsTheCopy()
    {
        QFETCH(bool, firstStepFails);
        QFETCH(int, keptVersion);
        CWorkFolder folder;
        MakeFirstLayout(1);
        const QByteArray before = FileBytes::Read(Path);
        const QStringList devices = Rows(QStringLiteral("tb_Ter"));
        const std::vector<ConfigSchema::UpgradeStep> steps = firstStepFails
                                                                 ? std::vector{FailingStep(2)}
                                                                 : std::vector{ZoneNoteStep(), FailingStep(3)};

        const CResult upgraded = CConfigDatabase::Upgrade(Path, steps);
        QVERIFY(!upgraded);
        // With keptVersion 1 the text names a failed upgrade to 2 and a database still at 1; with
        // 2 it names 3 and 2.
        QVERIFY(upgraded.Texts().last().startsWith(
            QStringLiteral("配置数据库升级到版本%1失败，数据库仍是版本%2").arg(keptVersion + 1).arg(keptVersion)));
        QCOMPARE(StatedVersion(), keptVersion);
        // Had the Extra column survived the rollback, its null would add a trailing '|' to these
        // rows.
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), devices);
        // The bytes can be compared only when no step succeeded; in the other case the zone notes
        // have changed the file.
        if (firstStepFails)
            QCOMPARE(FileBytes::Read(Path), before);
        const QStringList copies = UpgradeCopies();
        QCOMPARE(copies.size(), 1);
        // Two steps still make a single copy, and it holds the file as it was before the first of
        // them.
        QCOMPARE(FileBytes::Read(QStringLiteral("DB/backup/") + copies[0]), before);
    }

    void newerDatabaseIsRefusedAndUntouched()
    {
        CWorkFolder folder;
        MakeFirstLayout(3);
        const QByteArray before = FileBytes::Read(Path);
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(!loaded);
        QCOMPARE(loaded.Texts(),
                 QStringList{QStringLiteral("配置数据库的版本为3，本程序只能打开版本1及以前的数据库，数据库没有改动：")
                             + CConfigDatabase::DisplayPath(Path)});
        QVERIFY(store.LoadFailed());
        // The given step leads to version 2 only, so a file at 3 is refused here too, before a
        // copy is made.
        QVERIFY(!CConfigDatabase::Upgrade(Path, {ZoneNoteStep()}));
        QCOMPARE(FileBytes::Read(Path), before);
        QVERIFY(UpgradeCopies().isEmpty());
    }

    void noCopyMeansNoUpgrade()
    {
        CWorkFolder folder;
        MakeFirstLayout(1);
        // A regular file with the folder's name keeps the folder from being created, which holds
        // even for a user whom permissions would not stop.
        QVERIFY(FileBytes::Write(QStringLiteral("DB/backup"), "a file where the folder of copies goes"));
        const QByteArray before = FileBytes::Read(Path);
        const CResult upgraded = CConfigDatabase::Upgrade(Path, {ZoneNoteStep()});
        QVERIFY(!upgraded);
        QVERIFY(upgraded.Texts().last().startsWith(QStringLiteral("无法备份配置数据库，没有升级")));
        QCOMPARE(FileBytes::Read(Path), before);
    }
};

// Runs without a display. The include after it is needed because a Q_OBJECT class defined in a
// .cpp file has its moc code compiled in here.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schema_upgrade.moc"
