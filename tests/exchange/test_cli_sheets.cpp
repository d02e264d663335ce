/*
 * Runs the command line program's init-db, show, export and import commands in temporary work
 * folders and judges them by exit code, error text and what show prints before and after. The
 * database path is relative, so a work folder has to exist before the first command. An import
 * must bring in the sheets as they were exported or, when it fails, leave the printed installation
 * as it was. One test kills the importing process at varying moments and accepts only the complete
 * old or the complete new state.
 */
#include "exchange/installation_sheets.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "cli_run.h"
#include "regular_file.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace {

// 384 devices with 8 zones each, every zone with 8 linkages, and a buzzer linkage per device.
void BuildFullInstallation(CConfigStore& store)
{
    // All devices are added before any linkage, because linkages point to devices of the next
    // communicator. A single pass would look up devices that do not exist yet.
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c)
        for (int t = 0; t < 128; ++t)
            StoreBuilder::AddDevice(
                store, c, t,
                {QStringLiteral("设备%1").arg(t), t == 0 ? 3 : 1, QStringLiteral("123456"), 64, c == 2 ? 60 : 0});
    // The walk hands out constant records, so each device is looked up again by its numbers to get
    // one that can be changed.
    store.ForEachDevice([&](const DeviceRecord& constDevice) {
        DeviceRecord& device = *store.FindDevice(constDevice.CommID(), constDevice.TerID);
        for (int z = 1; z <= 8; ++z) {
            ZoneRecord& zone = StoreBuilder::AddZone(device, z, {QStringLiteral("防区%1").arg(z), z % 7, z % 5});
            // The target wraps round in both numbers: linkage 1 of device 127 on communicator 2
            // points to device 0 on communicator 0.
            for (int l = 1; l <= 8; ++l)
                StoreBuilder::AddLink(zone, l, store.FindDevice((device.CommID() + 1) % 3, (device.TerID + l) % 128),
                                      {l % 8, l * 8, l * 100});
        }
        // Every buzzer linkage goes to device 0 of the same communicator; for device 0 that is the
        // device itself.
        StoreBuilder::AddBuzzer(device, store.FindDevice(device.CommID(), 0), 10, 1);
    });
}

QString IntegrityCheck()
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return QStringLiteral("no connection");
    // SQLite answers with the single text "ok" for a sound database. A failed connection or query
    // gives another text, so it cannot pass for one.
    QSqlQuery query(connection.Database());
    return query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString() : QString();
}

QByteArray Show()
{
    const CliResult shown = RunCli({QStringLiteral("show")});
    return shown.code == 0 ? shown.out : QByteArray();
}

} // namespace

class TestCliSheets : public QObject
{
    Q_OBJECT

private slots:
    void exportThenImportShowsTheSame_data()
    {
        // Only the file name changes between the rows; its extension selects the format for both
        // export and import.
        QTest::addColumn<QString>("file");
        QTest::newRow("workbook") << QStringLiteral("demo.xls");
        QTest::newRow("xlsx") << QStringLiteral("demo.xlsx");
        QTest::newRow("text files") << QStringLiteral("demo.csv");
    }

    void exportThenImportShowsTheSame()
    {
        QFETCH(QString, file);
        // The sheets lie outside the work folders, so the exported file outlives the folder it was
        // made from.
        QTemporaryDir sheets;
        const QString path = sheets.filePath(file);
        QByteArray demo;
        {
            // This folder ends with the block, so the import below starts in a new one whose
            // database holds no demo data.
            CWorkFolder folder;
            QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
            demo = Show();
            QCOMPARE(RunCli({QStringLiteral("export"), path}).code, 0);
        }
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db")}).code, 0);
        const CliResult imported = RunCli({QStringLiteral("import"), path});
        QCOMPARE(imported.code, 0);
        // Show returns an empty text when the command fails, and two failures would compare as
        // equal without this check.
        QVERIFY(!demo.isEmpty());
        QCOMPARE(Show(), demo);

        // Adding the same again refuses every row; replacing puts the same in place.
        const CliResult again = RunCli({QStringLiteral("import"), path});
        QCOMPARE(again.code, 1);
        // Row 1 holds the headings, so the first refused device is reported as row 2.
        QVERIFY(again.err.startsWith(QStringLiteral("设备表 第2行：该设备编号已经被引用\n").toUtf8()));
        QCOMPARE(Show(), demo);
        const CliResult replaced = RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")});
        QCOMPARE(replaced.code, 0);
        QVERIFY2(replaced.err.startsWith(QStringLiteral("导入前的数据库已备份到 ").toUtf8()), replaced.err.constData());
        // Exactly one backup: the two imports without --replace made none.
        QCOMPARE(QDir(QStringLiteral("DB/backup")).entryList(QDir::Files).size(), 1);
        QCOMPARE(Show(), demo);
    }

    void aFailedImportPrintsEveryErrorAndChangesNothing()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        const QByteArray demo = Show();
        const QString path = folder.File(QStringLiteral("bad.csv"));
        // The path given to the command, bad.csv, is never created. It only supplies the base
        // name, and each table is read from its own file, here bad_设备表.csv.
        QFile devices(folder.File(QStringLiteral("bad_设备表.csv")));
        QVERIFY(devices.open(QIODevice::WriteOnly));
        // Two rows with one error each: row 2 has no name, and row 3 has 0 outputs where 1 to 64
        // are allowed. Both must be reported, so checking goes on after the first error.
        devices.write(QStringLiteral("\"通讯机\",\"设备编号\",\"设备类型\",\"设备名称\",\"设备密码\",\"输出个数\",\"在线检测时间\"\r\n"
                                     "\"1\",\"20\",\"1\",\"\",\"1\",\"8\",\"\"\r\n"
                                     "\"1\",\"21\",\"1\",\"好\",\"1\",\"0\",\"\"\r\n")
                          .toUtf8());
        devices.close();
        const CliResult imported = RunCli({QStringLiteral("import"), path});
        QCOMPARE(imported.code, 1);
        QCOMPARE(QString::fromUtf8(imported.err),
                 QStringLiteral("设备表 第2行：设备名称不能为空\n设备表 第3行：输出个数范围为[1-64]，请重新输入\n"));
        QCOMPARE(Show(), demo);
        // With --replace the three missing tables are named first.
        const CliResult replacing = RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")});
        QCOMPARE(replacing.code, 1);
        QCOMPARE(
            QString::fromUtf8(replacing.err),
            QStringLiteral(
                "替换导入需要全部四张表，%1 缺少：bad_防区表.csv、bad_防区联动表.csv、bad_蜂鸣器联动表.csv，没有导入\n")
                .arg(path));
        QCOMPARE(Show(), demo);
    }

    // A workbook no reader takes never empties the installation, nor does the next command find it empty.
    void aDamagedWorkbookIsAnErrorAndChangesNothing()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        const QByteArray demo = Show();
        const QString path = folder.File(QStringLiteral("site.xls"));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The length 8 is given explicitly so that exactly these bytes are taken; with the zeros
        // the file has 1008 bytes.
        damaged.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1000, '\0'));
        damaged.close();
        const CliResult imported = RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")});
        QCOMPARE(imported.code, 1);
        QVERIFY2(imported.err.contains(path.toUtf8()), imported.err.constData());
        QVERIFY(!imported.err.contains(QStringLiteral("已导入").toUtf8()));
        QCOMPARE(Show(), demo);
    }

    // tarvex-cli import --replace killed at seeded moments: the database holds the old installation or
    // the new one, never a part, and SQLite finds it whole.
    void aKilledReplacingImportLeavesTheOldOrTheNew()
    {
        CWorkFolder folder;
        const QString path = folder.File(QStringLiteral("full.xls"));
        CConfigStore full;
        BuildFullInstallation(full);
        QVERIFY(InstallationSheets::Export(full, path));
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        const QByteArray demo = Show();
        // The raw database file is kept so that every run below can start from exactly the same
        // old state.
        QByteArray oldDatabase;
        QVERIFY(kalvo::readRegularFile(QStringLiteral("DB/VeVovoro.rev"), 1 << 26, oldDatabase)
                == kalvo::FileError::None);

        // An undisturbed import is run first. It supplies the time range for the kills and the
        // output that counts as the new state.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")}).code, 0);
        const int duration = int(clock.elapsed());
        const QByteArray imported = Show();
        // If both states printed the same, the comparison in the loop could not tell old from new.
        QVERIFY(imported != demo);

        // The fixed seed repeats the same random sequence, but the delays still scale with the
        // measured duration.
        QRandomGenerator seeded(21);
        for (int run = 0; run < 5; ++run) {
            // A journal left by the previous kill has to go before the old file is put back.
            // SQLite would otherwise roll it back into a database it does not belong to.
            QFile::remove(QStringLiteral("DB/VeVovoro.rev-journal"));
            QVERIFY(kalvo::replaceRegularFile(QStringLiteral("DB/VeVovoro.rev"), oldDatabase)
                    == kalvo::FileError::None);
            QProcess import;
            import.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("import"), path, QStringLiteral("--replace")});
            // The delay counts from a running process, not from the request to start it.
            QVERIFY(import.waitForStarted());
            // The upper bound is exclusive, so a measured 400 ms gives delays from 0 to 400. A
            // late kill may find the import already finished, and then the new state is the right
            // one.
            QThread::msleep(seeded.bounded(duration + 1));
            import.kill();
            import.waitForFinished();
            // Opening the database here is also what lets SQLite undo an unfinished transaction
            // from its journal.
            QCOMPARE(IntegrityCheck(), QStringLiteral("ok"));
            const QByteArray shown = Show();
            QVERIFY2(shown == demo || shown == imported, qPrintable(QStringLiteral("run %1").arg(run)));
        }
    }

    void wrongArgumentsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("export without a file") << QStringList{QStringLiteral("export")};
        QTest::newRow("import with two files") << QStringList{QStringLiteral("import"), QStringLiteral("a.xls"), QStringLiteral("b.xls")};
    }

    void wrongArgumentsAreUsageErrors()
    {
        QFETCH(QStringList, arguments);
        CWorkFolder folder;
        // Code 2 sets wrong usage apart from the 1 of a failed import. No database is created
        // first, as the arguments alone decide.
        QCOMPARE(RunCli(arguments).code, 2);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCliSheets)
#include "test_cli_sheets.moc"
