#include "exchange/csv_set.h"
#include "exchange/csv_text.h"
#include "exchange/exchange_file.h"
#include "exchange/xlsx_reader.h"

#include "work_folder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using Cell = kalvo::WorkbookCell;
using Kind = kalvo::WorkbookCell::Kind;

namespace {

const QString Data = QStringLiteral(EXCHANGE_DATA);
const QStringList SetSheets{QStringLiteral("设备表"), QStringLiteral("防区表"), QStringLiteral("防区联动表"),
                            QStringLiteral("蜂鸣器联动表")};

Cell Text(const QString& text)
{
    Cell cell;
    cell.kind = Kind::Text;
    cell.text = text;
    return cell;
}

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
    kalvo::Worksheet sheet{name, {}};
    for (qsizetype i = 0; i < SampleColumn.size(); ++i)
        sheet.rows << QList<Cell>{Cell::fromNumber(double(i + 1)), SampleColumn.at(i)};
    sheet.rows << QList<Cell>{Text(QStringLiteral("甲")), Text(QStringLiteral("乙")), Text(QStringLiteral("丙"))};
    return sheet;
}

// A set of the four installation sheets, each with rows of its own mark, so a mixed set shows.
kalvo::Workbook MarkedSet(const QString& mark, int rows)
{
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
    for (QList<Cell>& row : rows)
        while (!row.isEmpty() && row.constLast().kind == Kind::Empty)
            row.removeLast();
    while (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast();
    return rows;
}

QString Describe(const Cell& cell)
{
    static const char* const kinds[] = {"empty", "text", "number", "boolean", "error"};
    return QStringLiteral("%1:%2").arg(QLatin1String(kinds[int(cell.kind)]), cell.toText());
}

QStringList Described(const QList<QList<Cell>>& rows)
{
    QStringList lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const Cell& cell : rows.at(r))
            cells << Describe(cell);
        lines << QStringLiteral("%1 %2").arg(r + 1).arg(cells.join(u'|'));
    }
    return lines;
}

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
        for (const Cell& cell : row)
            line << (cell.kind == Kind::Empty ? Cell() : Text(cell.toText()));
        texts << line;
    }
    return texts;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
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
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// The cells of a workbook as another program's reader sees them, one "kind:value" per cell.
QJsonArray ReadBack(const QString& path, const QString& sheet)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {Data + QStringLiteral("/read_back.py"), path, sheet});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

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
};

void TestExchangeFile::roundTrip_data()
{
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
    book.sheets[1].rows.removeFirst();
    const CResult written = ExchangeFile::Write(path, book);
    QVERIFY2(written.Ok(), qPrintable(written.Texts().join(u'\n')));

    kalvo::Workbook read;
    const CResult result = ExchangeFile::Read(path, {QStringLiteral("防区表"), QStringLiteral("设备表")}, read);
    QVERIFY2(result.Ok(), qPrintable(result.Texts().join(u'\n')));
    QCOMPARE(read.sheets.size(), 2);
    QCOMPARE(read.sheets.at(0).name, QStringLiteral("防区表"));
    for (const kalvo::Worksheet& sheet : read.sheets) {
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
    QTest::newRow("equals") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    QTest::newRow("plus") << QStringLiteral("+1") << QByteArray("'+1");
    QTest::newRow("minus") << QStringLiteral("-5") << QByteArray("'-5");
    QTest::newRow("at") << QStringLiteral("@A1") << QByteArray("'@A1");
    QTest::newRow("apostrophe before equals") << QStringLiteral("'=x") << QByteArray("''=x");
    QTest::newRow("apostrophe alone") << QStringLiteral("'x") << QByteArray("'x");
    QTest::newRow("formula with comma") << QStringLiteral("=SUM(1,2)") << QByteArray("\"'=SUM(1,2)\"");
    QTest::newRow("leading zeros") << QStringLiteral("0000") << QByteArray("0000");
}

// Each field is written as the standard form a spreadsheet program reads back as the value, and that is
// what it reads back as here.
void TestExchangeFile::csvFields()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, field);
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
    const QByteArray gbk("\xC9\xE8\xB1\xB8,\xB7\xC0\xC7\xF8\r\n");
    QTest::newRow("UTF-8 without mark, LF")
        << QStringLiteral("设备,防区\n1,2\n").toUtf8() << Lines({"text:设备|text:防区", "text:1|text:2"});
    QTest::newRow("GBK") << gbk << Lines({"text:设备|text:防区"});
    QTest::newRow("no line end at the end") << QByteArray("a,b\r\nc") << Lines({"text:a|text:b", "text:c"});
    QTest::newRow("quoted field over lines") << QByteArray("\"a\r\nb\nc\",d\n") << Lines({"text:a\r\nb\nc|text:d"});
    QTest::newRow("empty fields") << QByteArray(",a,,\n") << Lines({"empty:|text:a|empty:|empty:"});
    QTest::newRow("empty quoted field") << QByteArray("\"\",x\n") << Lines({"empty:|text:x"});
    QTest::newRow("blank line kept") << QByteArray("a\n\nb\n") << Lines({"text:a", "", "text:b"});
    QTest::newRow("quote inside a plain field") << QByteArray("a\"b,c\n") << Lines({"text:a\"b|text:c"});
    QTest::newRow("lone carriage return") << QByteArray("a\rb\n") << Lines({"text:a\rb"});
    QTest::newRow("blank kept") << QByteArray("\" \"\n") << Lines({"text: "});
}

void TestExchangeFile::csvReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    kalvo::Worksheet sheet;
    QString error;
    QVERIFY2(CsvText::Decode(bytes, sheet, error), qPrintable(error));
    QStringList described = Described(sheet.rows);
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
    const QJsonArray rows = ReadBack(path, QStringLiteral("设备表"));
    QCOMPARE(rows.size(), book.sheets.at(0).rows.size());
    QStringList seen, expected;
    for (qsizetype r = 0; r < SampleColumn.size(); ++r) {
        const Cell& cell = SampleColumn.at(r);
        const bool xlsxError = cell.kind == Kind::Error && file.endsWith(QStringLiteral("x"));
        expected << (xlsxError ? QStringLiteral("formula:#DIV/0!") : Describe(cell));
        seen << rows.at(r).toArray().at(1).toString();
    }
    QCOMPARE(seen, expected);
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    TestExchangeFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_exchange_file.moc"
