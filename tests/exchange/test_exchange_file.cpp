/*
 * Writes sample workbooks and CSV sets through ExchangeFile, reads them back and compares the
 * cells as "kind:value" lines, so a changed kind shows as clearly as a changed value. CsvText and
 * XlsxReader are also called directly for exact bytes, refusals and size limits, and fixtures
 * saved by other programs stand in for foreign files. Each "_data" slot supplies the rows that the
 * slot of the same name fetches. The executable has two roles: started with "--write" it is a
 * writer process that the kill test can stop, otherwise it runs the tests.
 */
#include "exchange/csv_set.h"
#include "exchange/csv_text.h"
#include "exchange/exchange_file.h"
#include "exchange/xlsx_reader.h"

#include "work_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

using Cell = kalvo::WorkbookCell;
using Kind = kalvo::WorkbookCell::Kind;

namespace {

// EXCHANGE_DATA has to be defined at compile time as a string literal, since QStringLiteral puts a
// prefix in front of the literal it is given.
const QString Data = QStringLiteral(EXCHANGE_DATA);
// MarkedSet writes the sheets in this order, and main takes the first of them for the sample
// sheet. The kill test expects as many sheets back as there are names here.
const QStringList SetSheets{QStringLiteral("设备表"), QStringLiteral("防区表"), QStringLiteral("防区联动表"),
                            QStringLiteral("蜂鸣器联动表")};

Cell Text(const QString& text)
{
    Cell cell;
    cell.kind = Kind::Text;
    cell.text = text;
    return cell;
}

// Boolean and error cells carry their value in code instead of text or number: 1 and 0 for the two
// booleans, and 0x07 for the error that shows as #DIV/0!.
Cell Coded(Kind kind, int code)
{
    Cell cell;
    cell.kind = kind;
    cell.code = code;
    return cell;
}

// The values people put in an installation's sheets, and those that trip up a writer or a reader.
const QList<Cell> SampleColumn{
    Text(QStringLiteral("防区名称－一楼大厅")),
    Text(QString(5000, u'长') + QStringLiteral("尾")),
    Text(QStringLiteral("X\",;.?\"4321")),
    Text(QStringLiteral("他说 \"好\"")),
    Text(QStringLiteral("一,二,三")),
    Text(QStringLiteral("第一行\n第二行")),
    Text(QStringLiteral("回车\r\n换行")),
    Text(QStringLiteral("0000")),
    Text(QStringLiteral("=1+1")),
    Text(QStringLiteral("+8613800000000")),
    Text(QStringLiteral("-5")),
    Text(QStringLiteral("@SUM(A1)")),
    Text(QStringLiteral("'=已加引号")),
    Text(QStringLiteral(" 前有空格")),
    Text(QStringLiteral("后有空格 ")),
    Cell(),
    Cell::fromNumber(42),
    Cell::fromNumber(-60),
    Cell::fromNumber(8.9),
    Cell::fromNumber(0.1),
    Cell::fromNumber(1e20),
    Cell::fromNumber(45000.75),
    Coded(Kind::Boolean, 1),
    Coded(Kind::Boolean, 0),
    Coded(Kind::Error, 0x07),
};

// One sample value per row, beside its row number, and a row of three texts.
kalvo::Worksheet SampleSheet(const QString& name)
{
    // With the 25 samples the sheet has 26 rows. The empty sample leaves a row whose second cell
    // is empty, which Trimmed removes from both sides before they are compared.
    kalvo::Worksheet sheet{name, {}};
    for (qsizetype i = 0; i < SampleColumn.size(); ++i)
        sheet.rows << QList<Cell>{Cell::fromNumber(double(i + 1)), SampleColumn.at(i)};
    // This row stays last so that the error sample is the second row from the end, where roundTrip
    // looks for it. It is also one cell wider than the rows above it.
    sheet.rows << QList<Cell>{Text(QStringLiteral("甲")), Text(QStringLiteral("乙")), Text(QStringLiteral("丙"))};
    return sheet;
}

// A set of the four installation sheets, each with rows of its own mark, so a mixed set shows.
kalvo::Workbook MarkedSet(const QString& mark, int rows)
{
    // The mark stands in the first and the last cell of a row, so looking at the first and last
    // cell of a sheet tells which write its beginning and its end came from. The text between
    // holds quotes, which a CSV file has to double.
    kalvo::Workbook book;
    for (const QString& name : SetSheets) {
        kalvo::Worksheet sheet{name, {}};
        for (int r = 0; r < rows; ++r)
            sheet.rows << QList<Cell>{Text(mark), Text(QStringLiteral("%1 第%2行，\"名称\"").arg(name).arg(r)),
                                      Text(mark)};
        book.sheets << sheet;
    }
    return book;
}

// Trailing empty cells and rows are how some readers pad a sheet to its dimensions; they hold nothing.
QList<QList<Cell>> Trimmed(QList<QList<Cell>> rows)
{
    // The rows are a copy, so the caller's list stays as it is. Cells go first because a row of
    // nothing but empty cells has to become an empty row before the second loop can drop it. Blank
    // rows between filled ones stay, which keeps the later row numbers right.
    for (QList<Cell>& row : rows)
        while (!row.isEmpty() && row.constLast().kind == Kind::Empty)
            row.removeLast();
    while (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast();
    return rows;
}

QString Describe(const Cell& cell)
{
    // The kind is used as an index, so these words must stand in the order of the Kind values. A
    // kind added in the middle would shift the names after it.
    static const char* const kinds[] = {"empty", "text", "number", "boolean", "error"};
    // Both values go into one arg call, so a percent sign with a digit in the cell's text is not
    // taken for a placeholder.
    return QStringLiteral("%1:%2").arg(QLatin1String(kinds[int(cell.kind)]), cell.toText());
}

QStringList Described(const QList<QList<Cell>>& rows)
{
    // Rows count from 1 as in a spreadsheet, and a row without cells still gives a line: an empty
    // third row becomes "3 " with its blank. Rows left out in the middle of a sheet therefore show
    // in a comparison.
    QStringList lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const Cell& cell : rows.at(r))
            cells << Describe(cell);
        lines << QStringLiteral("%1 %2").arg(r + 1).arg(cells.join(u'|'));
    }
    return lines;
}

// A failing QCOMPARE marks the running test as failed but, by default, returns from this helper
// alone, so the caller goes on with its next statement.
void CompareRows(const QList<QList<Cell>>& actual, const QList<QList<Cell>>& expected)
{
    QCOMPARE(Described(Trimmed(actual)), Described(Trimmed(expected)));
}

// What a CSV set gives back: every value as the text it was written as.
QList<QList<Cell>> AsCsvText(const QList<QList<Cell>>& rows)
{
    QList<QList<Cell>> texts;
    for (const QList<Cell>& row : rows) {
        QList<Cell> line;
        // The number 42 becomes the text "42" and a boolean becomes its word. An empty cell stays
        // empty, because an empty CSV field is read as an empty cell and not as an empty text.
        for (const Cell& cell : row)
            line << (cell.kind == Kind::Empty ? Cell() : Text(cell.toText()));
        texts << line;
    }
    return texts;
}

QByteArray FileBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, just as an empty file does. Comparing with
    // content that is not empty thus also shows that the file is there.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Opening for writing alone truncates what was there. The file closes when the function ends,
    // so the bytes are on their way to the system before the caller reads the path.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList texts;
    for (const char* line : lines)
        texts << QString::fromUtf8(line);
    return texts;
}

QByteArray CsvLines(const QStringList& lines)
{
    // The expected form of a CSV file: the UTF-8 mark once at the front, CR LF between the rows
    // and one more after the last row.
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// The cells of a workbook as another program's reader sees them, one "kind:value" per cell.
QJsonArray ReadBack(const QString& path, const QString& sheet)
{
    // A failed or late script is reported as a warning and does not stop the test here. Output
    // that is no JSON array parses to an empty one, so the caller's check of the row count is what
    // fails.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {Data + QStringLiteral("/read_back.py"), path, sheet});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a slot once for each row
// of its "_data" partner. Since the Q_OBJECT class lives in a source file, the generated .moc file
// has to be included at the end.
class TestExchangeFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void csvFields_data();
    void csvFields();
    void csvReading_data();
    void csvReading();
    void csvRefusals_data();
    void csvRefusals();
    void csvLimits_data();
    void csvLimits();
    void setPickedByAnyFile();
    void otherProgramsReadOurWorkbooks_data();
    void otherProgramsReadOurWorkbooks();
    void readsOtherPrograms_data();
    void readsOtherPrograms();
    void xlsxLimits_data();
    void xlsxLimits();
    void readsWhatLibreOfficeSavedFromOurExport_data();
    void readsWhatLibreOfficeSavedFromOurExport();
    void workbookWithOtherSheetsIsLeftAlone_data();
    void workbookWithOtherSheetsIsLeftAlone();
    void onlyRegularFiles();
    void killedSetWriteLeavesOldOrNew();
    void aJournalNamingAFileOutsideTheSetMovesNothing();
};

void TestExchangeFile::roundTrip_data()
{
    // The extension alone chooses the format, so these three rows send the same book through three
    // different writers and readers.
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("site.xls");
    QTest::newRow("xlsx") << QStringLiteral("site.xlsx");
    QTest::newRow("csv") << QStringLiteral("site.csv");
}

void TestExchangeFile::roundTrip()
{
    QFETCH(QString, file);
    const CWorkFolder folder;
    const QString path = folder.File(file);
    kalvo::Workbook book;
    book.sheets << SampleSheet(QStringLiteral("设备表")) << SampleSheet(QStringLiteral("防区表"));
    // Dropping the first row makes the two sheets differ, 26 rows against 25. A reader that gave
    // one sheet's rows under the other's name would otherwise pass.
    book.sheets[1].rows.removeFirst();
    const CResult written = ExchangeFile::Write(path, book);
    QVERIFY2(written.Ok(), qPrintable(written.Texts().join(u'\n')));

    kalvo::Workbook read;
    // The sheets are asked for in the opposite order to the one they were written in. The result
    // has to follow the request, which the check on the first name below confirms.
    const CResult result = ExchangeFile::Read(path, {QStringLiteral("防区表"), QStringLiteral("设备表")}, read);
    QVERIFY2(result.Ok(), qPrintable(result.Texts().join(u'\n')));
    QCOMPARE(read.sheets.size(), 2);
    QCOMPARE(read.sheets.at(0).name, QStringLiteral("防区表"));
    for (const kalvo::Worksheet& sheet : read.sheets) {
        // Matched by name, since the positions in the two books differ. The .xls format needs no
        // adjustment. CSV turns each value into text, and .xlsx gives the error back as the text
        // #DIV/0!, in the row just above the closing row of three texts.
        QList<QList<Cell>> expected = book.sheets.at(book.indexOf(sheet.name)).rows;
        if (ExchangeFile::FormatOf(path) == ExchangeFile::Format::Csv)
            expected = AsCsvText(expected);
        else if (ExchangeFile::FormatOf(path) == ExchangeFile::Format::Xlsx)
            expected[expected.size() - 2][1] = Text(QStringLiteral("#DIV/0!"));
        CompareRows(sheet.rows, expected);
    }
}

void TestExchangeFile::csvFields_data()
{
    // The second column is the exact byte form of the field between its commas. Quotes are needed
    // for a comma, a quote, a line end and a blank or tab at either end, while a blank inside a
    // value needs none.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << QStringLiteral("设备一") << QByteArray("设备一");
    QTest::newRow("separator sequence") << QStringLiteral("X\",;.?\"4321") << QByteArray("\"X\"\",;.?\"\"4321\"");
    QTest::newRow("comma") << QStringLiteral("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote") << QStringLiteral("a\"b") << QByteArray("\"a\"\"b\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QByteArray("\"a\rb\"");
    QTest::newRow("leading blank") << QStringLiteral(" a") << QByteArray("\" a\"");
    QTest::newRow("trailing tab") << QStringLiteral("a\t") << QByteArray("\"a\t\"");
    QTest::newRow("inner blank") << QStringLiteral("a b") << QByteArray("a b");
    // A leading =, +, - or @ would make a spreadsheet program calculate the field, so an
    // apostrophe is written in front of it and taken off again on reading.
    QTest::newRow("equals") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    QTest::newRow("plus") << QStringLiteral("+1") << QByteArray("'+1");
    QTest::newRow("minus") << QStringLiteral("-5") << QByteArray("'-5");
    QTest::newRow("at") << QStringLiteral("@A1") << QByteArray("'@A1");
    // A value that already looks guarded gets a second apostrophe: '=x is written as ''=x, and
    // removing one gives '=x back. Without it the value would come back as =x. In 'x no formula
    // sign follows, so nothing is added.
    QTest::newRow("apostrophe before equals") << QStringLiteral("'=x") << QByteArray("''=x");
    QTest::newRow("apostrophe alone") << QStringLiteral("'x") << QByteArray("'x");
    // The apostrophe goes inside the quotes. The value is guarded first, and the comma then makes
    // the whole field quoted.
    QTest::newRow("formula with comma") << QStringLiteral("=SUM(1,2)") << QByteArray("\"'=SUM(1,2)\"");
    QTest::newRow("leading zeros") << QStringLiteral("0000") << QByteArray("0000");
    // Quoting keeps this character apart from the file's own mark. The literal is split because
    // the letter a is a hex digit and would otherwise be read as part of the last \x escape.
    QTest::newRow("byte order mark first") << QStringLiteral("\uFEFFa")
                                           << QByteArray("\"\xEF\xBB\xBF"
                                                         "a\"");
}

// Each field is written as the standard form a spreadsheet program reads back as the value, and that is
// what it reads back as here.
void TestExchangeFile::csvFields()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, field);
    // The value stands between two others, so a field that swallowed a separator or ended too
    // early would damage a neighbour as well.
    const kalvo::Worksheet sheet{QStringLiteral("表"),
                                 {{Text(QStringLiteral("前")), Text(value), Text(QStringLiteral("后"))}}};
    const QByteArray encoded = CsvText::Encode(sheet);
    QCOMPARE(encoded, QByteArray("\xEF\xBB\xBF") + QStringLiteral("前,").toUtf8() + field
                          + QStringLiteral(",后").toUtf8() + "\r\n");
    kalvo::Worksheet decoded;
    QString error;
    QVERIFY2(CsvText::Decode(encoded, decoded, error), qPrintable(error));
    CompareRows(decoded.rows, sheet.rows);
}

void TestExchangeFile::csvReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    // Not valid UTF-8: 0xC9 opens a two-byte sequence, but 0xE8 is no continuation byte. The
    // decoder therefore has to go on to GBK.
    const QByteArray gbk("\xC9\xE8\xB1\xB8,\xB7\xC0\xC7\xF8\r\n");
    QTest::newRow("UTF-8 without mark, LF")
        << QStringLiteral("设备,防区\n1,2\n").toUtf8() << Lines({"text:设备|text:防区", "text:1|text:2"});
    QTest::newRow("GBK") << gbk << Lines({"text:设备|text:防区"});
    QTest::newRow("no line end at the end") << QByteArray("a,b\r\nc") << Lines({"text:a|text:b", "text:c"});
    // A comma always announces one more field, so "c," is two cells even when the file stops right
    // after the comma.
    QTest::newRow("comma at the very end") << QByteArray("a,b\r\nc,") << Lines({"text:a|text:b", "text:c|empty:"});
    QTest::newRow("quoted field over lines") << QByteArray("\"a\r\nb\nc\",d\n") << Lines({"text:a\r\nb\nc|text:d"});
    QTest::newRow("empty fields") << QByteArray(",a,,\n") << Lines({"empty:|text:a|empty:|empty:"});
    QTest::newRow("empty quoted field") << QByteArray("\"\",x\n") << Lines({"empty:|text:x"});
    // A blank line is a row without cells, so the rows after it keep their numbers.
    QTest::newRow("blank line kept") << QByteArray("a\n\nb\n") << Lines({"text:a", "", "text:b"});
    QTest::newRow("quote inside a plain field") << QByteArray("a\"b,c\n") << Lines({"text:a\"b|text:c"});
    QTest::newRow("lone carriage return") << QByteArray("a\rb\n") << Lines({"text:a\rb"});
    QTest::newRow("blank kept") << QByteArray("\" \"\n") << Lines({"text: "});
    // Only the file's own mark is dropped; a second one is the first value's character.
    QTest::newRow("mark as the first value's character") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                       "a,b\n")
                                                         << Lines({"text:\uFEFFa|text:b"});
}

void TestExchangeFile::csvReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    kalvo::Worksheet sheet;
    QString error;
    QVERIFY2(CsvText::Decode(bytes, sheet, error), qPrintable(error));
    QStringList described = Described(sheet.rows);
    // Cuts off the row number up to the first blank and keeps later blanks, so "1 text: " becomes
    // "text: ". The rows are not trimmed here, because empty cells at the end are part of what is
    // tested.
    for (qsizetype i = 0; i < described.size(); ++i)
        described[i] = described.at(i).section(u' ', 1);
    QCOMPARE(described, rows);
}

void TestExchangeFile::csvRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("quote never closed") << QByteArray("a\n\"b,c\nd\n") << QStringLiteral("第 2 行：引号没有结束");
    QTest::newRow("text after closing quote")
        << QByteArray("a\nb\n\"c\"d,e\n") << QStringLiteral("第 3 行：引号后面应是逗号或行尾");
    // 0x81 can start a GBK pair but 0x20 cannot end one, and a lone 0x81 is no UTF-8 either.
    QTest::newRow("neither UTF-8 nor GBK")
        << QByteArray("a,\x81\x20\n") << QStringLiteral("既不是 UTF-8 也不是 GBK 文本");
    QTest::newRow("bytes GBK leaves unused")
        << QByteArray("a,\xFF\xFF\n") << QStringLiteral("既不是 UTF-8 也不是 GBK 文本");
    QTest::newRow("GBK cut off") << QByteArray("\xC9\xE8\xB1") << QStringLiteral("既不是 UTF-8 也不是 GBK 文本");
}

void TestExchangeFile::csvRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    kalvo::Worksheet sheet;
    QString error;
    QVERIFY(!CsvText::Decode(bytes, sheet, error));
    QCOMPARE(error, reason);
    // Rows read before the fault must not be left behind: in the first case row 1 is fine, and
    // still the sheet stays empty.
    QVERIFY(sheet.rows.isEmpty());
}

void TestExchangeFile::csvLimits_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("taken");
    QTest::newRow("65536 rows") << 65536 << 1 << true;
    QTest::newRow("65537 rows") << 65537 << 1 << false;
    QTest::newRow("256 columns") << 1 << 256 << true;
    QTest::newRow("257 columns") << 1 << 257 << false;
}

void TestExchangeFile::csvLimits()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, taken);
    // Three columns give "x,x,x" and a line feed. For one column the repeated part is empty and
    // the line is a single x.
    const QByteArray line = QByteArray("x,").repeated(columns - 1) + "x\n";
    kalvo::Worksheet sheet;
    QString error;
    QCOMPARE(CsvText::Decode(line.repeated(rows), sheet, error), taken);
    QCOMPARE(sheet.rows.size(), taken ? rows : 0);
    if (taken)
        QCOMPARE(sheet.rows.constLast().size(), columns);
}

void TestExchangeFile::setPickedByAnyFile()
{
    const CWorkFolder folder;
    const QString setPath = folder.File(QStringLiteral("site.csv"));
    QVERIFY(ExchangeFile::Write(setPath, MarkedSet(QStringLiteral("新"), 2)).Ok());
    // The path of any one of the four sheet files leads back to the path of the set, so a person
    // may pick whichever file they see. For site.csv a sheet file is named like site_防区表.csv.
    for (const QString& sheet : SetSheets)
        QCOMPARE(ExchangeFile::SetPath(ExchangeFile::SheetFile(setPath, sheet), SetSheets), setPath);
    QCOMPARE(ExchangeFile::SetPath(setPath, SetSheets), setPath);
    QCOMPARE(FileBytes(ExchangeFile::SheetFile(setPath, QStringLiteral("防区表"))),
             CsvLines({QStringLiteral("新,\"防区表 第0行，\"\"名称\"\"\",新"),
                       QStringLiteral("新,\"防区表 第1行，\"\"名称\"\"\",新")}));
}

void TestExchangeFile::otherProgramsReadOurWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls by xlrd") << QStringLiteral("ours.xls");
    QTest::newRow("xlsx by openpyxl") << QStringLiteral("ours.xlsx");
}

// Texts stay texts (never a formula, leading zeros kept), numbers numbers, as the other readers see them.
void TestExchangeFile::otherProgramsReadOurWorkbooks()
{
    QFETCH(QString, file);
    const CWorkFolder folder;
    const QString path = folder.File(file);
    kalvo::Workbook book;
    book.sheets << SampleSheet(QStringLiteral("设备表"));
    QVERIFY(ExchangeFile::Write(path, book).Ok());
    // If the script fails the array is empty, and the row count below catches it before the cells
    // are looked at.
    const QJsonArray rows = ReadBack(path, QStringLiteral("设备表"));
    QCOMPARE(rows.size(), book.sheets.at(0).rows.size());
    QStringList seen, expected;
    for (qsizetype r = 0; r < SampleColumn.size(); ++r) {
        const Cell& cell = SampleColumn.at(r);
        // The error is stored in an .xlsx file in a way that openpyxl reports as a formula, while
        // xlrd sees an error cell. Of the two file names only ours.xlsx ends in x.
        const bool xlsxError = cell.kind == Kind::Error && file.endsWith(QStringLiteral("x"));
        expected << (xlsxError ? QStringLiteral("formula:#DIV/0!") : Describe(cell));
        seen << rows.at(r).toArray().at(1).toString();
    }
    QCOMPARE(seen, expected);
}

void TestExchangeFile::readsOtherPrograms_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");
    // Both calculators' fixtures must give the same cells. 45000.75 is a date as a serial number,
    // whose fraction .75 is three quarters of a day, 18:00.
    const QStringList fromCalc = Lines({"1 text:名称|text:密码|text:时间",
                                        "2 text:一楼大厅东|text:0000|number:45000.75|error:#DIV/0!|text:联动",
                                        "3 number:1|empty:|text:X\",;.?\"4321|number:-60"});
    QTest::newRow("LibreOffice") << QStringLiteral("libreoffice_site.xlsx") << fromCalc;
    QTest::newRow("gnumeric") << QStringLiteral("gnumeric_site.xlsx") << fromCalc;
    // Rows 3, 5 and 6 and the first four cells of row 7 hold nothing, yet they have to count, or
    // -60 would move up and to the left.
    QTest::newRow("openpyxl") << QStringLiteral("openpyxl_site.xlsx")
                              << Lines({"1 text:名称|text:密码|text:时间", "2 text:=1+1|text:0000|number:45000.75",
                                        "3 ", "4 boolean:TRUE|empty:|text:一,二\"三\"", "5 ", "6 ",
                                        "7 empty:|empty:|empty:|empty:|number:-60"});
}

// Cell for cell as those programs saved them (both calculators save a boolean typed in as the number 1
// with a boolean format, and openpyxl reads it so too): rich text runs joined, inline strings, the cached results of
// formulas, a date with its time of day, rows and cells they left out.
void TestExchangeFile::readsOtherPrograms()
{
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    kalvo::Workbook book;
    const CResult read = ExchangeFile::Read(Data + u'/' + file, {QStringLiteral("设备表")}, book);
    QVERIFY2(read.Ok(), qPrintable(read.Texts().join(u'\n')));
    QCOMPARE(book.sheets.size(), 1);
    QCOMPARE(Described(Trimmed(book.sheets.at(0).rows)), rows);
}

void TestExchangeFile::xlsxLimits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("last cell IV65536") << QStringLiteral("openpyxl_last_cell.xlsx") << QString();
    QTest::newRow("row 65537") << QStringLiteral("openpyxl_row_65537.xlsx")
                               << QStringLiteral("单元格在第 65537 行第 1 列，超出 65536 行、256 列");
    QTest::newRow("column 257") << QStringLiteral("openpyxl_column_257.xlsx")
                                << QStringLiteral("单元格在第 1 行第 257 列，超出 65536 行、256 列");
}

void TestExchangeFile::xlsxLimits()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    kalvo::Workbook book;
    QString error;
    // An empty reason marks the file that must be taken, so the result is compared with that. The
    // reader is called on the bytes directly to get its own error text.
    QCOMPARE(XlsxReader::Decode(FileBytes(Data + u'/' + file), book, error), reason.isEmpty());
    QVERIFY2(error.endsWith(reason), qPrintable(error));
    if (reason.isEmpty()) {
        QCOMPARE(book.sheets.at(0).rows.size(), 65536);
        // IV is the 256th column, index 255. value() gives an empty cell for a shorter row, so a
        // wrong width fails the comparison instead of stopping the program.
        QCOMPARE(Describe(book.sheets.at(0).rows.constLast().value(255)), QStringLiteral("text:最后"));
    } else {
        QVERIFY(book.sheets.isEmpty());
    }
}

void TestExchangeFile::readsWhatLibreOfficeSavedFromOurExport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("leadingZeros");
    // In a CSV file 0000 has no type, so the spreadsheet program took it for a number and saved 0.
    // The text cell of the .xlsx file kept its four digits.
    QTest::newRow("csv opened and saved as csv")
        << QStringLiteral("libreoffice_resaved.csv") << QStringLiteral("text:0");
    QTest::newRow("xlsx opened and saved as xlsx")
        << QStringLiteral("libreoffice_resaved.xlsx") << QStringLiteral("text:0000");
}

// A text that would be a formula comes back as the text, through a spreadsheet program and back.
void TestExchangeFile::readsWhatLibreOfficeSavedFromOurExport()
{
    QFETCH(QString, file);
    QFETCH(QString, leadingZeros);
    kalvo::Workbook book;
    const CResult read = ExchangeFile::Read(Data + u'/' + file, {QStringLiteral("设备表")}, book);
    QVERIFY2(read.Ok(), qPrintable(read.Texts().join(u'\n')));
    const QList<QList<Cell>>& rows = book.sheets.at(0).rows;
    const auto text = [&](int row) { return rows.at(row).at(1).toText(); };
    QCOMPARE(text(2), QStringLiteral("X\",;.?\"4321"));
    QCOMPARE(text(4), QStringLiteral("一,二,三"));
    // The kind is levelled to "text" so that this line judges the digits alone.
    QCOMPARE(Describe(rows.at(7).at(1)).replace(QStringLiteral("number"), QStringLiteral("text")), leadingZeros);
    const QStringList formulas{text(8), text(9), text(10), text(11), text(12)};
    QCOMPARE(formulas, Lines({"=1+1", "+8613800000000", "-5", "@SUM(A1)", "'=已加引号"}));
}

void TestExchangeFile::workbookWithOtherSheetsIsLeftAlone_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("others");
    QTest::newRow("xls") << QStringLiteral("libreoffice_site.xls")
                         << QStringLiteral("防区表、防区联动表、蜂鸣器联动表");
    QTest::newRow("xlsx") << QStringLiteral("libreoffice_site.xlsx") << QStringLiteral("备注");
}

// The other sheets' formulas and formats could not be carried over, so the export refuses and says why;
// once the book holds every sheet there, the workbook is replaced.
void TestExchangeFile::workbookWithOtherSheetsIsLeftAlone()
{
    QFETCH(QString, fixture);
    QFETCH(QString, others);
    const CWorkFolder folder;
    const QString path = folder.File(fixture);
    // The export works on a copy, so the fixture itself stays unchanged for other tests.
    QVERIFY(QFile::copy(Data + u'/' + fixture, path));
    const QByteArray before = FileBytes(path);
    kalvo::Workbook book;
    book.sheets << SampleSheet(QStringLiteral("设备表"));
    const CResult refused = ExchangeFile::Write(path, book);
    QVERIFY(!refused.Ok());
    QVERIFY2(refused.Texts().join(u'\n').contains(QStringLiteral("中还有其他工作表：") + others),
             qPrintable(refused.Texts().join(u'\n')));
    QCOMPARE(FileBytes(path), before);

    kalvo::Workbook existing;
    // Neither fixture has all five sheets, so reading without replacement of absent ones must
    // still succeed and give those that are there.
    QVERIFY(ExchangeFile::Read(path,
                               {QStringLiteral("设备表"), QStringLiteral("防区表"), QStringLiteral("防区联动表"),
                                QStringLiteral("蜂鸣器联动表"), QStringLiteral("备注")},
                               existing)
                .Ok());
    for (kalvo::Worksheet& sheet : existing.sheets)
        if (sheet.name == QStringLiteral("设备表"))
            sheet = SampleSheet(sheet.name);
    QVERIFY(ExchangeFile::Write(path, existing).Ok());
    kalvo::Workbook written;
    QVERIFY(ExchangeFile::Read(path, {QStringLiteral("设备表")}, written).Ok());
    QCOMPARE(written.sheets.at(0).rows.at(0).at(1).toText(), SampleColumn.at(0).text);
}

// Nothing waits on a FIFO, reads a folder or writes through a link.
void TestExchangeFile::onlyRegularFiles()
{
    const CWorkFolder folder;
    const QString fifo = folder.File(QStringLiteral("fifo.xlsx"));
    // Opening a FIFO for reading blocks until a writer comes, so a reader that opened it without
    // checking would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QDir().mkdir(folder.File(QStringLiteral("folder.xls"))));
    QCOMPARE(::mkfifo(QFile::encodeName(folder.File(QStringLiteral("set_设备表.csv"))).constData(), 0600), 0);
    kalvo::Workbook book;
    for (const QString& name : Lines({"fifo.xlsx", "folder.xls", "set.csv"})) {
        const CResult read = ExchangeFile::Read(folder.File(name), SetSheets, book);
        QVERIFY2(!read.Ok(), qPrintable(name));
        QVERIFY(book.sheets.isEmpty());
    }
    const QString target = folder.File(QStringLiteral("target.xlsx"));
    WriteBytes(target, "keep");
    // The third link has the name of a sheet file, since writing link.csv writes to link_设备表.csv
    // and not to the set path alone.
    for (const QString& name : Lines({"link.xlsx", "link.xls", "link_设备表.csv"}))
        QVERIFY(QFile::link(target, folder.File(name)));
    kalvo::Workbook sample;
    sample.sheets << SampleSheet(QStringLiteral("设备表"));
    for (const QString& name : Lines({"link.xlsx", "link.xls", "link.csv"}))
        QVERIFY2(!ExchangeFile::Write(folder.File(name), sample).Ok(), qPrintable(name));
    QCOMPARE(FileBytes(target), QByteArray("keep"));
}

// Killed at seeded moments all over a write (and some runs left to finish), the set reads back whole:
// all old or all new.
void TestExchangeFile::killedSetWriteLeavesOldOrNew()
{
    constexpr int Runs = 12;
    constexpr int Rows = 3000;
    const CWorkFolder folder;
    const QString setPath = folder.File(QStringLiteral("site.csv"));
    const QString program = QCoreApplication::applicationFilePath();
    const auto writer = [&](const QString& mark) {
        return QStringList{QStringLiteral("--write"), setPath, mark, QString::number(Rows)};
    };
    QElapsedTimer timer;
    timer.start();
    // This first run is left to finish. It puts a complete old set in place and measures how long
    // one write takes, process start included.
    QCOMPARE(QProcess::execute(program, writer(QStringLiteral("旧"))), 0);
    const qint64 runUs = timer.nsecsElapsed() / 1000;
    // The seed is fixed, so the draws follow the same sequence each time, though the moments still
    // scale with the measured duration.
    QRandomGenerator random(20261219);
    for (int run = 0; run < Runs; ++run) {
        const QString mark = run % 2 ? QStringLiteral("旧") : QStringLiteral("新");
        QProcess process;
        process.start(program, writer(mark));
        QVERIFY(process.waitForStarted());
        // The wait is anywhere below one and a half times the measured run: for 100 ms, up to 150
        // ms. Late draws let the writer finish, and kill() then has nothing to do.
        QThread::usleep(quint64(random.bounded(runUs * 3 / 2)));
        process.kill();
        process.waitForFinished(10000);
        kalvo::Workbook book;
        // The read also has to settle what the killed writer left behind, as the last check of the
        // loop finds no journal any more.
        const CResult read = ExchangeFile::Read(setPath, SetSheets, book);
        QVERIFY2(read.Ok(), qPrintable(read.Texts().join(u'\n')));
        QCOMPARE(book.sheets.size(), SetSheets.size());
        QSet<QString> marks;
        for (const kalvo::Worksheet& sheet : book.sheets) {
            QCOMPARE(sheet.rows.size(), Rows);
            // Two cells from each of four sheets, eight marks in all, must collapse to one. Two
            // marks would mean files from different writes, or one file cut between them.
            marks << sheet.rows.constFirst().constFirst().text << sheet.rows.constLast().constLast().text;
        }
        QCOMPARE(marks.size(), 1);
        QVERIFY(!QFile::exists(CsvSet::JournalPath(setPath)));
    }
}

// A journal left to finish names only the set's own files; one that leads out of the set is refused,
// and the file it names stays as it was.
void TestExchangeFile::aJournalNamingAFileOutsideTheSetMovesNothing()
{
    const CWorkFolder folder;
    const QString setPath = folder.File(QStringLiteral("site.csv"));
    // The folder makes the path in the journal resolve: site_/../victim.csv begins like a sheet
    // file of this set and ends in .csv, yet leads to victim.csv.
    QVERIFY(QDir().mkdir(folder.File(QStringLiteral("site_"))));
    const QString victim = folder.File(QStringLiteral("victim.csv"));
    WriteBytes(victim, "kept");
    WriteBytes(folder.File(QStringLiteral(".victim.csv.pending")), "planted");
    WriteBytes(CsvSet::JournalPath(setPath), "site_/../victim.csv\n");
    kalvo::Workbook book;
    const CResult read = ExchangeFile::Read(setPath, SetSheets, book);
    QVERIFY(!read);
    QVERIFY2(read.Texts().join(u'\n').contains(QStringLiteral("不属于这组文件")), qPrintable(read.Texts().join(u'\n')));
    QCOMPARE(FileBytes(victim), QByteArray("kept"));
    // The refused journal stays in place, so the state it describes is not lost.
    QVERIFY(QFile::exists(CsvSet::JournalPath(setPath)));
}

// "--write PATH MARK ROWS" makes the program the writer that the kill test stops part-way; MARK "sample"
// writes the sample sheet instead.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The program name and four arguments make five. ROWS that is no number counts as 0 rows, and
    // the exit code tells the parent whether the write succeeded.
    if (argc == 5 && qstrcmp(argv[1], "--write") == 0) {
        const QString mark = QString::fromUtf8(argv[3]);
        kalvo::Workbook book = MarkedSet(mark, QByteArray(argv[4]).toInt());
        if (mark == QStringLiteral("sample"))
            book.sheets = {SampleSheet(SetSheets.at(0))};
        return ExchangeFile::Write(QString::fromUtf8(argv[2]), book).Ok() ? 0 : 1;
    }
    TestExchangeFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_exchange_file.moc"
