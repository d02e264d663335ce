/*
 * Starts the built command-line tool as a child process and compares its exit code, standard
 * output and standard error with the expected bytes. Every test goes through runTool, and init
 * gives each test and each data row an empty folder to work in. Refusals count as much as results:
 * where a command must fail on an existing workbook, the file's bytes are compared with those from
 * before. The expected exit codes are 0 for success, 1 for an operation that failed and 2 for a
 * command line answered with the usage text.
 */
#include "biff_test_stream.h"
#include "test_files.h"
#include "xls_writer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Run
{
    // Stays -1 when the tool does not start, crashes or runs out of time, so such a run can never
    // match the 0, 1 or 2 a test expects.
    int exitCode = -1;
    QByteArray out;
    QByteArray error;
};

Run runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess tool;
    tool.start(QStringLiteral(KALVO_SHEET_TOOL), arguments);
    // The input is only queued here and goes out while waitForFinished runs. Closing the channel
    // afterwards lets the queued bytes through first and then gives the tool its end of input; a
    // command that reads to the end would otherwise wait until the timeout.
    tool.write(input);
    tool.closeWriteChannel();
    Run run;
    // The limit is 30000 ms. A crash also counts as finished, so the exit status has to be checked
    // before the exit code means anything.
    if (tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit)
        run.exitCode = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.error = tool.readAllStandardError();
    return run;
}

// Used in place, not copied, so only commands that read may be run on it.
const QString kFixture = QStringLiteral(KALVO_TEST_DATA "/sheet_fixture.xls");

} // namespace

// kalvo-sheet as users and support run it.
class SheetToolTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void catPrintsWorkbookSheetsAsCsv_data();
    void catPrintsWorkbookSheetsAsCsv();
    void sheetsListsTheSheets();
    void putThenCatGivesTheSameCsv_data();
    void putThenCatGivesTheSameCsv();
    void putThatFailsWritesNothing();
    void convertWritesTheCopy();
    void failures_data();
    void failures();
    void damagedWorkbookIsRefusedAndKept_data();
    void damagedWorkbookIsRefusedAndKept();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SheetToolTest::init()
{
    // Qt Test calls this before each test function and each data row. Assigning a new folder
    // deletes the previous one with its files, so two rows that both write new.xls never meet.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SheetToolTest::catPrintsWorkbookSheetsAsCsv_data()
{
    // The sheet is a list so that "no sheet given" adds no argument at all, which is different
    // from passing an empty one.
    QTest::addColumn<QStringList>("sheet");
    QTest::addColumn<QByteArray>("csv");

    // The expected text also fixes the CSV form: rows end in CRLF, an empty cell prints nothing, a
    // date prints as its serial number 45366, and only fields holding a comma or a quote are
    // quoted, so it's stays bare.
    QTest::newRow("first sheet by default")
        << QStringList()
        << QString::fromUtf8("名称,数量,日期,两倍,说明,启用\r\n"
                             "一号防区,1,45366,2,\"门口,左侧\",1\r\n"
                             ",0.5,it's,#DIV/0!,\"a \"\"quoted\"\" word\",0\r\n").toUtf8();
    QTest::newRow("named sheet") << QStringList{QStringLiteral("Sheet2")}
                                 << QString::fromUtf8("编号,Value\r\n3072,-12345678.25\r\n").toUtf8();
}

void SheetToolTest::catPrintsWorkbookSheetsAsCsv()
{
    QFETCH(QStringList, sheet);
    QFETCH(QByteArray, csv);
    const Run run = runTool(QStringList{QStringLiteral("cat"), kFixture} + sheet);
    // Standard error is compared first because a failed check ends the test: the report then shows
    // the tool's own message instead of a bare exit code.
    QCOMPARE(run.error, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, csv);
}

void SheetToolTest::sheetsListsTheSheets()
{
    const Run run = runTool({QStringLiteral("sheets"), kFixture});
    QCOMPARE(run.exitCode, 0);
    // Names come one to a line with a plain line feed, unlike the CRLF of the CSV rows.
    QCOMPARE(run.out, QString::fromUtf8("防区\nSheet2\n").toUtf8());
}

void SheetToolTest::putThenCatGivesTheSameCsv_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("argument");
    QTest::addColumn<QByteArray>("csv");

    // Holds what quoting has to carry through both directions: a comma, doubled quotes, an empty
    // last field and a line break inside a field.
    const QByteArray workbookCsv = QString::fromUtf8("名称,说明\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n中,\r\n"
                                                     "\"two\nlines\",x\r\n").toUtf8();
    QTest::newRow("new workbook") << QStringLiteral("new.xls") << QStringList() << workbookCsv;
    QTest::newRow("named sheet") << QStringLiteral("new.xls") << QStringList{QStringLiteral("表")} << workbookCsv;
    // For a text file the argument after the name is its separator, not a sheet. It applies to the
    // file alone: the CSV on standard input and output keeps its commas.
    QTest::newRow("text file with its separator")
        << QStringLiteral("new.txt") << QStringList{QStringLiteral(";")}
        << QString::fromUtf8("名称,数量\r\n一号,1\r\n").toUtf8();
}

void SheetToolTest::putThenCatGivesTheSameCsv()
{
    QFETCH(QString, file);
    QFETCH(QStringList, argument);
    QFETCH(QByteArray, csv);
    const QStringList target = QStringList{path(file)} + argument;
    const Run put = runTool(QStringList{QStringLiteral("put")} + target, csv);
    QCOMPARE(put.error, QByteArray());
    QCOMPARE(put.exitCode, 0);
    const Run cat = runTool(QStringList{QStringLiteral("cat")} + target);
    QCOMPARE(cat.exitCode, 0);
    QCOMPARE(cat.out, csv);
}

// The table is replaced in one transaction: a row the sheet cannot take leaves the file as it was.
void SheetToolTest::putThatFailsWritesNothing()
{
    const QString file = path(QStringLiteral("book.xls"));
    QCOMPARE(runTool({QStringLiteral("put"), file}, "a,b\r\n1,2\r\n").exitCode, 0);
    const QByteArray before = readTestFile(file);
    // The header has one field and is acceptable by itself; the row of two values behind it is
    // what fails. Had the header been written before the row was checked, the bytes compared below
    // would differ.
    const Run run = runTool({QStringLiteral("put"), file}, "a\r\n1,2\r\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.error, QByteArray("kalvo-sheet: Number of columns to be added cannot be greater than the number of fields\n"));
    QCOMPARE(readTestFile(file), before);
}

void SheetToolTest::convertWritesTheCopy()
{
    const QString file = path(QStringLiteral("table.csv"));
    writeTestFile(file, "\"a\";\"b\"\r\n\"1\";\"2\"\r\n");
    const Run run = runTool({QStringLiteral("convert"), file, QStringLiteral("Data"), QStringLiteral(";")});
    QCOMPARE(run.error, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // The copy lies beside the source under the same base name, table.csv giving table.xls. Its
    // only sheet is the new one, so cat needs no sheet name.
    QCOMPARE(runTool({QStringLiteral("cat"), path(QStringLiteral("table.xls"))}).out, QByteArray("a,b\r\n1,2\r\n"));
    // The same command must fail the second time, because table.xls now holds the rows of the
    // first run.
    const Run again = runTool({QStringLiteral("convert"), file, QStringLiteral("Data"), QStringLiteral(";")});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.error, QByteArray("kalvo-sheet: the converted copy already holds a table\n"));
}

void SheetToolTest::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("missing workbook") << QStringList{QStringLiteral("cat"), QStringLiteral("missing.xls")} << 1
                                      << QByteArray("kalvo-sheet: missing.xls: no such file\n");
    QTest::newRow("missing text file") << QStringList{QStringLiteral("cat"), QStringLiteral("missing.csv")} << 1
                                       << QByteArray("kalvo-sheet: missing.csv: no such file\n");
    QTest::newRow("missing sheet") << QStringList{QStringLiteral("cat"), kFixture, QStringLiteral("Nope")} << 1
                                   << QByteArray("kalvo-sheet: " + QFile::encodeName(kFixture) + ": no sheet named Nope\n");
    // No a.csv is created for this row, yet the expected complaint is about the kind of file and
    // not about a missing one.
    QTest::newRow("sheets of a text file") << QStringList{QStringLiteral("sheets"), QStringLiteral("a.csv")} << 1
                                           << QByteArray("kalvo-sheet: a.csv: not a workbook (.xls)\n");
    // An empty expected error stands for the usage text, see failures().
    QTest::newRow("unknown command") << QStringList{QStringLiteral("show")} << 2 << QByteArray();
}

void SheetToolTest::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    const Run run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    // Only the start of the usage text is compared, so the help below it can change without
    // touching this test.
    if (error.isEmpty())
        QVERIFY(run.error.startsWith("usage: kalvo-sheet"));
    else
        QCOMPARE(run.error, error);
}

void SheetToolTest::damagedWorkbookIsRefusedAndKept_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QByteArray>("error");

    // A first sheet that reads well and a second one that does not: nothing of either is read.
    const auto book = [](const QByteArray &record, quint16 id) {
        BiffBook biff;
        biff.sharedStrings({QStringLiteral("name"), QStringLiteral("value")});
        biff.sheet(QStringLiteral("Good")).labelSst(0, 0, 0);
        biff.sheet(QStringLiteral("Good")).labelSst(1, 0, 1);
        biff.sheet(QStringLiteral("Bad")).labelSst(0, 0, 0);
        biff.sheet(QStringLiteral("Bad")).add(id, record);
        QByteArray file;
        QString error;
        kalvo::compoundFileBytes(biff.stream(), file, error);
        return file;
    };
    // The index in the record counts from 0 and the message from 1: index 7 is reported as text 8,
    // while the table holds two texts, indexes 0 and 1.
    const QByteArray badIndex = book(cellHead(1, 0) + le32(7), kalvo::biff::LABELSST);
    const QByteArray indexError =
        "kalvo-sheet: Damaged workbook: sheet \"Bad\" refers to text 8 of the SST, which holds 2\n";
    // The fields are first row, row after the last, first column, column after the last and a
    // reserved word, so this record claims 1000000 rows and 1 column without any cells to match.
    const QByteArray hugeDimensions = book(le32(0) + le32(1000000) + le16(0) + le16(1) + le16(0),
                                           kalvo::biff::DIMENSIONS);
    const QByteArray dimensionsError =
        "kalvo-sheet: Damaged workbook: sheet \"Bad\" claims 1000000 rows and 1 columns, "
        "beyond 65536 rows and 256 columns\n";
    // FILE is a placeholder: the folder of a row does not exist yet when the rows are built, so
    // the test puts the real path in.
    const QStringList cat{QStringLiteral("cat"), QStringLiteral("FILE")};
    const QStringList put{QStringLiteral("put"), QStringLiteral("FILE"), QStringLiteral("Good")};
    QTest::newRow("cat, first sheet") << cat << badIndex << indexError;
    // The damage lies in the other sheet, and the command must fail all the same.
    QTest::newRow("cat, the good sheet") << cat + QStringList{QStringLiteral("Good")} << badIndex << indexError;
    QTest::newRow("cat, a million rows") << cat + QStringList{QStringLiteral("Bad")} << hugeDimensions
                                         << dimensionsError;
    QTest::newRow("sheets") << QStringList{QStringLiteral("sheets"), QStringLiteral("FILE")} << badIndex << indexError;
    QTest::newRow("put into the good sheet") << put << badIndex << indexError;
    QTest::newRow("put, first sheet") << QStringList{QStringLiteral("put"), QStringLiteral("FILE")} << hugeDimensions
                                      << dimensionsError;
    QTest::newRow("convert") << QStringList{QStringLiteral("convert"), QStringLiteral("FILE"), QStringLiteral(",")}
                             << badIndex << indexError;
    // What follows the bracket is libgsf's own wording, which is why the test compares only the
    // start of the message.
    QTest::newRow("cat, cut in half") << cat << badIndex.left(badIndex.size() / 2)
                                      << QByteArray(
                                             "kalvo-sheet: Damaged workbook: libgsf cannot read the compound file (");
}

// A workbook that does not read as a whole is refused by every command, exit 1, and stays as it was:
// never some of its rows, never a put that drops its other sheets.
void SheetToolTest::damagedWorkbookIsRefusedAndKept()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, damage);
    QFETCH(QByteArray, error);
    const QString file = path(QStringLiteral("damaged.xls"));
    writeTestFile(file, damage);
    // Replaces FILE wherever it occurs inside an argument, so no other argument of a data row may
    // contain these letters.
    command.replaceInStrings(QStringLiteral("FILE"), file);
    // The input is a valid table, so a put can only fail because of the workbook.
    const Run run = runTool(command, "a,b\r\n1,2\r\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.error.startsWith(error), run.error.constData());
    QCOMPARE(readTestFile(file), damage);
    // This is where convert would have left its copy; a refused workbook must not leave even an
    // empty one.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("damaged.csv"))));
}

QTEST_GUILESS_MAIN(SheetToolTest)
#include "sheet_tool_test.moc"
