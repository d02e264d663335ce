/*
 * Tests CSheetTable on Excel workbooks, and below it the workbook writer, by writing a file and
 * reading it back in two independent ways: through a new CSheetTable and through xlrd, whose dump
 * readWithXlrd turns into XlrdSheet values. Most tests fill book.xls with writeTable, or with
 * writeBook when they need cells that are not text, or work on a writable copy of a fixture.
 * Changes are written at once unless a transaction is open, so tests compare the file's bytes or
 * open a second table to tell what is in memory from what is on disk. Rows and columns count from
 * 1, and row 1 holds the field names.
 */
#include "kalvo.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include "test_files.h"
#include "xlrd_dump.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Rows = QList<QStringList>;
using TableOperation = std::function<bool(CSheetTable &)>;
// Lets a std::function be stored in a QVariant, which addColumn and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(TableOperation)

namespace {

using kalvo::WorkbookCell;

// The fixtures themselves are only read; a test that changes one works on copyOfFixture().
const QString kFixture = QStringLiteral(KALVO_TEST_DATA "/sheet_fixture.xls");
const QString kFormulaFixture = QStringLiteral(KALVO_TEST_DATA "/formula_results.xls");

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList values;
    for (const char *text : texts)
        values.append(QString::fromUtf8(text));
    return values;
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Reads by explicit row number, header included. A row that cannot be read is left out, so it
// shows up as a missing row in the comparison. Reading moves the table's current row, so check
// that before calling this.
Rows allRows(CSheetTable &table)
{
    Rows rows;
    QStringList fields;
    for (qint32 row = 1; row <= table.GetTotalRows(); ++row) {
        if (table.ReadRow(fields, row))
            rows.append(fields);
    }
    return rows;
}

// The rows a workbook table holds for the values written: an empty cell is one blank.
Rows asTableHoldsThem(Rows rows)
{
    for (QStringList &row : rows) {
        for (QString &value : row) {
            if (value.isEmpty())
                value = QStringLiteral(" ");
        }
    }
    return rows;
}

// One sheet of the file as xlrd reads it: each cell's text ("" when empty) and which kinds occur.
struct XlrdSheet
{
    QString name;
    Rows texts;
    // All cells of the sheet in one list, row after row, each a pair of kind and value. The empty
    // cells at row ends, which texts drops, are still here.
    QJsonArray cells;
};

// Numbers are printed with 17 significant digits, enough to tell any two doubles apart but not the
// shortest form: 0.5 gives "0.5", while 0.1 would give "0.10000000000000001". Compare texts only
// for numbers that are exact in binary. Booleans and errors give an empty string, so they have to
// be checked through the cells.
QString xlrdText(const QJsonArray &cell)
{
    const QString type = cell.at(0).toString();
    if (type == QLatin1String("text"))
        return cell.at(1).toString();
    if (type == QLatin1String("number") || type == QLatin1String("date"))
        return QString::number(cell.at(1).toDouble(), 'g', 17);
    return QString();
}

// Reads the file with Debian's xlrd, which must not warn about it.
void readWithXlrd(const QString &path, QList<XlrdSheet> &sheets)
{
    QByteArray warnings;
    const QJsonArray dump = xlrdDump(path, warnings);
    // A failed check returns from this helper only, not from the calling test, and leaves sheets
    // as it was passed in.
    QVERIFY2(warnings.isEmpty(), warnings.constData());
    sheets.clear();
    for (const QJsonValue &sheetValue : dump) {
        XlrdSheet sheet;
        sheet.name = sheetValue[QStringLiteral("name")].toString();
        for (const QJsonValue &rowValue : sheetValue[QStringLiteral("rows")].toArray()) {
            QStringList row;
            for (const QJsonValue &cell : rowValue.toArray()) {
                row.append(xlrdText(cell.toArray()));
                sheet.cells.append(cell);
            }
            // Only the end of the row is cut; an empty cell between filled ones keeps its place,
            // so later cells stay in their columns.
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            sheet.texts.append(row);
        }
        sheets.append(sheet);
    }
}

// The texts as xlrd gives them: trailing empty cells and rows of the written table dropped.
Rows trimmedRows(Rows rows)
{
    // Cells go first, then rows: a row of nothing but empty strings becomes an empty list here,
    // and that is what the second loop looks for. An empty row between filled ones stays.
    for (QStringList &row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Gives each kind once and in sorted order, so a comparison does not depend on where in the sheet
// a kind first occurs.
QStringList kindsOf(const QJsonArray &cells)
{
    QStringList kinds;
    for (const QJsonValue &cell : cells) {
        const QString kind = cell.toArray().at(0).toString();
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    kinds.sort();
    return kinds;
}

kalvo::Worksheet sheetOf(const QString &name, const QList<QList<WorkbookCell>> &rows)
{
    kalvo::Worksheet sheet;
    sheet.name = name;
    sheet.rows = rows;
    return sheet;
}

// For the kinds whose content is a code: 0 or 1 for a boolean, the BIFF error number for an error,
// such as 0x2A for #N/A.
WorkbookCell coded(WorkbookCell::Kind kind, int code)
{
    WorkbookCell cell;
    cell.kind = kind;
    cell.code = code;
    return cell;
}

WorkbookCell textCell(const QString &value)
{
    return WorkbookCell::fromTableText(value);
}

} // namespace

// The sheet table over Excel workbooks in a fresh folder per test, checked with our reader and with
// Debian's xlrd.
class SheetWorkbookTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void valueHoldingTheWorkbookSeparatorSplits();
    void readsWorkbooksOfOtherPrograms_data();
    void readsWorkbooksOfOtherPrograms();
    void commitKeepsTheOtherSheets();
    void changesAreWrittenOutsideTransactionsOnly();
    void rollBackAndDestructionDropUncommittedChanges();
    void longAndManyTextsCrossRecords();
    void sharedStringsAtRecordEnds_data();
    void sharedStringsAtRecordEnds();
    void cellKindsOfOtherSheets();
    void numbersReadAsShortestDecimal_data();
    void numbersReadAsShortestDecimal();
    void fullHeightSheet();
    void beyondTheLimitsNothingIsWritten_data();
    void beyondTheLimitsNothingIsWritten();
    void headerRules_data();
    void headerRules();
    void emptyHeaderCellIsNamedByItsColumn();
    void rollBackLeavesFieldNamesOnce();
    void replaceRows_data();
    void replaceRows();
    void replaceRowsReloadsTheTable();
    void replaceRowsFailures_data();
    void replaceRowsFailures();
    void deleteOwnSheet();
    void deleteOtherSheet();
    void backupSheetIsReplacedAtEveryOpening();
    void sheetFilledMeanwhileIsNotOverwritten();
    void damagedFileIsNeverOverwritten();
    void onlyRegularFilesAreReplaced();
    void textOverThreeRecordsOfAnotherProgram();
    void convertTextFileToWorkbook_data();
    void convertTextFileToWorkbook();
    void convertWorkbookToTextFile();
    void convertIntoATableFails();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString bookPath() const { return path(QStringLiteral("book.xls")); }
    QString copyOfFixture() const;
    void writeBook(const QList<kalvo::Worksheet> &sheets) const;
    void writeTable(const Rows &rows, const QString &sheet = QStringLiteral("Data")) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SheetWorkbookTest::init()
{
    // Runs before every data row as well, and the old folder is deleted with its files, so
    // book.xls does not exist when a test starts.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString SheetWorkbookTest::copyOfFixture() const
{
    const QString copy = path(QStringLiteral("fixture.xls"));
    QFile::copy(kFixture, copy);
    // A copied file takes over the permissions of its source, and test data may be read-only, so
    // the owner's write permission is set explicitly. QFile::copy does not overwrite, which allows
    // one copy per test.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// Goes straight to the writer, past CSheetTable, whose own rows are written as texts. This is how
// a test gets numbers, booleans and errors into a sheet.
void SheetWorkbookTest::writeBook(const QList<kalvo::Worksheet> &sheets) const
{
    kalvo::Workbook book;
    book.sheets = sheets;
    QString error;
    QVERIFY2(kalvo::writeWorkbookFile(bookPath(), book, error), qPrintable(error));
}

// Writes the rows, the first the field names, through the table in one transaction.
void SheetWorkbookTest::writeTable(const Rows &rows, const QString &sheet) const
{
    CSheetTable table(bookPath(), sheet, false);
    table.BeginTransaction();
    // The field names go to row 1; row 0 means a new row after the last. If a row is refused, the
    // check returns before Commit, and the table drops its changes when it is destroyed, so no
    // partial table reaches the file.
    for (qsizetype i = 0; i < rows.size(); ++i)
        QVERIFY2(table.AddRow(rows.at(i), i == 0 ? 1 : 0, true), qPrintable(table.GetLastError()));
    QVERIFY2(table.Commit(), qPrintable(table.GetLastError()));
}

void SheetWorkbookTest::roundTrip_data()
{
    QTest::addColumn<Rows>("rows");

    QTest::newRow("Chinese, numbers as text, empty cells, a single quote")
        << Rows{list({"名称", "数量", "说明"}), list({"一号防区", "1", ""}), list({"", "0.5", "it's"})};
    // The values hold the characters of the separator a workbook row uses between its quoted
    // fields, but never the whole sequence; valueHoldingTheWorkbookSeparatorSplits() covers that
    // case.
    QTest::newRow("separator characters and quotes in values")
        << Rows{list({"a", "b", "c"}), list({"x,y", "c;d.e?", "say \"hi\""})};
    QTest::newRow("a single cell") << Rows{list({"only"})};
}

void SheetWorkbookTest::roundTrip()
{
    QFETCH(Rows, rows);
    writeTable(rows);
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    QCOMPARE(table.GetTotalRows(), rows.size());
    QCOMPARE(table.GetTotalColumns(), rows.first().size());
    // An empty value comes back as one blank from the table, while xlrd below sees an empty cell,
    // hence the two different expectations for the same rows.
    QCOMPARE(allRows(table), asTableHoldsThem(rows));
    QStringList names;
    table.GetFieldNames(names);
    QCOMPARE(names, rows.first());

    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.first().name, QStringLiteral("Data"));
    QCOMPARE(sheets.first().texts, trimmedRows(rows));
    // Values that look like numbers must be stored as text: "1" and "0.5" are not to arrive as
    // number cells.
    for (const QString &kind : kindsOf(sheets.first().cells))
        QVERIFY2(kind == QLatin1String("text") || kind == QLatin1String("empty"), qPrintable(kind));
}

// Values are not escaped: the quote-separator-quote of a workbook row text inside a value makes two
// cells of it, and the commit writes them as two cells under a header one field short.
void SheetWorkbookTest::valueHoldingTheWorkbookSeparatorSplits()
{
    // The row text becomes "x";.?"y";.?"z" and is taken apart into x, y and z. The header names
    // two fields, so the third column is called F3 after its number.
    writeTable({list({"a", "b"}), list({"x\",;.?\"y", "z"})});
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    QCOMPARE(allRows(table), (Rows{list({"a", "b", "F3"}), list({"x", "y", "z"})}));
}

void SheetWorkbookTest::readsWorkbooksOfOtherPrograms_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<Rows>("rows");

    // Formulas give the result stored with them, a failed one its error text, and the date its
    // serial number 45366, since the table knows no date formats.
    QTest::newRow("LibreOffice: texts, numbers, a date, formulas, an empty cell")
        << kFixture << text("防区")
        << Rows{list({"名称", "数量", "日期", "两倍", "说明", "启用"}),
                list({"一号防区", "1", "45366", "2", "门口,左侧", "1"}),
                list({" ", "0.5", "it's", "#DIV/0!", "a \"quoted\" word", "0"})};
    // Sheet names are matched without regard to case: "sheet2" opens Sheet2.
    QTest::newRow("LibreOffice: second sheet, named in another case")
        << kFixture << QStringLiteral("sheet2") << Rows{list({"编号", "Value"}), list({"3072", "-12345678.25"})};
    QTest::newRow("Gnumeric: text, boolean and error results of formulas")
        << kFormulaFixture << text("结果")
        << Rows{list({"名称", "全名", "启用", "停用", "错误"}), list({"一号防区", "一号防区（门口）", "TRUE", "FALSE", "#DIV/0!"})};
}

void SheetWorkbookTest::readsWorkbooksOfOtherPrograms()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(Rows, rows);
    CSheetTable table(file, sheet, false);
    QCOMPARE(table.GetLastError(), QString());
    QCOMPARE(table.GetTotalRows(), rows.size());
    QCOMPARE(table.GetTotalColumns(), rows.first().size());
    // Has to come before allRows(), which moves the current row.
    QCOMPARE(table.GetCurrentRow(), 1);
    QCOMPARE(allRows(table), rows);
}

// Every value of the other sheet survives, numbers as numbers; only formats (the date's) are lost.
// As with text files: inside a transaction nothing reaches the file until Commit, and after it every
// change is written at once again.
void SheetWorkbookTest::changesAreWrittenOutsideTransactionsOnly()
{
    writeTable({list({"h1", "h2"}), list({"1", "2"})});
    const QByteArray before = readTestFile(bookPath());
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    table.BeginTransaction();
    QVERIFY(table.GetTransactionStatus());
    QVERIFY(table.AddRow(list({"3", "4"}), 0, false));
    // Row 4 does not exist yet; the table ends at row 3 after the line above. The cell creates the
    // row, and its second column reads as a blank.
    QVERIFY(table.AddCell(QStringLiteral("5"), qint16(1), 4));
    QCOMPARE(readTestFile(bookPath()), before);
    QVERIFY2(table.Commit(), qPrintable(table.GetLastError()));
    QVERIFY(!table.GetTransactionStatus());
    {
        // A second table reads the file again, so this compares what was written and not what the
        // first table holds in memory.
        CSheetTable reread(bookPath(), QStringLiteral("Data"), false);
        QCOMPARE(allRows(reread),
                 asTableHoldsThem({list({"h1", "h2"}), list({"1", "2"}), list({"3", "4"}), list({"5", ""})}));
    }
    // No transaction is open any more, so replacing row 2 must be in the file before the next
    // table opens it.
    QVERIFY(table.AddRow(list({"8", "9"}), 2, true));
    CSheetTable reread(bookPath(), QStringLiteral("Data"), false);
    QCOMPARE(allRows(reread),
             asTableHoldsThem({list({"h1", "h2"}), list({"8", "9"}), list({"3", "4"}), list({"5", ""})}));
}

void SheetWorkbookTest::rollBackAndDestructionDropUncommittedChanges()
{
    writeTable({list({"h1", "h2"}), list({"1", "2"})});
    const QByteArray before = readTestFile(bookPath());
    {
        CSheetTable table(bookPath(), QStringLiteral("Data"), false);
        table.BeginTransaction();
        QVERIFY(table.AddRow(list({"x", "y"}), 0, false));
        QVERIFY(table.RollBack());
        QVERIFY(!table.GetTransactionStatus());
        QCOMPARE(table.GetTotalRows(), 2);
        QCOMPARE(allRows(table), (Rows{list({"h1", "h2"}), list({"1", "2"})}));
        // This transaction is left open on purpose: the table is destroyed at the end of the
        // block, and that must not commit the row.
        table.BeginTransaction();
        QVERIFY(table.AddRow(list({"lost", "too"}), 0, false));
    }
    QCOMPARE(readTestFile(bookPath()), before);
}

void SheetWorkbookTest::commitKeepsTheOtherSheets()
{
    const QString file = copyOfFixture();
    QList<XlrdSheet> before;
    readWithXlrd(file, before);
    {
        CSheetTable table(file, QStringLiteral("Sheet2"), false);
        QVERIFY(table.AddRow(list({"1", "新值"}), 0, false));
        // A sheet the file does not have is no error. The first write creates it behind the
        // existing ones, which makes it the third sheet below.
        CSheetTable added(file, text("新表"), false);
        QVERIFY(added.AddHeaders(list({"x"}), false));
    }
    QList<XlrdSheet> after;
    readWithXlrd(file, after);
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(0).name, text("防区"));
    QCOMPARE(after.at(0).texts, before.at(0).texts);
    // Formats are not carried over, so a date cell comes back as a plain number of the same value.
    // Only the kind is changed in the expectation; the values must match exactly.
    QJsonArray expectedCells = before.at(0).cells;
    for (qsizetype i = 0; i < expectedCells.size(); ++i) {
        if (expectedCells.at(i).toArray().at(0) == QLatin1String("date"))
            expectedCells[i] = QJsonArray{QStringLiteral("number"), expectedCells.at(i).toArray().at(1)};
    }
    QCOMPARE(after.at(0).cells, expectedCells);
    QCOMPARE(after.at(1).name, QStringLiteral("Sheet2"));
    QCOMPARE(after.at(1).texts, (Rows{list({"编号", "Value"}), list({"3072", "-12345678.25"}), list({"1", "新值"})}));
    // The table's own sheet is rewritten from its rows, and those are texts, 3072 included. Only
    // the other sheets keep their kinds of cell.
    QCOMPARE(kindsOf(after.at(1).cells), list({"text"}));
    QCOMPARE(after.at(2).name, text("新表"));
    QCOMPARE(after.at(2).texts, Rows{list({"x"})});
}

// Texts longer than a record and more texts than fit one go on in CONTINUE records.
void SheetWorkbookTest::longAndManyTextsCrossRecords()
{
    Rows rows{list({"行", "Latin", "空"})};
    for (int i = 1; i < 400; ++i) {
        // The lengths vary so that texts end at many different places in a record. The Chinese
        // ones reach about 3000 characters, or 6000 bytes, and cross a border only when they start
        // late in a record; the Latin ones can be longer than the 8224 bytes of a whole record, as
        // in row 169 with 169 * 53 = 8957 letters.
        rows.append({QStringLiteral("行%1").arg(i) + QString((i * 37) % 3000, QChar(0x9632)),
                     QStringLiteral("r%1-").arg(i) + QString((i * 53) % 9000, QLatin1Char('x')),
                     i % 3 ? QString() : QStringLiteral("%1").arg(i)});
    }
    writeTable(rows, text("大表"));

    // Opening with a backup adds a second sheet with the same rows, so the long texts are written
    // once more and both sheets are compared below.
    CSheetTable reread(bookPath(), text("大表"), true);
    QVERIFY(reread.GetBackupStatus());
    QCOMPARE(allRows(reread), asTableHoldsThem(rows));
    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(1).name, QStringLiteral("CSheetTableBackup"));
    for (const XlrdSheet &sheet : sheets)
        QCOMPARE(sheet.texts, trimmedRows(rows));
}

void SheetWorkbookTest::sharedStringsAtRecordEnds_data()
{
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<QString>("second");

    // The SST record holds 8224 bytes: 8 of counts, then 3 of count and flags and the characters of
    // the first text; what is left decides where the second text starts.
    const int room = 8224 - 8 - 3;
    const QString latin = QStringLiteral("second text");
    const QString chinese = text("第二个文本");
    // The second text begins with 3 bytes of count and flags, which must not be split. With 0 to 2
    // bytes left it has to start in the next record; with 3 the header fits but no character does;
    // with 4 there is room for one Latin-1 character but only half a UTF-16 one; with 5 one UTF-16
    // character fits.
    for (int left : {0, 1, 2, 3, 4, 5}) {
        QTest::addRow("Latin-1 text with %d bytes left", left) << room - left << latin;
        QTest::addRow("UTF-16 text with %d bytes left", left) << room - left << chinese;
    }
    // The counts take 8 bytes, the first text 4 and the second header 3, which leaves 8209 for
    // characters. That is 4104 UTF-16 units and one byte that must stay unused, since a unit may
    // not be split; the other 899 units go on in a CONTINUE record.
    QTest::newRow("first text split after an odd number of bytes")
        << 1 << QString(5000, QChar(0x4E2D)) + QStringLiteral("end");
    // 32767 characters is the most a cell may hold; beyondTheLimitsNothingIsWritten() tries one
    // more.
    QTest::newRow("longest UTF-16 text after a short one") << 10 << QString(32767, QChar(0x4E2D));
    QTest::newRow("longest Latin-1 text after a long one") << 8000 << QString(32767, QLatin1Char('y'));
    // The first text leaves 2 bytes, too few for the header, so the second starts in a new record.
    // Each continuation begins with a flags byte of its own, so full records take 4110 units, then
    // three times 4111, and the remaining 3558 go into the fifth.
    QTest::newRow("UTF-16 text over five records, odd start") << 8211 << QString(20001, QChar(0x4E2D));
}

void SheetWorkbookTest::sharedStringsAtRecordEnds()
{
    QFETCH(int, firstLength);
    QFETCH(QString, second);
    const QString first(firstLength, QLatin1Char('a'));
    // The second text is used by two cells, so the last one also shows that a later reference
    // still finds it after the record border.
    writeBook({sheetOf(QStringLiteral("S"), {{textCell(first), textCell(second)}, {textCell(second)}})});
    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.first().texts, (Rows{{first, second}, {second}}));
    CSheetTable table(bookPath(), QStringLiteral("S"), false);
    // The second row is one cell shorter than the header; the table fills it up with a blank.
    QCOMPARE(allRows(table), (Rows{{first, second}, {second, QStringLiteral(" ")}}));
}

void SheetWorkbookTest::cellKindsOfOtherSheets()
{
    using Kind = WorkbookCell::Kind;
    writeBook({sheetOf(QStringLiteral("Kinds"), {{WorkbookCell::fromNumber(2.5), coded(Kind::Boolean, 1),
                                                 coded(Kind::Error, 0x2A), textCell(QStringLiteral("t"))}}),
               sheetOf(QStringLiteral("Two"), {{}, {WorkbookCell(), coded(Kind::Boolean, 0)}})});
    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).cells, (QJsonArray{QJsonArray{QStringLiteral("number"), 2.5},
                                              QJsonArray{QStringLiteral("bool"), 1},
                                              QJsonArray{QStringLiteral("error"), 0x2A},
                                              QJsonArray{QStringLiteral("text"), QStringLiteral("t")}}));
    // xlrd gives every row the full width of the sheet: the empty first row and the unset cell
    // before the boolean make three empty cells.
    QCOMPARE(sheets.at(1).cells, (QJsonArray{QJsonArray{QStringLiteral("empty"), QString()},
                                              QJsonArray{QStringLiteral("empty"), QString()},
                                              QJsonArray{QStringLiteral("empty"), QString()},
                                              QJsonArray{QStringLiteral("bool"), 0}}));
    CSheetTable table(bookPath(), QStringLiteral("kinds"), false);
    // The single row is the header, and cells of other kinds are turned into text there as well: a
    // boolean into TRUE, error 0x2A into #N/A.
    QCOMPARE(allRows(table), Rows{list({"2.5", "TRUE", "#N/A", "t"})});
}

void SheetWorkbookTest::numbersReadAsShortestDecimal_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 1.0 << QStringLiteral("1");
    QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
    QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
    // The sign of a negative zero is dropped.
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("15 digits") << 123456789012345.0 << QStringLiteral("123456789012345");
    QTest::newRow("large") << 1e20 << QStringLiteral("1e+20");
    QTest::newRow("small") << 1e-7 << QStringLiteral("1e-07");
    // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
    // value, while 0.1 needs only one. A fixed number of digits would get one of the two wrong.
    QTest::newRow("sum with a binary remainder") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
}

void SheetWorkbookTest::numbersReadAsShortestDecimal()
{
    QFETCH(double, number);
    QFETCH(QString, expected);
    writeBook({sheetOf(QStringLiteral("N"), {{textCell(QStringLiteral("n"))}, {WorkbookCell::fromNumber(number)}})});
    CSheetTable table(bookPath(), QStringLiteral("N"), false);
    QString value;
    QVERIFY(table.ReadCell(value, qint16(1), 2));
    QCOMPARE(value, expected);
}

// The largest sheet: 65536 rows; one more row fails and leaves the file as it was.
void SheetWorkbookTest::fullHeightSheet()
{
    {
        CSheetTable table(bookPath(), QStringLiteral("Full"), false);
        // Outside a transaction every added row would write the whole workbook again, more than
        // 65000 times.
        table.BeginTransaction();
        QVERIFY(table.AddHeaders(list({"n", "text"}), false));
        // The header is row 1, so these 65535 rows fill the sheet exactly. Each holds its own row
        // number, so reading 65536 from the last row shows that none was lost or moved.
        for (int i = 2; i <= 65536; ++i)
            QVERIFY(table.AddRow({QString::number(i), QStringLiteral("row")}, 0, false));
        QVERIFY2(table.Commit(), qPrintable(table.GetLastError()));
    }
    const QByteArray written = readTestFile(bookPath());
    CSheetTable table(bookPath(), QStringLiteral("Full"), false);
    QCOMPARE(table.GetTotalRows(), 65536);
    QString last;
    QVERIFY(table.ReadCell(last, QStringLiteral("n"), 65536, false));
    QCOMPARE(last, QStringLiteral("65536"));
    // No transaction is open, so an accepted row would be in the file at once. The refusal must
    // leave both the rows in memory and the bytes on disk unchanged.
    QVERIFY(!table.AddRow(list({"x"}), 0, false));
    QCOMPARE(table.GetLastError(), QStringLiteral("Number of rows cannot be greater than 65536\n"));
    QCOMPARE(table.GetTotalRows(), 65536);
    QCOMPARE(readTestFile(bookPath()), written);

    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.first().texts.size(), 65536);
    QCOMPARE(sheets.first().texts.last(), list({"65536", "row"}));
}

void SheetWorkbookTest::beyondTheLimitsNothingIsWritten_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<TableOperation>("operation");
    QTest::addColumn<QString>("message");

    QStringList names;
    for (int i = 1; i <= 256; ++i)
        names.append(QStringLiteral("c%1").arg(i));
    const QString columns = QStringLiteral("Number of columns cannot be greater than 256\n");
    const QString rows = QStringLiteral("Number of rows cannot be greater than 65536\n");
    // The lambda takes the names by value because it runs in the test, long after this function
    // has returned. With the added x there are 257 names.
    QTest::newRow("257 field names")
        << list({"a"}) << TableOperation([names](CSheetTable &t) { return t.AddHeaders(names + list({"x"}), true); })
        << columns;
    // The header is already at the limit of 256 fields, and a cell in row 1 would add another one.
    QTest::newRow("a field behind the 256th")
        << names << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("more"), qint16(257), 1); })
        << columns;
    QTest::newRow("row 65537")
        << list({"a"}) << TableOperation([](CSheetTable &t) { return t.AddRow(list({"x"}), 65537, false); }) << rows;
    QTest::newRow("cell in row 65537")
        << list({"a"}) << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("x"), qint16(1), 65537); })
        << rows;
    const QString tooLong = QStringLiteral("Cell text cannot be longer than 32767 characters\n");
    // The limit counts characters, not bytes: this text takes twice the space of the Latin-1 one
    // below, and both fail at the same length, one above 32767.
    QTest::newRow("text of 32768 Chinese characters") << list({"a"}) << TableOperation([](CSheetTable &t) {
        return t.AddRow({QString(32768, QChar(0x9632))}, 0, false);
    }) << tooLong;
    QTest::newRow("text of 32768 Latin-1 characters") << list({"a"}) << TableOperation([](CSheetTable &t) {
        return t.AddRow({QString(32768, QLatin1Char('x'))}, 0, false);
    }) << tooLong;
}

void SheetWorkbookTest::beyondTheLimitsNothingIsWritten()
{
    QFETCH(QStringList, header);
    QFETCH(TableOperation, operation);
    QFETCH(QString, message);
    writeTable({header});
    const QByteArray written = readTestFile(bookPath());
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    // Runs without a transaction, so a change that got past the limit check would reach the file
    // immediately and show in the bytes.
    QVERIFY(!operation(table));
    QCOMPARE(table.GetLastError(), message);
    QCOMPARE(readTestFile(bookPath()), written);
}

void SheetWorkbookTest::headerRules_data()
{
    QTest::addColumn<TableOperation>("operation");
    QTest::addColumn<QString>("message");

    QTest::newRow("repeated name in new field names")
        << TableOperation([](CSheetTable &t) { return t.AddHeaders(list({"x", "y", "x"}), true); })
        << QStringLiteral("Duplicate header row field:x\n");
    // With false the names are added as new columns behind a and b. The new name c is fine; b
    // already exists, and that refuses the call.
    QTest::newRow("added column named as an existing one")
        << TableOperation([](CSheetTable &t) { return t.AddHeaders(list({"c", "b"}), false); })
        << QStringLiteral("Duplicate header row field:b\n");
    // Row 1 with true replaces the header. Unlike the others here, this message has no line feed
    // at its end.
    QTest::newRow("shorter header row")
        << TableOperation([](CSheetTable &t) { return t.AddRow(list({"a"}), 1, true); })
        << QStringLiteral("Number of columns in new header row cannot be less than the number of columns in previous header row");
    QTest::newRow("more values than fields")
        << TableOperation([](CSheetTable &t) { return t.AddRow(list({"1", "2", "3"}), 0, false); })
        << QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n");
    // The table has two fields. Column 4 is refused by a check on the cell itself, whereas column
    // 3 in an existing data row, the next case, passes that check and fails on the width of the
    // row, so the messages differ.
    QTest::newRow("cell two behind the last field")
        << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("v"), qint16(4), 2); })
        << QStringLiteral("Cell column to be added cannot be greater than the number of fields\n");
    QTest::newRow("cell behind the last field of a data row")
        << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("v"), qint16(3), 2); })
        << QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n");
    QTest::newRow("cell behind the last field of a new row")
        << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("v"), qint16(3), 0); })
        << QStringLiteral("Cell column to be added cannot be greater than the number of fields\n");
    // After the sheet is deleted the table has no fields, so a data row has nothing to belong to.
    // If DeleteSheet itself failed, the message would be another one and the test would notice.
    QTest::newRow("rows before the header")
        << TableOperation([](CSheetTable &t) { return t.DeleteSheet() && t.AddRow(list({"1"}), 0, false); })
        << QStringLiteral("No header row. Add header row first\n");
}

void SheetWorkbookTest::headerRules()
{
    QFETCH(TableOperation, operation);
    QFETCH(QString, message);
    writeTable({list({"a", "b"}), list({"1", "2"})});
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    // Inside a transaction nothing is written, so the error must come from the operation itself
    // and not from a later commit.
    table.BeginTransaction();
    QVERIFY(!operation(table));
    QCOMPARE(table.GetLastError(), message);
}

void SheetWorkbookTest::emptyHeaderCellIsNamedByItsColumn()
{
    writeTable({list({"a", "", "c"}), list({"1", "2", "3"})});
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    QStringList names;
    table.GetFieldNames(names);
    // An unnamed field is called F and its column number, here F2 for the second column, and can
    // be looked up under that name.
    QCOMPARE(names, list({"a", "F2", "c"}));
    QStringList column;
    QVERIFY(table.ReadColumn(column, QStringLiteral("F2"), false));
    // ReadColumn returns the header row too, so the first value is the field name.
    QCOMPARE(column, list({"F2", "2"}));
}

void SheetWorkbookTest::rollBackLeavesFieldNamesOnce()
{
    CSheetTable table(copyOfFixture(), text("防区"), false);
    QStringList before;
    table.GetFieldNames(before);
    table.BeginTransaction();
    QVERIFY(table.AddHeaders(list({"新列"}), false));
    QVERIFY(table.AddRow(list({"x"}), 0, false));
    // Rolling back loads the table from the file again. The field names have to be rebuilt, not
    // added to the ones already there, or the list would hold them twice.
    QVERIFY(table.RollBack());
    QStringList after;
    table.GetFieldNames(after);
    QCOMPARE(after, before);
    QCOMPARE(after.size(), 6);
    QCOMPARE(table.GetTotalRows(), 3);
    QCOMPARE(table.GetTotalColumns(), 6);
}

void SheetWorkbookTest::replaceRows_data()
{
    QTest::addColumn<QStringList>("newValues");
    QTest::addColumn<QStringList>("oldValues");
    QTest::addColumn<Rows>("rows");

    const QStringList header = list({"a", "b", "c"});
    // Values go by position: the old ones are compared with the first fields of a row, the new
    // ones set the first fields, and the two lists may differ in length. Old value 1 matches the
    // rows 1 x and 1 z, and only field a changes in them.
    QTest::newRow("all rows matching one field")
        << list({"9"}) << list({"1"})
        << Rows{header, list({"9", "x", " "}), list({"2", "y", " "}), list({"9", "z", "q"})};
    QTest::newRow("rows matching two fields")
        << list({"9", "w"}) << list({"1", "z"})
        << Rows{header, list({"1", "x", " "}), list({"2", "y", " "}), list({"9", "w", "q"})};
    // The third field of the row 1 x was written empty and reads as a blank, so a blank is what
    // matches it.
    QTest::newRow("an empty cell matches a blank")
        << list({"5", "6", "7"}) << list({"1", "x", " "})
        << Rows{header, list({"5", "6", "7"}), list({"2", "y", " "}), list({"1", "z", "q"})};
    QTest::newRow("a single quote is an ordinary character")
        << list({"it's"}) << list({"2"})
        << Rows{header, list({"1", "x", " "}), list({"it's", "y", " "}), list({"1", "z", "q"})};
    // Only the header holds a. No data row matches, and the call still succeeds with the table
    // unchanged.
    QTest::newRow("the header row is not a data row")
        << list({"A"}) << list({"a"})
        << Rows{header, list({"1", "x", " "}), list({"2", "y", " "}), list({"1", "z", "q"})};
    QTest::newRow("a blank empties the cell")
        << list({"8", " "}) << list({"1", "z"})
        << Rows{header, list({"1", "x", " "}), list({"2", "y", " "}), list({"8", " ", "q"})};
}

void SheetWorkbookTest::replaceRows()
{
    QFETCH(QStringList, newValues);
    QFETCH(QStringList, oldValues);
    QFETCH(Rows, rows);
    writeTable({list({"a", "b", "c"}), list({"1", "x", ""}), list({"2", "y", ""}), list({"1", "z", "q"})});
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    // Called without a transaction, so the file must hold the result as well, which the second
    // table and xlrd check.
    QVERIFY2(table.ReplaceRows(newValues, oldValues), qPrintable(table.GetLastError()));
    QCOMPARE(allRows(table), rows);
    CSheetTable reread(bookPath(), QStringLiteral("Data"), false);
    QCOMPARE(allRows(reread), rows);
    // Another reader sees the blanks of the table as empty cells, not as texts of one space.
    Rows texts = rows;
    // The pattern matches a cell of exactly one blank; blanks inside other texts stay.
    for (QStringList &row : texts)
        row.replaceInStrings(QRegularExpression(QStringLiteral("^ $")), QString());
    QList<XlrdSheet> sheets;
    readWithXlrd(bookPath(), sheets);
    QCOMPARE(sheets.first().texts, trimmedRows(texts));
}

void SheetWorkbookTest::replaceRowsReloadsTheTable()
{
    writeTable({list({"a"}), list({"1"})});
    CSheetTable table(bookPath(), QStringLiteral("Data"), false);
    table.BeginTransaction();
    // ReplaceRows works on the rows in the file and then loads them again, so this uncommitted row
    // is gone afterwards and not merged.
    QVERIFY(table.AddRow(list({"not committed"}), 0, false));
    QVERIFY(table.ReplaceRows(list({"2"}), list({"1"})));
    QCOMPARE(allRows(table), (Rows{list({"a"}), list({"2"})}));
}

void SheetWorkbookTest::replaceRowsFailures_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("newValues");
    QTest::addColumn<QStringList>("oldValues");
    QTest::addColumn<QString>("message");

    // Either list being empty is refused with the same message. An empty list to compare must not
    // be taken as matching all rows.
    QTest::newRow("nothing to set") << QStringLiteral("Data") << QStringList() << list({"1"})
                                    << QStringLiteral("No values to set or to compare\n");
    QTest::newRow("nothing to compare") << QStringLiteral("Data") << list({"1"}) << QStringList()
                                        << QStringLiteral("No values to set or to compare\n");
    QTest::newRow("more values than fields")
        << QStringLiteral("Data") << list({"1", "2"}) << list({"1"})
        << QStringLiteral("Number of values cannot be greater than the number of fields\n");
}

void SheetWorkbookTest::replaceRowsFailures()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, newValues);
    QFETCH(QStringList, oldValues);
    QFETCH(QString, message);
    writeTable({list({"a"}), list({"1"})});
    const QByteArray written = readTestFile(bookPath());
    CSheetTable table(bookPath(), sheet, false);
    // No transaction is open, so the bytes compared below show that the refusal came before any
    // write.
    QVERIFY(!table.ReplaceRows(newValues, oldValues));
    QCOMPARE(table.GetLastError(), message);
    QCOMPARE(readTestFile(bookPath()), written);
}

void SheetWorkbookTest::deleteOwnSheet()
{
    const QString file = copyOfFixture();
    CSheetTable table(file, QStringLiteral("Sheet2"), false);
    table.BeginTransaction();
    QVERIFY(table.DeleteSheet());
    QCOMPARE(table.GetTotalRows(), 0);
    // The deletion waits for the commit: a table opened on the file now still finds both rows,
    // while the deleting table has none.
    QCOMPARE(CSheetTable(file, QStringLiteral("Sheet2"), false).GetTotalRows(), 2);
    QVERIFY(table.RollBack());
    QCOMPARE(table.GetTotalRows(), 2);

    // A name that differs only in case means the table's own sheet, and without a transaction the
    // deletion is written at once.
    QVERIFY(table.DeleteSheet(QStringLiteral("SHEET2")));
    CSheetTable emptied(file, QStringLiteral("Sheet2"), false);
    QCOMPARE(emptied.GetTotalRows(), 0);
    QCOMPARE(emptied.GetTotalColumns(), 0);
    QCOMPARE(CSheetTable(file, text("防区"), false).GetTotalRows(), 3);
    // The same table stays usable after the deletion and fills the sheet again, beginning with a
    // header.
    QVERIFY(table.AddHeaders(list({"新"}), false));
    CSheetTable refilled(file, QStringLiteral("Sheet2"), false);
    QCOMPARE(allRows(refilled), Rows{list({"新"})});
}

void SheetWorkbookTest::deleteOtherSheet()
{
    const QString file = copyOfFixture();
    CSheetTable table(file, QStringLiteral("Sheet2"), false);
    QVERIFY(table.DeleteSheet(text("防区")));
    // Deleting another sheet does not touch the rows this table holds.
    QCOMPARE(table.GetTotalRows(), 2);
    QCOMPARE(CSheetTable(file, text("防区"), false).GetTotalRows(), 0);
    QCOMPARE(CSheetTable(file, QStringLiteral("Sheet2"), false).GetTotalRows(), 2);

    QVERIFY(!table.DeleteSheet(QStringLiteral("Missing")));
    QCOMPARE(table.GetLastError(), QStringLiteral("No sheet named Missing\n"));
    CSheetTable notInFile(file, QStringLiteral("Missing"), false);
    // A table opened on a sheet that is not in the file has nothing to delete. The message differs
    // from the one for a missing sheet given by name.
    QVERIFY(!notInFile.DeleteSheet());
    QCOMPARE(notInFile.GetLastError(), QStringLiteral("Error deleting sheet\n"));
}

// Each opening replaces the backup with what it found.
void SheetWorkbookTest::backupSheetIsReplacedAtEveryOpening()
{
    const QString file = copyOfFixture();
    {
        // The backup is made while the table is opened, so the row added below is not in it.
        CSheetTable table(file, QStringLiteral("Sheet2"), true);
        QVERIFY(table.GetBackupStatus());
        QCOMPARE(table.GetCurrentRow(), 1);
        QVERIFY(table.AddRow(list({"1", "2"}), 0, false));
    }
    CSheetTable backup(file, QStringLiteral("CSheetTableBackup"), false);
    QCOMPARE(allRows(backup), (Rows{list({"编号", "Value"}), list({"3072", "-12345678.25"})}));
    // The file now holds three rows in Sheet2, and this opening copies them over the old backup.
    CSheetTable reopened(file, QStringLiteral("Sheet2"), true);
    QVERIFY(reopened.GetBackupStatus());
    CSheetTable newBackup(file, QStringLiteral("CSheetTableBackup"), false);
    QCOMPARE(allRows(newBackup), (Rows{list({"编号", "Value"}), list({"3072", "-12345678.25"}), list({"1", "2"})}));
    QList<XlrdSheet> sheets;
    readWithXlrd(file, sheets);
    // Still three sheets: the two of the fixture and one backup, since the second opening replaced
    // the first one's copy.
    QCOMPARE(sheets.size(), 3);
}

// A table that found no sheet creates it at its commit, but not over a sheet filled in the meantime.
void SheetWorkbookTest::sheetFilledMeanwhileIsNotOverwritten()
{
    // Opened before the file exists, so it remembers that there was no such sheet. writeTable()
    // then creates it behind this table's back.
    CSheetTable late(bookPath(), QStringLiteral("New"), false);
    writeTable({list({"first"})}, QStringLiteral("New"));
    QVERIFY(!late.AddHeaders(list({"late"}), false));
    QCOMPARE(late.GetLastError(), QStringLiteral("Sheet New already exists\n"));
    CSheetTable file(bookPath(), QStringLiteral("New"), false);
    QCOMPARE(allRows(file), Rows{list({"first"})});
}

void SheetWorkbookTest::damagedFileIsNeverOverwritten()
{
    const QByteArray damaged = "not a workbook at all";
    writeTestFile(bookPath(), damaged);
    // Opened with a backup, because making one would be the first chance to write over the file.
    CSheetTable table(bookPath(), QStringLiteral("Data"), true);
    QVERIFY2(table.GetLastError().startsWith(QStringLiteral("Not an Excel workbook: ")),
             qPrintable(table.GetLastError()));
    QCOMPARE(table.GetTotalColumns(), 0);
    // The error from opening sticks: each change is refused with it, so the table cannot replace a
    // file it was unable to read.
    QVERIFY(!table.AddHeaders(list({"a"}), false));
    QVERIFY(table.GetLastError().startsWith(QStringLiteral("Not an Excel workbook: ")));
    QCOMPARE(readTestFile(bookPath()), damaged);
}

// A link is never written through, for workbooks and text files alike; what it points at stays.
void SheetWorkbookTest::onlyRegularFilesAreReplaced()
{
    const QString target = path(QStringLiteral("target"));
    writeTestFile(target, "kept");
    const QString link = path(QStringLiteral("link.xls"));
    QVERIFY(QFile::link(target, link));
    kalvo::Workbook book;
    book.sheets.append(sheetOf(QStringLiteral("S"), {{textCell(QStringLiteral("x"))}}));
    QString error;
    // The writer names the link and the reason, whereas the text table below reports only a
    // general write error.
    QVERIFY(!kalvo::writeWorkbookFile(link, book, error));
    QCOMPARE(error, link + QStringLiteral(": is a symbolic link, not written through\n"));
    const QString textLink = path(QStringLiteral("link.csv"));
    QVERIFY(QFile::link(target, textLink));
    CSheetTable table(textLink, QStringLiteral(","), false);
    // With a transaction open, adding the header succeeds in memory and the refusal comes at
    // Commit, where the file would be written.
    table.BeginTransaction();
    QVERIFY(table.AddHeaders(list({"a"}), false));
    QVERIFY(!table.Commit());
    QCOMPARE(table.GetLastError(), QStringLiteral("Error writing file\n"));
    QCOMPARE(readTestFile(target), QByteArray("kept"));
    // The link must still be a link; replacing it with a regular file would also have left the
    // target unchanged.
    QVERIFY(QFileInfo(link).isSymLink());
}

// LibreOffice's shared string table holds this text over three records.
void SheetWorkbookTest::textOverThreeRecordsOfAnotherProgram()
{
    CSheetTable table(QStringLiteral(KALVO_TEST_DATA "/long_text.xls"), QStringLiteral("Long"), false);
    QCOMPARE(table.GetLastError(), QString());
    // 9000 UTF-16 characters take 18000 bytes, more than two records of 8224. The row after it
    // shows that the reader finds the next text at the right place.
    QCOMPARE(allRows(table), (Rows{{QString(9000, QChar(0x9632))}, {QStringLiteral("after")}}));
}

void SheetWorkbookTest::convertTextFileToWorkbook_data()
{
    QTest::addColumn<QByteArray>("textFile");
    QTest::addColumn<Rows>("sheetRows");
    QTest::addColumn<QString>("message");

    QTest::newRow("field names head the sheet")
        << QByteArray("\"名称\",\"数量\"\r\n\"一号防区\",\"1\"\r\n\"二号\",\"\"\r\n")
        << Rows{list({"名称", "数量"}), list({"一号防区", "1"}), list({"二号", " "})} << QString();
    // The name a occurs twice, so the first row cannot serve as field names. The sheet gets 1, 2,
    // 3 as its header, and all rows of the file follow as data. The conversion succeeds but leaves
    // the reason in the last error.
    QTest::newRow("repeated field names: numbered header, rows moved down")
        << QByteArray("\"a\",\"b\",\"a\"\r\n\"1\",\"2\",\"3\"\r\n")
        << Rows{list({"1", "2", "3"}), list({"a", "b", "a"}), list({"1", "2", "3"})}
        << QStringLiteral("Duplicate header row field:a\n");
}

void SheetWorkbookTest::convertTextFileToWorkbook()
{
    QFETCH(QByteArray, textFile);
    QFETCH(Rows, sheetRows);
    QFETCH(QString, message);
    writeTestFile(path(QStringLiteral("table.txt")), textFile);
    // For a text file this argument is the separator; the sheet name is given to Convert, because
    // the target is a workbook.
    CSheetTable table(path(QStringLiteral("table.txt")), QStringLiteral(","), false);
    QVERIFY2(table.Convert(text("转换")), qPrintable(table.GetLastError()));
    // Checked even though Convert returned true: the message tells the caller that the header was
    // replaced.
    QCOMPARE(table.GetLastError(), message);
    CSheetTable converted(path(QStringLiteral("table.xls")), text("转换"), false);
    QCOMPARE(allRows(converted), sheetRows);
}

void SheetWorkbookTest::convertWorkbookToTextFile()
{
    CSheetTable table(copyOfFixture(), QStringLiteral("Sheet2"), false);
    QStringList fields;
    // Reading row 2 moves the current row to 3. Convert goes through all rows and must leave that
    // position as it was.
    QVERIFY(table.ReadRow(fields, 2));
    QVERIFY(table.Convert(QStringLiteral(";")));
    QCOMPARE(table.GetCurrentRow(), 3);
    // The copy takes the workbook's base name with .csv. Every field is quoted, numbers too, and
    // rows end in CRLF.
    QCOMPARE(readTestFile(path(QStringLiteral("fixture.csv"))),
             text("\"编号\";\"Value\"\r\n\"3072\";\"-12345678.25\"\r\n").toUtf8());
}

void SheetWorkbookTest::convertIntoATableFails()
{
    // One header row is enough to count as a table, so the conversion has to stop and leave the
    // file as it is.
    writeTestFile(path(QStringLiteral("fixture.csv")), "\"x\"\r\n");
    CSheetTable table(copyOfFixture(), QStringLiteral("Sheet2"), false);
    QVERIFY(!table.Convert(QStringLiteral(",")));
    // The only sign of this refusal is the return value; no message is set.
    QCOMPARE(table.GetLastError(), QString());
    QCOMPARE(readTestFile(path(QStringLiteral("fixture.csv"))), QByteArray("\"x\"\r\n"));
}

QTEST_GUILESS_MAIN(SheetWorkbookTest)
#include "sheet_workbook_test.moc"
