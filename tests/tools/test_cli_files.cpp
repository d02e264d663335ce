#include "cli_run.h"
#include "pdf_text.h"
#include "not_a_file.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr quint32 Seed = 20261219;
constexpr int KilledRuns = 6;

const QString Image = QStringLiteral("PanelCfgV30.pel");
const QString Outside = QStringLiteral("outside/file");
const QByteArray OutsideContent("not the installation's");

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Puts a link to a file outside the installation, a FIFO or a folder where the program reads or writes.
void PutAt(const QString& path, const QString& kind)
{
    QVERIFY(QDir().mkpath(QFileInfo(Outside).path()));
    WriteFile(Outside, OutsideContent);
    QVERIFY(PutInsteadOfAFile(path, kind, QFileInfo(Outside).absoluteFilePath()));
}

// The files a replacement of the path left beside it.
QStringList LeftBeside(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".new-*")},
                                QDir::Files | QDir::Hidden | QDir::System);
}

QString ReportRefusal(const QString& kind)
{
    if (kind == QLatin1String("link"))
        return QStringLiteral("是符号链接，不会通过它写入");
    return kind == QLatin1String("fifo") ? QStringLiteral("不是普通文件") : QStringLiteral("是文件夹，不是文件");
}

// A report run with the file size limited as on a full disk; SIGXFSZ is ignored so that the write fails
// as it does there, instead of the signal ending the program.
CliResult RunReportWithinBytes(int kilobytes, const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" report \"$1\"").arg(kilobytes),
                   QStringLiteral(TARVEX_CLI), pdf});
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

// The real program at every file it reads or writes: what is no regular file there is refused at once and
// named, nothing is written through a link, and a write that cannot finish leaves the old file.
class TestCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
    }
    void cleanup() { m_folder.reset(); }

    void nothingButARegularFileIsUsed_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        const QStringList assemble{QStringLiteral("assemble")};
        const QStringList dump{QStringLiteral("dump"), QStringLiteral("ZONE-NAME"), QStringLiteral("0")};
        const QStringList initDb{QStringLiteral("init-db")};
        const QStringList report{QStringLiteral("report"), QStringLiteral("report.pdf")};
        const QStringList show{QStringLiteral("show")};
        const QString database = QStringLiteral("DB/VeVovoro.rev");
        for (const char* kind : {"link", "fifo", "folder"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("assemble, image a %s", kind) << assemble << Image << k;
            QTest::addRow("init-db, image a %s", kind) << initDb << Image << k;
            QTest::addRow("report, report a %s", kind) << report << QStringLiteral("report.pdf") << k;
            QTest::addRow("show, database a %s", kind) << show << database << k;
            QTest::addRow("assemble, database a %s", kind) << assemble << database << k;
        }
        QTest::addRow("dump, image a fifo") << dump << Image << QStringLiteral("fifo");
        QTest::addRow("dump, image a folder") << dump << Image << QStringLiteral("folder");
    }
    void nothingButARegularFileIsUsed()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QCOMPARE(RunCli({QStringLiteral("assemble")}).code, 0);
        PutAt(path, kind);
        const mode_t type = QFileInfo(path).isSymLink() ? S_IFLNK : (QFileInfo(path).isDir() ? S_IFDIR : S_IFIFO);

        const CliResult run = RunCli(command);
        QCOMPARE(run.code, 1);
        const QString said = QString::fromUtf8(run.err);
        const QString shown = path.startsWith(QLatin1String("DB/")) ? QStringLiteral("./") + path : path;
        QVERIFY2(said.contains(shown + u' ' + ReportRefusal(kind)), qPrintable(said));
        struct stat status
        {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & S_IFMT, type);
        if (kind == QLatin1String("link")) {
            QCOMPARE(FileBytes(Outside), OutsideContent);
            QCOMPARE(QDir(QStringLiteral("outside")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("file")});
        }
        QVERIFY(LeftBeside(path).isEmpty());
    }

    // Reading follows a link to a regular file; only writing never goes through one.
    void dumpReadsTheImageThroughALink()
    {
        QCOMPARE(RunCli({QStringLiteral("assemble")}).code, 0);
        const CliResult direct = RunCli({QStringLiteral("dump"), QStringLiteral("ZDSB-NAME"), QStringLiteral("1")});
        QCOMPARE(direct.code, 0);
        QVERIFY(QDir().mkdir(QStringLiteral("outside")));
        QVERIFY(QFile::rename(Image, Outside));
        QVERIFY(QFile::link(QFileInfo(Outside).absoluteFilePath(), Image));
        const CliResult linked = RunCli({QStringLiteral("dump"), QStringLiteral("ZDSB-NAME"), QStringLiteral("1")});
        QCOMPARE(linked.code, 0);
        QCOMPARE(linked.out, direct.out);
    }

    // Making the missing image is what the command is for: it says nothing of an image it could not open.
    void makingAMissingImageIsNoFailure()
    {
        QVERIFY(QFile::remove(Image));
        const CliResult run = RunCli({QStringLiteral("assemble")});
        QCOMPARE(run.code, 0);
        QVERIFY2(!run.err.contains("打开文件失败!"), run.err.constData());
        QCOMPARE(QFileInfo(Image).size(), 327680);
    }

    void aReportThatDoesNotFitLeavesTheOldOne()
    {
        const QString pdf = QStringLiteral("report.pdf");
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        const QByteArray old = FileBytes(pdf);
        QVERIFY(old.size() > 16 * 1024);

        const CliResult full = RunReportWithinBytes(16, pdf);
        QCOMPARE(full.code, 1);
        QVERIFY2(full.err.contains("report.pdf"), full.err.constData());
        QVERIFY(!full.err.contains("已生成报告"));
        QCOMPARE(FileBytes(pdf), old);
        QVERIFY(LeftBeside(pdf).isEmpty());

        // With room enough under the same limit the report is made.
        const CliResult roomy = RunReportWithinBytes(int(old.size() / 1024) + 64, pdf);
        QCOMPARE(roomy.code, 0);
        QVERIFY(PdfText(pdf).contains(QStringLiteral("编程报告")));
    }

    // Killed at seeded moments, the report leaves the previous report or a whole new one, never a torn
    // file under its name; the next run clears what the killed one left beside it.
    void aKilledReportLeavesTheOldOrTheNew()
    {
        const QString pdf = QStringLiteral("report.pdf");
        const QStringList report{QStringLiteral("report"), pdf};
        QCOMPARE(RunCli(report).code, 0);
        const QByteArray old = FileBytes(pdf);
        const qint64 runTime = CliRunTimeUs(report);
        QRandomGenerator random(Seed);
        for (int run = 0; run < KilledRuns; ++run) {
            WriteFile(pdf, old);
            RunCliKilledAfter(report, random.bounded(runTime + runTime / 5));
            const QByteArray after = FileBytes(pdf);
            QVERIFY2(after == old || PdfText(pdf).contains(QStringLiteral("编程报告")),
                     qPrintable(QStringLiteral("run %1").arg(run)));
        }
        QCOMPARE(RunCli(report).code, 0);
        QVERIFY(LeftBeside(pdf).isEmpty());
    }

    // What killed init-db runs left beside the databases is gone after the next run.
    void initDbRemovesWhatKilledRunsLeft()
    {
        const QStringList initDemo{QStringLiteral("init-db"), QStringLiteral("--demo")};
        const QString database = QStringLiteral("DB/VeVovoro.rev");
        const QString defaults = QStringLiteral("DB/Default.mdb");
        QVERIFY(QFile::remove(database));
        QVERIFY(QFile::remove(defaults));
        const qint64 runTime = CliRunTimeUs(initDemo);
        QRandomGenerator random(Seed);
        for (int run = 0; run < KilledRuns; ++run) {
            QFile::remove(database);
            QFile::remove(defaults);
            RunCliKilledAfter(initDemo, random.bounded(runTime));
            QCOMPARE(RunCli(initDemo).code, 0);
            QVERIFY2(LeftBeside(database).isEmpty(), qPrintable(LeftBeside(database).join(u' ')));
            QVERIFY2(LeftBeside(defaults).isEmpty(), qPrintable(LeftBeside(defaults).join(u' ')));
        }
        QCOMPARE(QDir(QStringLiteral("DB")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("Default.mdb"), QStringLiteral("VeVovoro.rev")}));
    }

private:
    std::unique_ptr<CWorkFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestCliFiles)
#include "test_cli_files.moc"
