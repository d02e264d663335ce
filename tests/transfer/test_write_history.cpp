/*
 * Checks the history of writes as a file and as the command line reports it. The first tests call
 * Append() and Read() directly in a work folder and compare rows, heading and the limit on kept
 * rows, also when the path is a link. The last one runs the command-line program on a site of its
 * own, makes one good and one failing write, and reads both back through its history and info
 * commands.
 */
#include "transfer/write_history.h"

#include "cli_run.h"
#include "file_bytes.h"
#include "simulator_process.h"
#include "work_folder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The number tells entries apart: SomeEntry(7) has 7 of 120 frames and 7 % 3 = 1 for the ignored
// data. The result holds a comma and quotation marks, which a comma-separated file has to quote to
// read back unchanged.
WriteHistory::Entry SomeEntry(int number)
{
    return {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
            QStringLiteral("installer"),
            QStringLiteral("10.0.0.5:5000"),
            QStringLiteral("写入配置"),
            QStringLiteral("设备名称、防区名称"),
            number,
            120,
            QStringLiteral("失败：主机没有应答, \"第%1次\"").arg(number),
            number % 3};
}

// Skipping empty parts drops the one after the last line break, so the size is the number of lines
// printed.
QStringList Lines(const QByteArray& output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestWriteHistory : public QObject
{
    Q_OBJECT

private slots:
    void rowsReadBackAsTheyWereWritten()
    {
        CWorkFolder folder;
        // Starts with one entry in the list, so the check below shows that Read() empties it. A
        // history that does not exist yet is read as a success with no rows.
        std::vector<WriteHistory::Entry> entries{WriteHistory::Entry{}};
        QVERIFY(WriteHistory::Read(entries));
        QVERIFY(entries.empty());
        WriteHistory::Entry broken = SomeEntry(2);
        broken.result = QStringLiteral("失败：第一行\n第二行");
        for (const WriteHistory::Entry& entry : {SomeEntry(1), broken})
            QVERIFY(WriteHistory::Append(entry));
        QVERIFY(WriteHistory::Read(entries));
        // A line break inside a field comes back as a space, so that each entry stays on one line
        // of the file.
        broken.result = QStringLiteral("失败：第一行 第二行");
        QCOMPARE(entries, (std::vector{SomeEntry(1), broken}));
        QVERIFY(
            FileBytes::Read(WriteHistory::Path()).startsWith("时间,用户,目标,方式,项目,帧数,结果,忽略的主机数据\r\n"));
    }

    // A file one row short of the kept number keeps every row; a full one loses its oldest.
    void theOldestRowsGoBeyondTheKeptNumber_data()
    {
        // With one row short of the limit, the new row fills it and row 0 stays first. At the
        // limit, the new row pushes out row 0 and row 1 becomes the first.
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<int>("firstKept");
        QTest::newRow("one short of the kept number") << WriteHistory::KeptEntries - 1 << 0;
        QTest::newRow("at the kept number") << WriteHistory::KeptEntries << 1;
    }
    void theOldestRowsGoBeyondTheKeptNumber()
    {
        QFETCH(int, rowsBefore);
        QFETCH(int, firstKept);
        CWorkFolder folder;
        // One real entry creates the file, and its heading is taken over for the file built below.
        QVERIFY(WriteHistory::Append(SomeEntry(0)));
        QByteArray bytes = FileBytes::Read(WriteHistory::Path());
        const QByteArray heading = bytes.left(bytes.indexOf('\n') + 1);
        QByteArray full = heading;
        // The last column carries the row's index, so the ignored field tells later which rows
        // were kept.
        for (int i = 0; i < rowsBefore; ++i)
            full += "2026-03-04 05:06:07,u,/dev/ttyS0,写入配置,全部,1/1,完成," + QByteArray::number(i) + "\r\n";
        QVERIFY(FileBytes::Write(WriteHistory::Path(), full));
        QVERIFY(WriteHistory::Append(SomeEntry(7)));
        std::vector<WriteHistory::Entry> entries;
        QVERIFY(WriteHistory::Read(entries));
        QCOMPARE(int(entries.size()), std::min(rowsBefore + 1, WriteHistory::KeptEntries));
        QCOMPARE(entries.front().ignored, firstKept);
        // The last prepared row sits right before the new one: rows go from the front, none from
        // the end.
        QCOMPARE(entries[entries.size() - 2].ignored, rowsBefore - 1);
        QCOMPARE(entries.back(), SomeEntry(7));
    }

    void historyIsNeverWrittenThroughALink()
    {
        CWorkFolder folder;
        // Nothing has been appended yet, so the folder for the link has to be made here.
        QVERIFY(QDir().mkpath(QStringLiteral("panels")));
        QVERIFY(FileBytes::Write(folder.File(QStringLiteral("other.csv")), "mine\n"));
        QVERIFY(QFile::link(folder.File(QStringLiteral("other.csv")), WriteHistory::Path()));
        const CResult appended = WriteHistory::Append(SomeEntry(1));
        QVERIFY(!appended);
        QVERIFY(appended.Texts().first().startsWith(QStringLiteral("写入记录保存失败：")));
        // The refusal alone is not enough: the file behind the link has to keep its bytes.
        QCOMPARE(FileBytes::Read(folder.File(QStringLiteral("other.csv"))), QByteArray("mine\n"));
    }

    // The real programs on a site of their own, from another working folder: a write that succeeds, one
    // that fails at its start, and the history that tells both.
    void everyWriteOfTheCommandLineIsInTheSitesHistory()
    {
        // The test's working folder differs from the site, so a history written relative to the
        // wrong one would be noticed at the end.
        CWorkFolder elsewhere;
        QTemporaryDir sites;
        const QString site = sites.filePath(QStringLiteral("东区"));
        QCOMPARE(RunCli({QStringLiteral("--site"), site, QStringLiteral("new"), QStringLiteral("--demo")}).code, 0);
        CSimulatorProcess simulator({QStringLiteral("--udp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        const CliResult written = RunCli(
            {QStringLiteral("--site"), site, QStringLiteral("write"), QStringLiteral("--udp"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--sport"), QStringLiteral("0"), QStringLiteral("--dport"),
             QString::number(simulator.UdpPort()), QStringLiteral("--items"), QStringLiteral("IP参数配置")});
        QVERIFY2(written.code == 0, written.err.constData());
        QVERIFY(simulator.Stop());
        // A serial port whose device is not there: the write stops at its start.
        QVERIFY(FileBytes::Write(site + QStringLiteral("/Tarvex.ini"),
                                 "[Serial]\nCOM7=" + QFile::encodeName(site) + "/no-port\n"));
        const CliResult failed = RunCli({QStringLiteral("--site"), site, QStringLiteral("write"),
                                         QStringLiteral("--serial"), QStringLiteral("7"), QStringLiteral("--all")});
        QCOMPARE(failed.code, 1);

        const CliResult history = RunCli({QStringLiteral("--site"), site, QStringLiteral("history")});
        QCOMPARE(history.code, 0);
        const QStringList lines = Lines(history.out);
        // The heading and the two writes, oldest first. The failed write has its row too, although
        // it stopped at its start.
        QCOMPARE(lines.size(), 3);
        const QStringList first = lines[1].split(u'\t');
        const QStringList second = lines[2].split(u'\t');
        QCOMPARE(first.size(), 8);
        QCOMPARE(first[1], WriteHistory::OperatingSystemUser());
        QCOMPARE(first[2], QStringLiteral("127.0.0.1:%1").arg(simulator.UdpPort()));
        QCOMPARE(first[4], QStringLiteral("IP参数配置"));
        QCOMPARE(first[6], QStringLiteral("完成"));
        QVERIFY2(second[6].startsWith(QStringLiteral("失败")), qPrintable(lines[2]));
        QCOMPARE(second[4], QStringLiteral("全部"));
        // The info command names the latest write, here the failed one, by the same time as its
        // row in the history.
        const CliResult info = RunCli({QStringLiteral("--site"), site, QStringLiteral("info")});
        QVERIFY2(QString::fromUtf8(info.out).contains(QStringLiteral("\n最近写入：") + second[0] + u' '),
                 info.out.constData());
        // This path is relative to the test's own working folder, where no history may appear; the
        // site has it instead.
        QVERIFY(!QFile::exists(WriteHistory::Path()));
        QVERIFY(QFile::exists(site + QStringLiteral("/panels/history.csv")));
    }
};

// Runs without a GUI application, since no widgets are used here.
QTEST_GUILESS_MAIN(TestWriteHistory)
#include "test_write_history.moc"
