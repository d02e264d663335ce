/*
 * Drives CSheetTable against real delimited files and checks both the bytes on disk and the rows,
 * counts and messages the table reports. A test usually writes a start file, builds a table on it,
 * calls one operation and reads the file back. The start file has to be there first, because the
 * constructor loads it. Rows and columns count from 1, row 1 doubles as the field names, and row 0
 * means "append" when adding and "the current row" when reading. Outside a transaction a change
 * reaches the file before the call returns; inside one it waits for Commit.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Rows = QList<QStringList>;
using TableOperation = std::function<bool(CSheetTable &)>;
// Lets QVariant hold the function type, which a test data column needs.
Q_DECLARE_METATYPE(TableOperation)

namespace {

// Has the exact form the table writes, quoted cells and CR LF, so rows left alone can be compared
// byte for byte after a rewrite.
const QByteArray kThreeRows = "\"h1\",\"h2\"\r\n\"1\",\"2\"\r\n\"3\",\"4\"\r\n";

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList values;
    for (const char *text : texts)
        values.append(QString::fromUtf8(text));
    return values;
}

// Reads by explicit row number, which also moves the table's current row, so a test that checks
// the current row has to do so before calling this. A row that fails to read is left out and shows
// up as a difference in the comparison.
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

} // namespace

// The sheet table over delimited text files, each test in a fresh folder.
class SheetTextTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rowTextsOfAddedRows_data();
    void rowTextsOfAddedRows();
    void readsFiles_data();
    void readsFiles();
    void unescapedValues_data();
    void unescapedValues();
    void readingRowZeroWalksDownAndStopsSilently();
    void addRowPlacement_data();
    void addRowPlacement();
    void addCell_data();
    void addCell();
    void columnNamesAndLetters_data();
    void columnNamesAndLetters();
    void readColumnAndCellKeepTheCurrentRow();
    void failures_data();
    void failures();
    void addHeaders_data();
    void addHeaders();
    void changesAreWrittenOutsideTransactionsOnly();
    void rollBackAndDestructionDropUncommittedChanges();
    void backupKeepsWhatWasFound();
    void failedBackupClearsTheBackupStatus();
    void changeThatCannotBeWrittenFails();
    void missingFileIsCreatedByTheFirstChange();
    void deleteSheetEmptiesTheFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString tablePath() const { return path(QStringLiteral("table.csv")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SheetTextTest::init()
{
    // Qt Test calls init() before each test function and again before each data row, so no case
    // sees another's files. Assigning the new folder destroys the previous QTemporaryDir, which
    // removes its folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SheetTextTest::rowTextsOfAddedRows_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("quoted cells joined by the separator")
        << QStringLiteral(",") << Rows{list({"a", "b", "c"})} << QByteArray("\"a\",\"b\",\"c\"\r\n");
    QTest::newRow("empty cells are two quotes")
        << QStringLiteral(",") << Rows{list({"a", "", "c"}), list({""})}
        << QByteArray("\"a\",\"\",\"c\"\r\n\"\"\r\n");
    QTest::newRow("any separator, UTF-8 text")
        << QStringLiteral("\t") << Rows{list({"名称", "数量"}), list({"一号防区", "1"})}
        << QString::fromUtf8("\"名称\"\t\"数量\"\r\n\"一号防区\"\t\"1\"\r\n").toUtf8();
    // Inner quotes are neither doubled nor escaped: say "hi" is written as "say "hi"", with two
    // quotes at its end.
    QTest::newRow("quotes in values stay as they are")
        << QStringLiteral(";") << Rows{list({"say \"hi\"", "x"})} << QByteArray("\"say \"hi\"\";\"x\"\r\n");
}

void SheetTextTest::rowTextsOfAddedRows()
{
    QFETCH(QString, separator);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, file);
    CSheetTable table(tablePath(), separator, false);
    for (const QStringList &row : rows)
        QVERIFY(table.AddRow(row, 0, false));
    // The table is still alive here, so the bytes come from the AddRow calls and not from its
    // destructor.
    QCOMPARE(readTestFile(tablePath()), file);
}

void SheetTextTest::readsFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("columns");

    QTest::newRow("CR LF") << QByteArray("\"a\",\"b\"\r\n\"1\",\"2\"\r\n") << Rows{list({"a", "b"}), list({"1", "2"})} << 2;
    QTest::newRow("LF") << QByteArray("\"a\",\"b\"\n\"1\",\"2\"\n") << Rows{list({"a", "b"}), list({"1", "2"})} << 2;
    QTest::newRow("last line without end") << QByteArray("\"a\"\n\"b\"") << Rows{list({"a"}), list({"b"})} << 1;
    // The column count is the length of the longest row, here 3, while the second row still reads
    // back as two fields without padding.
    QTest::newRow("unquoted fields") << QByteArray("a,b,c\n1,2\n") << Rows{list({"a", "b", "c"}), list({"1", "2"})} << 3;
    QTest::newRow("no separator: one field per row")
        << QByteArray("alpha\nbeta gamma\n") << Rows{list({"alpha"}), list({"beta gamma"})} << 1;
    QTest::newRow("longest row last gives the columns")
        << QByteArray("\"a\"\r\n\"b\",\"c\",\"d\"\r\n") << Rows{list({"a"}), list({"b", "c", "d"})} << 3;
    QTest::newRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBF\"a\",\"b\"\r\n") << Rows{list({"a", "b"})} << 2;
    // The bytes carry no mark naming their encoding, yet they have to read back as the same
    // characters as UTF-8 text would.
    QTest::newRow("GBK file") << QByteArray(QStringEncoder("GBK").encode(QString::fromUtf8("\"名称\",\"防区\"\r\n")))
                              << Rows{list({"名称", "防区"})} << 2;
    QTest::newRow("empty file") << QByteArray() << Rows{} << 0;
}

void SheetTextTest::readsFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(Rows, rows);
    QFETCH(int, columns);
    writeTestFile(tablePath(), file);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QCOMPARE(table.GetTotalRows(), rows.size());
    QCOMPARE(table.GetTotalColumns(), columns);
    // Checked before allRows(), which moves the current row. A fresh table stands on row 1 even
    // when the file has no rows.
    QCOMPARE(table.GetCurrentRow(), 1);
    QCOMPARE(allRows(table), rows);
    QStringList names;
    table.GetFieldNames(names);
    // For the empty file value(0) gives an empty list, so the field names have to be empty too.
    QCOMPARE(names, rows.value(0));
    QCOMPARE(table.GetLastError(), QString());
}

// Values are not escaped in row texts: what a value holding the separator or quotes reads back as.
void SheetTextTest::unescapedValues_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("read");

    // The row text is "a,b","c". It splits at quote-separator-quote, so the bare comma inside the
    // first value stays.
    QTest::newRow("separator in a value of a row of two cells survives")
        << list({"a,b", "c"}) << list({"a,b", "c"});
    QTest::newRow("quotes at the ends of values survive")
        << list({"\"x\"", "y\""}) << list({"\"x\"", "y\""});
    // The row text "a,b" contains no quote-separator-quote, so it splits at the bare comma and
    // each half keeps its outer quote.
    QTest::newRow("separator in a row of one cell splits it") << list({"a,b"}) << list({"\"a", "b\""});
    QTest::newRow("quote-separator-quote in a value splits it")
        << list({"a\",\"b", "c"}) << list({"a", "b", "c"});
    // The row text is "a",","b". The first quote-separator-quote comes right after a, which leaves
    // ,"b" for the second field; its closing quote is then dropped.
    QTest::newRow("quote and separator ending a value move into the next")
        << list({"a\",", "b"}) << list({"a", ",\"b"});
}

void SheetTextTest::unescapedValues()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, read);
    // The writing table is a temporary that is gone after this statement. The second table loads
    // the file anew, so the fields checked come from disk and not from memory.
    QVERIFY(CSheetTable(tablePath(), QStringLiteral(","), false).AddRow(written, 0, false));
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QStringList fields;
    QVERIFY(table.ReadRow(fields, 1));
    QCOMPARE(fields, read);
}

// Reading row 0 returns the current row and moves one down. Running off the end is the normal end
// of such a loop, so it returns false without setting an error, unlike an explicit row number
// beyond the end.
void SheetTextTest::readingRowZeroWalksDownAndStopsSilently()
{
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QStringList fields;
    for (const QStringList &expected : {list({"h1", "h2"}), list({"1", "2"}), list({"3", "4"})}) {
        QVERIFY(table.ReadRow(fields, 0));
        QCOMPARE(fields, expected);
    }
    // Three rows were read, so the current row is 4, one past the last.
    QCOMPARE(table.GetCurrentRow(), 4);
    QVERIFY(!table.ReadRow(fields, 0));
    QCOMPARE(table.GetLastError(), QString());
    // An explicit read moves the position as well: after row 2 the current row is 3, which the
    // next read of row 0 returns. This also shows that a table that ran off the end can be read
    // again.
    QVERIFY(table.ReadRow(fields, 2));
    QVERIFY(table.ReadRow(fields, 0));
    QCOMPARE(fields, list({"3", "4"}));
}

// Appending with 0, replacing and inserting leave the current row at 1, while a row number past
// the end becomes the current row. The replace flag makes no difference there, as nothing stands
// at that row.
void SheetTextTest::addRowPlacement_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("currentRow");

    const QByteArray header = "\"h1\",\"h2\"\r\n";
    const QByteArray xy = "\"x\",\"y\"\r\n";
    const QByteArray rest = "\"1\",\"2\"\r\n\"3\",\"4\"\r\n";
    QTest::newRow("0 appends") << 0 << false << kThreeRows + xy << 1;
    QTest::newRow("replace row 2") << 2 << true << header + xy + "\"3\",\"4\"\r\n" << 1;
    QTest::newRow("insert before row 2") << 2 << false << header + xy + rest << 1;
    QTest::newRow("row just past the end") << 4 << false << kThreeRows + xy << 4;
    // With three rows, row 5 leaves a gap at row 4. It is filled with empty cells to the table's
    // width of two, so later row numbers match the lines of the file.
    QTest::newRow("two beyond the end adds one empty row")
        << 5 << true << kThreeRows + "\"\",\"\"\r\n" + xy << 5;
    QTest::newRow("replace row 1, the field names") << 1 << true << xy + rest << 1;
}

void SheetTextTest::addRowPlacement()
{
    QFETCH(int, row);
    QFETCH(bool, replace);
    QFETCH(QByteArray, file);
    QFETCH(int, currentRow);
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QVERIFY(table.AddRow(list({"x", "y"}), row, replace));
    QCOMPARE(readTestFile(tablePath()), file);
    // Each row in these files ends in one line feed, so counting them gives the expected number of
    // rows.
    QCOMPARE(table.GetTotalRows(), file.count('\n'));
    QCOMPARE(table.GetCurrentRow(), currentRow);
    QStringList names;
    table.GetFieldNames(names);
    QCOMPARE(names, row == 1 ? list({"x", "y"}) : list({"h1", "h2"}));
}

void SheetTextTest::addCell_data()
{
    QTest::addColumn<TableOperation>("operation");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("fieldNames");

    const QByteArray header = "\"h1\",\"h2\"\r\n";
    const QStringList names = list({"h1", "h2"});
    // The lambdas capture v by value because they run in addCell(), after this function has
    // returned.
    const QString v = QStringLiteral("v");
    QTest::newRow("by field name")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, QStringLiteral("h2"), 2, false); })
        << header + "\"1\",\"v\"\r\n\"3\",\"4\"\r\n" << names;
    // The last argument allows column letters: lower-case b is column 2. With false, as in the
    // case above, the text is looked up as a field name.
    QTest::newRow("by column letters")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, QStringLiteral("b"), 3, true); })
        << header + "\"1\",\"2\"\r\n\"3\",\"v\"\r\n" << names;
    // Row 2 has two cells, so writing the fourth adds an empty third. Only that row grows; row 3
    // keeps its two cells.
    QTest::newRow("by number, the row growing")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, qint16(4), 2); })
        << header + "\"1\",\"2\",\"\",\"v\"\r\n\"3\",\"4\"\r\n" << names;
    // Row 4 is filled in empty first, then row 5 is created at the table's width, so the cell
    // after v is written as an empty one.
    QTest::newRow("beyond the last row")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, qint16(1), 5); })
        << kThreeRows + "\"\",\"\"\r\n\"v\",\"\"\r\n" << names;
    QTest::newRow("row 0 appends")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, qint16(2), 0); })
        << kThreeRows + "\"\",\"v\"\r\n" << names;
    // Row 1 holds the field names, so a cell behind its last one also adds a field name. The data
    // rows are not padded to match.
    QTest::newRow("behind the last field of row 1 adds a field")
        << TableOperation([v](CSheetTable &t) { return t.AddCell(v, qint16(3), 1); })
        << QByteArray("\"h1\",\"h2\",\"v\"\r\n\"1\",\"2\"\r\n\"3\",\"4\"\r\n") << list({"h1", "h2", "v"});
}

void SheetTextTest::addCell()
{
    QFETCH(TableOperation, operation);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, fieldNames);
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QVERIFY2(operation(table), qPrintable(table.GetLastError()));
    QCOMPARE(readTestFile(tablePath()), file);
    QStringList names;
    table.GetFieldNames(names);
    QCOMPARE(names, fieldNames);
}

// Letters count in base 26 with A as 1: IV is 9 * 26 + 22 = 256. The number 0 stands for a column
// that has to be refused.
void SheetTextTest::columnNamesAndLetters_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("lettersAllowed");
    QTest::addColumn<int>("number");

    QTest::newRow("A") << QStringLiteral("A") << true << 1;
    QTest::newRow("Z") << QStringLiteral("Z") << true << 26;
    QTest::newRow("AA") << QStringLiteral("AA") << true << 27;
    QTest::newRow("IV") << QStringLiteral("IV") << true << 256;
    QTest::newRow("letters in lower case") << QStringLiteral("iv") << true << 256;
    // Read as letters, ID is column 238, although column 2 bears that name. The header cell there
    // is "f238", so the value read tells which meaning was used.
    QTest::newRow("two letters win over a field name") << QStringLiteral("ID") << true << 9 * 26 + 4;
    QTest::newRow("field name") << QStringLiteral("ID") << false << 2;
    QTest::newRow("long name, letters not allowed") << QStringLiteral("LongName") << false << 3;
    // Allowing letters upper-cases the text before the names are compared. LONGNAME matches no
    // field, whereas "upper" finds UPPER in the next case.
    QTest::newRow("long name, upper-cased when letters are allowed")
        << QStringLiteral("LongName") << true << 0;
    QTest::newRow("upper-cased name") << QStringLiteral("upper") << true << 4;
    QTest::newRow("a digit is no column") << QStringLiteral("1") << true << 0;
    QTest::newRow("unknown name") << QStringLiteral("Missing") << false << 0;
}

// Row 1 has 300 fields "f1" ... "f300" except ID, LongName and UPPER in columns 2 to 4.
void SheetTextTest::columnNamesAndLetters()
{
    QFETCH(QString, column);
    QFETCH(bool, lettersAllowed);
    QFETCH(int, number);
    // The header has to be at least 256 fields wide for column IV to exist. The list index is one
    // less than the column number.
    QStringList header;
    for (int i = 1; i <= 300; ++i)
        header.append(QStringLiteral("f%1").arg(i));
    header[1] = QStringLiteral("ID");
    header[2] = QStringLiteral("LongName");
    header[3] = QStringLiteral("UPPER");
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QVERIFY(table.AddRow(header, 1, true));
    QString value;
    // Row 1 can be read like a data row, so the value is the name of the column that was picked.
    const bool found = table.ReadCell(value, column, 1, lettersAllowed);
    QCOMPARE(found, number != 0);
    if (found)
        QCOMPARE(value, header.at(number - 1));
    else
        QCOMPARE(table.GetLastError(), QStringLiteral("Invalid field name or column alphabet\n"));
}

// Row 2 has one cell only. ReadColumn fills such a gap with an empty text to keep one value per
// row, whereas ReadCell returns false for it, clears the value and sets no error.
void SheetTextTest::readColumnAndCellKeepTheCurrentRow()
{
    writeTestFile(tablePath(), "\"h1\",\"h2\"\r\n\"1\"\r\n\"3\",\"4\"\r\n");
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QStringList fields;
    QVERIFY(table.ReadRow(fields, 2));
    QStringList column;
    QVERIFY(table.ReadColumn(column, QStringLiteral("h2"), false));
    QCOMPARE(column, list({"h2", "", "4"}));
    QString value;
    // The current row is 3 after the read of row 2. Row 0 reads that row, but unlike ReadRow it
    // does not move on.
    QVERIFY(table.ReadCell(value, qint16(1), 0));
    QCOMPARE(value, QStringLiteral("3"));
    QCOMPARE(table.GetCurrentRow(), 3);
    value = QStringLiteral("old");
    QVERIFY(!table.ReadCell(value, qint16(2), 2));
    QCOMPARE(value, QString());
    QCOMPARE(table.GetLastError(), QString());
    QCOMPARE(table.GetCurrentRow(), 3);
}

void SheetTextTest::failures_data()
{
    QTest::addColumn<TableOperation>("operation");
    QTest::addColumn<QString>("message");

    // Copied into the lambdas as scratch space for results. The lambdas are mutable because the
    // table writes into those copies.
    QString value;
    QStringList values;
    const QString zero = QStringLiteral("Column cannot be zero\n");
    QTest::newRow("AddCell column 0")
        << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("v"), qint16(0), 2); }) << zero;
    QTest::newRow("ReadColumn column 0")
        << TableOperation([values](CSheetTable &t) mutable { return t.ReadColumn(values, qint16(0)); }) << zero;
    QTest::newRow("ReadCell column 0")
        << TableOperation([value](CSheetTable &t) mutable { return t.ReadCell(value, qint16(0), 1); }) << zero;
    QTest::newRow("negative column")
        << TableOperation([](CSheetTable &t) { return t.AddCell(QStringLiteral("v"), qint16(-3), 2); })
        << QStringLiteral("Column cannot be negative\n");
    QTest::newRow("negative row")
        << TableOperation([values](CSheetTable &t) mutable { return t.ReadRow(values, -1); })
        << QStringLiteral("Row cannot be negative\n");
    QTest::newRow("AddRow at a negative row")
        << TableOperation([](CSheetTable &t) { return t.AddRow(list({"x"}), -2, false); })
        << QStringLiteral("Row cannot be negative\n");
    QTest::newRow("ReadRow beyond the last row")
        << TableOperation([values](CSheetTable &t) mutable { return t.ReadRow(values, 4); })
        << QStringLiteral("Desired row is greater than total number of rows in spreadsheet\n");
    // ReadCell gives its own message for a row that does not exist, not the longer one of ReadRow.
    QTest::newRow("ReadCell beyond the last row")
        << TableOperation([value](CSheetTable &t) mutable { return t.ReadCell(value, qint16(1), 9); })
        << QStringLiteral("Error reading row\n");
    QTest::newRow("unknown column name")
        << TableOperation([values](CSheetTable &t) mutable { return t.ReadColumn(values, QStringLiteral("h3"), false); })
        << QStringLiteral("Invalid field name or column alphabet\n");
    QTest::newRow("ReplaceRows")
        << TableOperation([](CSheetTable &t) { return t.ReplaceRows(list({"x"}), list({"1"})); })
        << QStringLiteral("Function not available for text delimited file\n");
}

void SheetTextTest::failures()
{
    QFETCH(TableOperation, operation);
    QFETCH(QString, message);
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QVERIFY(!operation(table));
    QCOMPARE(table.GetLastError(), message);
    // A refused operation must not have rewritten or extended the file.
    QCOMPARE(readTestFile(tablePath()), kThreeRows);
}

void SheetTextTest::addHeaders_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("newFirstRow");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("columns");

    // The file exists but is empty. With no row to extend, the names become row 1 even though no
    // new first row was asked for.
    QTest::newRow("no table: the names become row 1")
        << QByteArray() << false << QByteArray("\"n1\",\"n2\"\r\n") << 2;
    QTest::newRow("new first row in front of the old header")
        << kThreeRows << true << "\"n1\",\"n2\"\r\n" + kThreeRows << 2;
    // Only row 1 gets longer. The column count still rises from 2 to 4, since the longest row
    // decides it.
    QTest::newRow("names appended to row 1 as columns")
        << kThreeRows << false << QByteArray("\"h1\",\"h2\",\"n1\",\"n2\"\r\n\"1\",\"2\"\r\n\"3\",\"4\"\r\n") << 4;
}

void SheetTextTest::addHeaders()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, newFirstRow);
    QFETCH(QByteArray, after);
    QFETCH(int, columns);
    writeTestFile(tablePath(), before);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    QVERIFY(table.AddHeaders(list({"n1", "n2"}), newFirstRow));
    QCOMPARE(readTestFile(tablePath()), after);
    QCOMPARE(table.GetTotalColumns(), columns);
    QStringList names;
    table.GetFieldNames(names);
    // Looking at the last two names fits all cases: they are the whole list when the names form
    // row 1, and its end when they were appended.
    QCOMPARE(names.mid(names.size() - 2), list({"n1", "n2"}));
}

void SheetTextTest::changesAreWrittenOutsideTransactionsOnly()
{
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    table.BeginTransaction();
    QVERIFY(table.GetTransactionStatus());
    QVERIFY(table.AddRow(list({"5", "6"}), 0, false));
    // The row added just before is number 4, so row 5 is one past the end and is created two cells
    // wide. This works only if the uncommitted row already counts in memory.
    QVERIFY(table.AddCell(QStringLiteral("7"), qint16(1), 5));
    QCOMPARE(readTestFile(tablePath()), kThreeRows);
    QVERIFY(table.Commit());
    QVERIFY(!table.GetTransactionStatus());
    QCOMPARE(readTestFile(tablePath()), kThreeRows + "\"5\",\"6\"\r\n\"7\",\"\"\r\n");
    // Commit ended the transaction, so this change is written at once. The one-cell row replaces a
    // two-cell row without being padded.
    QVERIFY(table.AddRow(list({"8"}), 2, true));
    QCOMPARE(readTestFile(tablePath()), "\"h1\",\"h2\"\r\n\"8\"\r\n\"3\",\"4\"\r\n\"5\",\"6\"\r\n\"7\",\"\"\r\n");
}

void SheetTextTest::rollBackAndDestructionDropUncommittedChanges()
{
    writeTestFile(tablePath(), kThreeRows);
    {
        CSheetTable table(tablePath(), QStringLiteral(","), false);
        table.BeginTransaction();
        // Raises the column count to 5 in memory, so RollBack has to restore the count as well as
        // the rows.
        QVERIFY(table.AddHeaders(list({"h3", "h4", "h5"}), false));
        QVERIFY(table.AddRow(list({"x"}), 0, false));
        QVERIFY(table.RollBack());
        QVERIFY(!table.GetTransactionStatus());
        QCOMPARE(table.GetTotalRows(), 3);
        QCOMPARE(table.GetTotalColumns(), 2);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(allRows(table), (Rows{list({"h1", "h2"}), list({"1", "2"}), list({"3", "4"})}));
        table.BeginTransaction();
        // Left uncommitted on purpose: the block ends here, and the destructor must not write the
        // row.
        QVERIFY(table.AddRow(list({"lost"}), 0, false));
    }
    QCOMPARE(readTestFile(tablePath()), kThreeRows);
}

void SheetTextTest::backupKeepsWhatWasFound()
{
    const QByteArray found = "a,b\n1,2\n";
    writeTestFile(tablePath(), found);
    CSheetTable table(tablePath(), QStringLiteral(","), true);
    QVERIFY(table.GetBackupStatus());
    const QString backup = tablePath() + QStringLiteral(".bak");
    // The backup is written from the rows that were read and is not a byte copy: LF becomes CR LF,
    // while unquoted fields stay unquoted.
    QCOMPARE(readTestFile(backup), QByteArray("a,b\r\n1,2\r\n"));
    QVERIFY(table.AddRow(list({"3", "4"}), 0, false));
    // Adding a row rewrote the table file, but the backup still holds the state found at
    // construction.
    QCOMPARE(readTestFile(backup), QByteArray("a,b\r\n1,2\r\n"));

    CSheetTable withoutBackup(path(QStringLiteral("other.csv")), QStringLiteral(","), false);
    QVERIFY(!withoutBackup.GetBackupStatus());
    // With no file to load there is nothing to keep, so no backup file appears even though one was
    // asked for.
    CSheetTable nothingFound(path(QStringLiteral("missing.csv")), QStringLiteral(","), true);
    QVERIFY(!QFile::exists(path(QStringLiteral("missing.csv.bak"))));
}

void SheetTextTest::failedBackupClearsTheBackupStatus()
{
    writeTestFile(tablePath(), kThreeRows);
    // A folder at the backup's path makes writing the backup fail. The table is loaded all the
    // same; the cleared status and the error tell the caller that no backup exists.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("table.csv.bak")));
    CSheetTable table(tablePath(), QStringLiteral(","), true);
    QVERIFY(!table.GetBackupStatus());
    QCOMPARE(table.GetLastError(), QStringLiteral("Error writing file\n"));
    QCOMPARE(table.GetTotalRows(), 3);
}

// A change outside a transaction that cannot be written reports the failure and stays in memory.
void SheetTextTest::changeThatCannotBeWrittenFails()
{
    // The folder does not exist, so opening fails in the constructor and every later write fails
    // too. The table can still be used in memory.
    CSheetTable table(path(QStringLiteral("no-such-folder/table.csv")), QStringLiteral(","), false);
    QCOMPARE(table.GetLastError(), QStringLiteral("Error in opening file\n"));
    QCOMPARE(table.GetTotalRows(), 0);
    QVERIFY(!table.AddRow(list({"a"}), 0, false));
    QCOMPARE(table.GetLastError(), QStringLiteral("Error writing file\n"));
    // The failed call is not undone: the row stays, so calling AddRow again would add a second
    // one.
    QCOMPARE(table.GetTotalRows(), 1);
    QVERIFY(!table.DeleteSheet());
}

void SheetTextTest::missingFileIsCreatedByTheFirstChange()
{
    CSheetTable table(tablePath(), QStringLiteral(";"), false);
    QCOMPARE(table.GetTotalColumns(), 0);
    // Building a table on a missing path does not create the file.
    QVERIFY(!QFile::exists(tablePath()));
    QVERIFY(table.AddHeaders(list({"a", "b"}), false));
    QCOMPARE(readTestFile(tablePath()), QByteArray("\"a\";\"b\"\r\n"));
}

void SheetTextTest::deleteSheetEmptiesTheFile()
{
    writeTestFile(tablePath(), kThreeRows);
    CSheetTable table(tablePath(), QStringLiteral(","), false);
    table.BeginTransaction();
    // The name passed matches nothing in the file, and the rows go anyway. Memory is emptied at
    // once, the file only on Commit.
    QVERIFY(table.DeleteSheet(QStringLiteral("any name")));
    QCOMPARE(table.GetTotalRows(), 0);
    QCOMPARE(table.GetTotalColumns(), 0);
    QCOMPARE(readTestFile(tablePath()), kThreeRows);
    QVERIFY(table.Commit());
    // Deleting the sheet leaves an empty file rather than removing it, and the same table object
    // can go on to write new headers into it.
    QVERIFY(QFile::exists(tablePath()));
    QCOMPARE(readTestFile(tablePath()), QByteArray());
    QVERIFY(table.AddHeaders(list({"new"}), false));
    QCOMPARE(readTestFile(tablePath()), QByteArray("\"new\"\r\n"));
}

// The tests use no GUI classes, so the application object made here needs no display.
QTEST_GUILESS_MAIN(SheetTextTest)
#include "sheet_text_test.moc"
