/*
 * Runs the workbook reader on .xls files from several writer programs and on streams assembled
 * record by record, and compares the outcome with xlrd, with listed values or with exact error
 * messages. Both xlrd's cells and the reader's cells are reduced to strings of the form
 * "kind:value", so one string comparison covers kind and value together. Hand-built streams come
 * from BiffBook and BiffSheet, are wrapped in a compound file by fileOf and then go to
 * readWorkbookBytes; fixture files go through readWorkbookFile by way of readBook. Table-driven
 * tests take their rows from the function of the same name ending in _data.
 */
#include "biff_test_stream.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include "test_files.h"
#include "xlrd_dump.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include <sys/stat.h>

using kalvo::WorkbookCell;
using Kind = WorkbookCell::Kind;

namespace {

// KALVO_TEST_DATA has to be a string literal supplied by the build, because it is joined to "/" at
// compile time.
QString data(const char *name)
{
    return QStringLiteral(KALVO_TEST_DATA "/") + QString::fromUtf8(name);
}

// Takes the source literal as UTF-8, which the Chinese texts below depend on.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The notes of the cell fixtures, made as make_cell_sources.py makes them.
QString note(int length, const QString &word)
{
    // The running number makes each repetition different, so a piece lost or read twice where
    // records join shows up in the comparison. With the word "ab" and length 7 the loop builds
    // "ab0；ab1；" and the cut leaves "ab0；ab1".
    QString note;
    for (int i = 0; note.size() < length; ++i)
        note += word + QString::number(i) + QChar(0xFF1B);
    return note.left(length);
}

// Rows may be shorter than the widest one, so the column is checked against its own row. The
// pointer leads into the sheet's lists and is good as long as the sheet lives unchanged; null
// stands for a cell that was not stored.
const WorkbookCell *cellAt(const kalvo::Worksheet &sheet, int row, int column)
{
    if (row >= sheet.rows.size() || column >= sheet.rows.at(row).size())
        return nullptr;
    return &sheet.rows.at(row).at(column);
}

// xlrd's view of a cell in our terms: its kind and value as text.
QString xlrdCell(const QJsonArray &cell)
{
    // A dumped cell is a pair of type name and value. A formatted cell without a value ("blank")
    // counts as empty, since the reader stores nothing for it.
    const QString type = cell.at(0).toString();
    if (type == QLatin1String("empty") || type == QLatin1String("blank"))
        return QStringLiteral("empty");
    if (type == QLatin1String("text"))
        return QStringLiteral("text:") + cell.at(1).toString();
    // Dates are compared as plain numbers because the reader's cells have no kind for them. The
    // shortest form that reads back to the same double makes equal values give equal strings
    // without rounding a difference away.
    if (type == QLatin1String("number") || type == QLatin1String("date"))
        return QStringLiteral("number:") + QString::number(cell.at(1).toDouble(), 'g', QLocale::FloatingPointShortest);
    // Booleans and errors arrive here, so the dump's type names must match the "bool:" and
    // "error:" prefixes of ourCell.
    return type + QLatin1Char(':') + QString::number(cell.at(1).toInt());
}

// Writes one of the reader's cells in the same notation as xlrdCell. A missing cell and a stored
// empty one both become "empty", while a text of length zero becomes "text:" and stays distinct.
QString ourCell(const WorkbookCell *cell)
{
    if (!cell || cell->kind == Kind::Empty)
        return QStringLiteral("empty");
    switch (cell->kind) {
    case Kind::Text:
        return QStringLiteral("text:") + cell->text;
    case Kind::Number:
        return QStringLiteral("number:") + QString::number(cell->number, 'g', QLocale::FloatingPointShortest);
    case Kind::Boolean:
        return QStringLiteral("bool:") + QString::number(cell->code);
    default:
        return QStringLiteral("error:") + QString::number(cell->code);
    }
}

// A failed read is only logged here. The calling tests compare the number of sheets before they
// index into the list, and that is where the failure stops them.
kalvo::Workbook readBook(const QString &path)
{
    kalvo::Workbook book;
    QString error;
    if (!kalvo::readWorkbookFile(path, book, error))
        qWarning("%s", qPrintable(error));
    return book;
}

// A compound file around a stream built by the test.
QByteArray fileOf(const QByteArray &stream)
{
    // A failure is logged and whatever bytes there are go back to the caller, whose own check of
    // the reader's result then decides the test.
    QByteArray bytes;
    QString error;
    if (!kalvo::compoundFileBytes(stream, bytes, error))
        qWarning("%s", qPrintable(error));
    return bytes;
}

// The stream padded as Excel wants it, so that it lies in the file's ordinary sectors.
QByteArray paddedFileOf(const QByteArray &stream)
{
    // A compound file keeps streams shorter than 4096 bytes in a separate area of small sectors. A
    // stream of 300 bytes gets 3796 zeros; one of 4096 or more gets none, as the maximum keeps the
    // count from going negative.
    return fileOf(stream + QByteArray(std::max<qsizetype>(0, 4096 - stream.size()), '\0'));
}

// One cell to look up: row and column count from 0, and the string has the form ourCell returns.
struct Expected
{
    int row;
    int column;
    QString cell;
};

} // namespace

// The workbook reader on files of other programs, checked against xlrd, and on damaged files.
class XlsReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration and calls a slot's _data partner first
    // to fill its table. The partner is found by name, so both must be renamed together.
    void readsCellForCellAsXlrd_data();
    void readsCellForCellAsXlrd();
    void cellsOfEveryWriter_data();
    void cellsOfEveryWriter();
    void recordsOfEveryKind();
    void textsSplitAcrossRecords();
    void excel95TextsInTheirCodePage();
    void damagedStreamsAreRefused_data();
    void damagedStreamsAreRefused();
    void damagedCompoundFilesAreRefused_data();
    void damagedCompoundFilesAreRefused();
    void onlyRegularFilesAreRead();
};

// One row per fixture file, named after it, so a failure names the file whose reading differs.
void XlsReaderTest::readsCellForCellAsXlrd_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"cells_libreoffice.xls", "cells_gnumeric.xls", "cells_xlwt.xls", "cells_writeexcel.xls",
                             "biff5_cells_gnumeric.xls", "sheet_fixture.xls", "formula_results.xls", "long_text.xls"})
        QTest::newRow(name) << data(name);
}

// Every cell xlrd sees, of every kind, is the same cell here; rows and columns past the last value
// are empty in both.
void XlsReaderTest::readsCellForCellAsXlrd()
{
    QFETCH(QString, file);
    QByteArray warnings;
    const QJsonArray dump = xlrdDump(file, warnings);
    // A missing interpreter, a timeout or a complaint by xlrd ends the test here, before an
    // incomplete dump could be taken as the expected result.
    QVERIFY2(warnings.isEmpty(), warnings.constData());
    const kalvo::Workbook book = readBook(file);
    // The loop below indexes the reader's sheets by the dump's positions, so the counts have to
    // agree first.
    QCOMPARE(book.sheets.size(), dump.size());
    for (qsizetype s = 0; s < dump.size(); ++s) {
        const kalvo::Worksheet &sheet = book.sheets.at(s);
        QCOMPARE(sheet.name, dump.at(s)[QStringLiteral("name")].toString());
        const QJsonArray rows = dump.at(s)[QStringLiteral("rows")].toArray();
        // Starting at -1 makes a sheet without any value expect 0 rows.
        int lastFilledRow = -1;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows.at(r).toArray();
            for (int c = 0; c < cells.size(); ++c) {
                const QString expected = xlrdCell(cells.at(c).toArray());
                QCOMPARE(ourCell(cellAt(sheet, r, c)), expected);
                if (expected != QLatin1String("empty"))
                    lastFilledRow = r;
            }
        }
        // xlrd may report trailing rows that hold nothing but blanks; the reader must drop them.
        // If the last filled row has index 6, exactly 7 rows are expected, however many more xlrd
        // lists. A text of length zero counts as filled.
        QCOMPARE(sheet.rows.size(), lastFilledRow + 1);
    }
}

void XlsReaderTest::cellsOfEveryWriter_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Expected>>("cells");

    // A date with time is a day number plus a fraction of the day: 13:45:30 is 49530 of 86400
    // seconds, about 0.57326. Formatting the computed double as ourCell does avoids copying its
    // digits by hand.
    const QString dateTime = QStringLiteral("number:")
                             + QString::number(45366 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 'g',
                                               QLocale::FloatingPointShortest);
    // Cells that all four writers stored alike. Places where they differ, chiefly booleans and
    // formula results in row 3, are left to the single table rows. The "text:" at row 2, column 0
    // is a stored text of length zero, which must not turn into an empty cell.
    const QList<Expected> common{{0, 0, text("text:名称")},
                                 {1, 0, text("text:一号防区")},
                                 {1, 1, QStringLiteral("number:12")},
                                 {1, 2, QStringLiteral("number:0.5")},
                                 {1, 3, QStringLiteral("number:-12345678.25")},
                                 {1, 4, QStringLiteral("number:3.14159")},
                                 {2, 0, QStringLiteral("text:")},
                                 {2, 3, QStringLiteral("error:7")},
                                 {2, 4, QStringLiteral("error:42")},
                                 {3, 0, dateTime},
                                 {4, 0, QStringLiteral("number:1")},
                                 {4, 4, QStringLiteral("number:5")}};
    // Kept apart from the common cells because the LibreOffice file has the number 1 at row 2,
    // column 1.
    const QList<Expected> booleans{{2, 1, QStringLiteral("bool:1")}, {2, 2, QStringLiteral("bool:0")}};
    QTest::newRow("LibreOffice: booleans as numbers, no text formula results")
        << data("cells_libreoffice.xls")
        << common
               + QList<Expected>{{2, 1, QStringLiteral("number:1")},
                                 {3, 1, QStringLiteral("number:24")},
                                 {3, 2, QStringLiteral("number:0")},
                                 {3, 3, QStringLiteral("bool:0")},
                                 {3, 4, QStringLiteral("text:")}};
    QTest::newRow("gnumeric: formula results of every kind")
        << data("cells_gnumeric.xls")
        << common + booleans
               + QList<Expected>{{3, 1, QStringLiteral("number:24")},
                                 {3, 2, text("text:一号防区（门口）")},
                                 {3, 3, QStringLiteral("bool:0")},
                                 {3, 4, QStringLiteral("text:")}};
    // Without a stored result the reader gives a text of length zero, not an empty cell.
    QTest::newRow("xlwt: a formula without a computed value")
        << data("cells_xlwt.xls") << common + booleans + QList<Expected>{{3, 1, QStringLiteral("text:")}};
    QTest::newRow("Spreadsheet::WriteExcel: values given with the formulas")
        << data("cells_writeexcel.xls")
        << common + booleans
               + QList<Expected>{{3, 1, QStringLiteral("number:24")}, {3, 2, QStringLiteral("text:door 12")}};
}

// The values each writer stored, including the two long notes that go on over several CONTINUE records.
void XlsReaderTest::cellsOfEveryWriter()
{
    QFETCH(QString, file);
    QFETCH(QList<Expected>, cells);
    const kalvo::Workbook book = readBook(file);
    // Checked before at(0) and at(1), which must not be called with an index past the end.
    QCOMPARE(book.sheets.size(), 2);
    QCOMPARE(book.sheets.at(0).name, text("单元格"));
    for (const Expected &expected : cells)
        QCOMPARE(ourCell(cellAt(book.sheets.at(0), expected.row, expected.column)), expected.cell);
    const kalvo::Worksheet &notes = book.sheets.at(1);
    QCOMPARE(notes.rows.size(), 2);
    // At two bytes a character, 7000 characters take 14000 bytes, more than the 8224 a BIFF8
    // record can carry, so the text has to be put together from several records.
    QCOMPARE(ourCell(cellAt(notes, 0, 0)), QStringLiteral("text:") + note(7000, text("第一条备注")));
    QCOMPARE(ourCell(cellAt(notes, 1, 0)), QStringLiteral("text:") + note(5000, text("second 第二条")));
}

// The kinds of record no fixture program writes: RSTRING, LABEL, BLANK and MULBLANK, RK of each form,
// and the DIMENSIONS of a sheet as large as a sheet can be.
void XlsReaderTest::recordsOfEveryKind()
{
    BiffBook biff;
    biff.sharedStrings({text("表头")});
    BiffSheet &sheet = biff.sheet(QStringLiteral("S"));
    // The upper bounds are one past the last row and column, so 65536 and 256 are the largest
    // values accepted. The check for 6 rows below shows that the claimed size does not decide how
    // many rows are kept.
    sheet.add(kalvo::biff::DIMENSIONS, le32(0) + le32(65536) + le16(0) + le16(256) + le16(0));
    sheet.labelSst(0, 0, 0);
    // The text is followed by a count of one formatting run and the four bytes of that run, which
    // must not end up in the text.
    sheet.add(kalvo::biff::RSTRING, cellHead(0, 1) + unicodeText(text("富文本"), 2) + le16(1) + QByteArray(4, '\0'));
    sheet.add(kalvo::biff::LABEL, cellHead(0, 2) + unicodeText(QStringLiteral("caf\u00e9"), 2));
    // The low two bits of an RK value say how to read the other 30: 0x02 marks a signed integer,
    // 0x01 a value to divide by 100. Here the sign has to survive the shift back, giving -7.
    sheet.add(kalvo::biff::RK, cellHead(1, 0) + le32(quint32(-7) << 2 | 0x02));
    // Both bits are set: the integer 1234 divided by 100 gives 12.34.
    sheet.add(kalvo::biff::RK, cellHead(1, 1) + le32(quint32(1234) << 2 | 0x03));
    // Without 0x02 the upper 30 bits are the top of a double whose remaining bits are zero.
    // 0x3FF80000 begins the double 1.5, and 0x01 divides it by 100 to 0.015.
    sheet.add(kalvo::biff::RK, cellHead(1, 2) + le32(0x3FF80000 | 0x01));
    // Row 2 and first column 0, then one format index per column, then last column 1.
    sheet.add(kalvo::biff::MULBLANK, le16(2) + le16(0) + le16(15) + le16(15) + le16(1));
    sheet.add(kalvo::biff::BLANK, cellHead(3, 255));
    // The first byte is the value and the second tells the meaning: 01 00 is the boolean true, 17
    // 01 below is the error code 0x17, which is 23.
    sheet.add(kalvo::biff::BOOLERR, cellHead(4, 0) + QByteArray::fromHex("0100"));
    sheet.add(kalvo::biff::BOOLERR, cellHead(4, 1) + QByteArray::fromHex("1701"));
    // Each column from 254 to 255 has a format index and an RK value, here the integers 2 and 3;
    // the last column closes the record.
    sheet.add(kalvo::biff::MULRK,
              le16(5) + le16(254) + le16(15) + le32(2 << 2 | 0x02) + le16(15) + le32(3 << 2 | 0x02) + le16(255));
    kalvo::Workbook book;
    QString error;
    QVERIFY2(kalvo::readWorkbookBytes(fileOf(biff.stream()), book, error), qPrintable(error));
    const kalvo::Worksheet &read = book.sheets.first();
    // Row 5 is the last one with a value, so rows 0 to 5 exist and the blank rows 2 and 3 remain
    // between filled ones.
    QCOMPARE(read.rows.size(), 6);
    const QList<Expected> cells{{0, 0, text("text:表头")},
                                {0, 1, text("text:富文本")},
                                {0, 2, QStringLiteral("text:caf\u00e9")},
                                {1, 0, QStringLiteral("number:-7")},
                                {1, 1, QStringLiteral("number:12.34")},
                                {1, 2, QStringLiteral("number:0.015")},
                                {2, 0, QStringLiteral("empty")},
                                {3, 255, QStringLiteral("empty")},
                                {4, 0, QStringLiteral("bool:1")},
                                {4, 1, QStringLiteral("error:23")},
                                {5, 254, QStringLiteral("number:2")},
                                {5, 255, QStringLiteral("number:3")}};
    for (const Expected &expected : cells)
        QCOMPARE(ourCell(cellAt(read, expected.row, expected.column)), expected.cell);
    // Blank records create no cells, so the row is there but has none. The width of 256 comes from
    // the value in column 255 of row 5.
    QCOMPARE(read.rows.at(2).size(), 0);
    QCOMPARE(read.columnCount(), 256);
}

// A text that changes from one byte to two bytes a character at a CONTINUE, formatting runs and
// extended data that go on in the next record, and a formula's text result in a STRING record that
// goes on in a CONTINUE record.
void XlsReaderTest::textsSplitAcrossRecords()
{
    const QString first = QStringLiteral("abc") + text("中文字");
    const QString second = QStringLiteral("next");
    BiffBook biff;
    // The SST starts with its two counts. The first text has 6 characters, and its flags 0x0C
    // announce formatting runs and extended data: 2 runs of 4 bytes and 6 bytes of extension. The
    // record ends after "abc", three characters short.
    QByteArray sst = le32(2) + le32(2) + le16(quint16(first.size())) + QByteArray(1, 0x0C) + le16(2) + le32(6)
                     + QByteArray("abc");
    // Characters that go on in a CONTINUE begin with a new flags byte, here 0x01 for two bytes
    // each. Behind the last three characters come 5 of the 8 bytes of runs.
    QByteArray cont = QByteArray(1, 0x01) + utf16(text("中文字")) + QByteArray(5, '\0');
    // Runs and extension go on without a flags byte: the 3 missing bytes of runs and the 6 of
    // extension come first. Skipping one byte too many or too few here would garble the second
    // text, which follows at once.
    QByteArray cont2 = QByteArray(3 + 6, '\0') + le16(quint16(second.size())) + QByteArray(1, 0) + "next";
    biff.globals().add(kalvo::biff::SST, sst);
    biff.globals().add(kalvo::biff::CONTINUE, cont);
    biff.globals().add(kalvo::biff::CONTINUE, cont2);
    BiffSheet &sheet = biff.sheet(QStringLiteral("S"));
    sheet.labelSst(0, 0, 0);
    sheet.labelSst(0, 1, 1);
    // The length in the STRING record covers all 8000 characters, though it holds just the 5000
    // that fit one byte each. The other 3000 need two bytes, so the CONTINUE switches the width.
    const QString result = QString(5000, QLatin1Char('x')) + QString(3000, QChar(0x9632));
    // The 8 bytes of the result are no number when the last two are FF FF; a first byte of 0 then
    // says that the result is a text in the STRING record that follows.
    sheet.add(kalvo::biff::FORMULA,
              cellHead(1, 0) + QByteArray::fromHex("0000000000 00ffff").replace(' ', "") + QByteArray(6, '\0'));
    sheet.add(kalvo::biff::STRING, le16(quint16(result.size())) + QByteArray(1, 0) + result.left(5000).toLatin1());
    sheet.add(kalvo::biff::CONTINUE, QByteArray(1, 0x01) + utf16(result.mid(5000)));
    kalvo::Workbook book;
    QString error;
    QVERIFY2(kalvo::readWorkbookBytes(fileOf(biff.stream()), book, error), qPrintable(error));
    QCOMPARE(ourCell(cellAt(book.sheets.first(), 0, 0)), QStringLiteral("text:") + first);
    QCOMPARE(ourCell(cellAt(book.sheets.first(), 0, 1)), QStringLiteral("text:") + second);
    QCOMPARE(ourCell(cellAt(book.sheets.first(), 1, 0)), QStringLiteral("text:") + result);
}

// Excel 5.0/95 stores texts in the workbook's code page: here GBK, as Chinese Windows writes them.
void XlsReaderTest::excel95TextsInTheirCodePage()
{
    BiffBook biff(BiffBook::Excel95);
    biff.globals().add(kalvo::biff::CODEPAGE, le16(936));
    // The sheet name is also Chinese, so it has to be decoded with the code page as well as the
    // cell does.
    BiffSheet &sheet = biff.sheet(text("防区"));
    sheet.add(kalvo::biff::LABEL, cellHead(0, 0) + byteText(text("一号防区"), "GBK"));
    sheet.add(kalvo::biff::NUMBER, cellHead(0, 1) + leDouble(2.5));
    kalvo::Workbook book;
    QString error;
    QVERIFY2(kalvo::readWorkbookBytes(fileOf(biff.stream()), book, error), qPrintable(error));
    QCOMPARE(book.sheets.first().name, text("防区"));
    QCOMPARE(ourCell(cellAt(book.sheets.first(), 0, 0)), text("text:一号防区"));
    QCOMPARE(ourCell(cellAt(book.sheets.first(), 0, 1)), QStringLiteral("number:2.5"));
}

void XlsReaderTest::damagedStreamsAreRefused_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("message");

    // Each call builds a new book with two shared texts, so the change made for one case cannot
    // leak into another.
    const auto valid = [] {
        BiffBook biff;
        biff.sharedStrings({QStringLiteral("a"), QStringLiteral("b")});
        return biff;
    };
    const auto oneCell = [valid](const QByteArray &record, quint16 id) {
        BiffBook biff = valid();
        biff.sheet(QStringLiteral("S")).add(id, record);
        return biff.stream();
    };
    // Where the one record of the sheet of oneCell starts.
    const qsizetype cellOffset = [valid] {
        // The books of oneCell differ only in the sheet's one record, so everything before it has
        // the same length and this offset holds for all of them.
        BiffBook biff = valid();
        biff.sheet(QStringLiteral("S")).add(kalvo::biff::BLANK, cellHead(0, 0));
        return biff.recordOffset(0, 0);
    }();
    const QString prefix = QStringLiteral("Damaged workbook: ");
    {
        BiffBook biff = valid();
        biff.sheet(QStringLiteral("S")).labelSst(0, 0, 1);
        const QByteArray stream = biff.stream();
        // A BIFF8 BOF record takes 20 bytes, 4 of header and 16 of data, so the stream now begins
        // with the record after it.
        QTest::newRow("no BOF at the start")
            << stream.mid(20) << prefix + QStringLiteral("the workbook stream does not begin with a BOF record\n");
        QByteArray version = stream;
        // The version is the little-endian word right behind the 4-byte header; 00 04 reads as
        // 0x0400.
        version[4] = 0x00;
        version[5] = 0x04;
        QTest::newRow("BIFF4")
            << version
            << QStringLiteral(
                   "Unsupported workbook: BIFF version 0x0400; Excel 5.0/95 and 97-2003 workbooks are read\n");
        // The stream ends with a LABELSST record of 14 bytes and an EOF of 4, so the record starts
        // 18 before the end. Cutting 6 takes the EOF and 2 bytes of the record; cutting 5 below
        // leaves it one byte short.
        QTest::newRow("stream cut inside the sheet")
            << stream.left(stream.size() - 6)
            << prefix
                   + QStringLiteral("the record at offset %1 runs past the end of the stream\n")
                         .arg(stream.size() - 18);
        QTest::newRow("stream one byte short of a record")
            << stream.left(stream.size() - 5)
            << prefix
                   + QStringLiteral("the record at offset %1 runs past the end of the stream\n")
                         .arg(stream.size() - 18);
        // Cutting just the 4 bytes of the EOF leaves all other records whole, so the missing end
        // itself has to be noticed.
        QTest::newRow("stream cut after a record of the sheet")
            << stream.left(stream.size() - 4) << prefix + QStringLiteral("no EOF record closes sheet \"S\"\n");
    }
    {
        BiffBook biff = valid();
        biff.withoutEof();
        QTest::newRow("globals without EOF")
            << biff.stream() << prefix + QStringLiteral("no EOF record closes the workbook globals\n");
    }
    {
        BiffBook biff;
        biff.globals().add(kalvo::biff::SST,
                           le32(3) + le32(3) + le16(1) + QByteArray(1, 0) + "a" + le16(1) + QByteArray(1, 0) + "b");
        QTest::newRow("SST counts more texts than it holds")
            << biff.stream() << prefix + QStringLiteral("the SST ends inside text 3 of the 3 it counts\n");
    }
    {
        BiffBook biff;
        biff.globals().add(kalvo::biff::SST,
                           le32(1) + le32(1) + le16(1) + QByteArray(1, 0) + "a" + le16(1) + QByteArray(1, 0) + "b");
        QTest::newRow("SST counts fewer texts than it holds")
            << biff.stream() << prefix + QStringLiteral("the SST holds more than the 1 texts it counts\n");
    }
    {
        BiffBook biff;
        // The text claims 500 characters and three follow, with no CONTINUE to supply the rest.
        biff.globals().add(kalvo::biff::SST, le32(1) + le32(1) + le16(500) + QByteArray(1, 0) + "abc");
        QTest::newRow("SST text longer than its records")
            << biff.stream() << prefix + QStringLiteral("the SST ends inside text 1 of the 1 it counts\n");
    }
    {
        BiffBook biff;
        // The flag 0x08 announces 100 runs, which need 400 bytes, but 8 follow the text. Its
        // characters are complete, so the skip over the runs has to be checked too.
        biff.globals().add(kalvo::biff::SST,
                           le32(1) + le32(1) + le16(1) + QByteArray(1, 0x08) + le16(100) + "a" + QByteArray(8, '\0'));
        QTest::newRow("SST formatting runs beyond its records")
            << biff.stream() << prefix + QStringLiteral("the SST ends inside text 1 of the 1 it counts\n");
    }
    {
        BiffBook biff;
        // Two characters of two bytes need 4 bytes; the single one present is half a character.
        biff.globals().add(kalvo::biff::SST, le32(1) + le32(1) + le16(2) + QByteArray(1, 0x01) + "a");
        QTest::newRow("SST character cut in half")
            << biff.stream() << prefix + QStringLiteral("the SST ends inside text 1 of the 1 it counts\n");
    }
    // Indexes count from 0 and messages from 1, so index 2 is reported as text 3 of a table that
    // holds 2.
    QTest::newRow("SST index beyond the table")
        << oneCell(cellHead(0, 0) + le32(2), kalvo::biff::LABELSST)
        << prefix + QStringLiteral("sheet \"S\" refers to text 3 of the SST, which holds 2\n");
    QTest::newRow("huge DIMENSIONS")
        << oneCell(le32(0) + le32(1000000) + le16(0) + le16(1) + le16(0), kalvo::biff::DIMENSIONS)
        << prefix
               + QStringLiteral("sheet \"S\" claims 1000000 rows and 1 columns, beyond 65536 rows and 256 columns\n");
    QTest::newRow("DIMENSIONS of 257 columns")
        << oneCell(le32(0) + le32(65536) + le16(0) + le16(257) + le16(0), kalvo::biff::DIMENSIONS)
        << prefix
               + QStringLiteral("sheet \"S\" claims 65536 rows and 257 columns, beyond 65536 rows and 256 columns\n");
    QTest::newRow("cell in column 257") << oneCell(
        cellHead(0, 256) + leDouble(1),
        kalvo::biff::NUMBER) << prefix + QStringLiteral("sheet \"S\" has a cell in column 257, beyond column 256\n");
    // A blank leaves no cell behind, yet its position is checked like any other. Row 65535 is the
    // last valid one, so the column alone is the reason for refusal.
    QTest::newRow("blank in column 257") << oneCell(
        cellHead(65535, 256),
        kalvo::biff::BLANK) << prefix + QStringLiteral("sheet \"S\" has a cell in column 257, beyond column 256\n");
    // The first value, in column index 255, is still inside the sheet; the second lies one past
    // the limit.
    QTest::newRow("MULRK up to column 257")
        << oneCell(le16(0) + le16(255) + le16(15) + le32(2) + le16(15) + le32(2) + le16(256), kalvo::biff::MULRK)
        << prefix + QStringLiteral("sheet \"S\" has a cell in column 257, beyond column 256\n");
    // Columns 0 to 3 are named, which takes four values, and the record has one.
    QTest::newRow("MULRK naming more columns than it holds")
        << oneCell(le16(0) + le16(0) + le16(15) + le32(2) + le16(3), kalvo::biff::MULRK)
        << prefix
               + QStringLiteral("the MULRK record at offset %1 does not hold the columns it names\n").arg(cellOffset);
    QTest::newRow("NUMBER too short")
        << oneCell(cellHead(0, 0) + le16(0), kalvo::biff::NUMBER)
        << prefix + QStringLiteral("the NUMBER record at offset %1 is too short\n").arg(cellOffset);
    QTest::newRow("LABEL text beyond its record")
        << oneCell(cellHead(0, 0) + le16(9) + QByteArray(1, 0) + "abc", kalvo::biff::LABEL)
        << prefix + QStringLiteral("the text of the LABEL record at offset %1 runs past its record\n").arg(cellOffset);
    {
        BiffBook biff = valid();
        BiffSheet &sheet = biff.sheet(QStringLiteral("S"));
        // The result announces a text, but a NUMBER record follows where the STRING should be. The
        // message counts from 1, so cell (1, 2) becomes row 2, column 3.
        sheet.add(kalvo::biff::FORMULA, cellHead(1, 2) + QByteArray::fromHex("000000000000ffff") + QByteArray(6, '\0'));
        sheet.add(kalvo::biff::NUMBER, cellHead(1, 3) + leDouble(1));
        QTest::newRow("text result of a formula without STRING")
            << biff.stream()
            << prefix
                   + QStringLiteral(
                       "the formula in sheet \"S\", row 2, column 3 has a text result but no STRING record\n");
    }
    {
        BiffBook biff = valid();
        biff.sheet(QStringLiteral("S"));
        biff.sheet(QStringLiteral("T"));
        // Offset 0 does hold a BOF record, that of the globals, so looking for a BOF would not be
        // enough to notice this.
        biff.pointSheetAt(1, 0);
        QTest::newRow("sheet inside the globals")
            << biff.stream() << prefix + QStringLiteral("two parts of the workbook overlap at offset 0\n");
        BiffBook twice = valid();
        twice.sheet(QStringLiteral("S"));
        twice.sheet(QStringLiteral("T"));
        twice.pointSheetAt(1, twice.sheetOffset());
        QTest::newRow("two sheets at one offset")
            << twice.stream()
            << prefix + QStringLiteral("two parts of the workbook overlap at offset %1\n").arg(twice.sheetOffset());
        BiffBook outside = valid();
        outside.sheet(QStringLiteral("S"));
        // 1 << 30 is 1073741824, far beyond this small stream but still positive in a signed
        // 32-bit integer.
        outside.pointSheetAt(0, 1 << 30);
        QTest::newRow("sheet outside the stream")
            << outside.stream()
            << prefix + QStringLiteral("sheet \"S\" starts at offset 1073741824, outside the stream\n");
        BiffBook inside = valid();
        inside.sheet(QStringLiteral("S"));
        // Four bytes further on, the offset points behind the header of the BOF, into its data.
        inside.pointSheetAt(0, inside.sheetOffset() + 4);
        QTest::newRow("sheet offset not at a BOF")
            << inside.stream() << prefix + QStringLiteral("sheet \"S\" does not start with a BOF record\n");
    }
    {
        BiffBook biff = valid();
        biff.globals().add(kalvo::biff::FILEPASS, le16(0));
        QTest::newRow("encrypted") << biff.stream()
                                   << QStringLiteral("Encrypted workbook: the file is protected by a password\n");
    }
    {
        BiffBook biff(BiffBook::Excel95);
        // The book gets no sheet and no cell text, so the code page is refused on its own account.
        biff.globals().add(kalvo::biff::CODEPAGE, le16(12345));
        QTest::newRow("Excel 95 code page not known")
            << biff.stream() << QStringLiteral("Unsupported workbook: its texts are in code page 12345\n");
        BiffBook gbk(BiffBook::Excel95);
        gbk.globals().add(kalvo::biff::CODEPAGE, le16(936));
        // In GBK the byte 0x81 begins a two-byte character, and the text ends after it.
        gbk.sheet(QStringLiteral("S")).add(kalvo::biff::LABEL, cellHead(0, 0) + le16(1) + QByteArray(1, char(0x81)));
        QTest::newRow("Excel 95 text not valid in its code page")
            << gbk.stream() << prefix + QStringLiteral("a text that is not valid in the workbook's code page 936\n");
    }
}

// Each damage refuses the whole file with words that name it, and leaves the book empty.
void XlsReaderTest::damagedStreamsAreRefused()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, message);
    kalvo::Workbook book;
    // The sheet put in beforehand shows that a refusal empties the book instead of leaving earlier
    // contents.
    book.sheets.append(kalvo::Worksheet());
    QString error;
    QVERIFY(!kalvo::readWorkbookBytes(fileOf(stream), book, error));
    QCOMPARE(error, message);
    QVERIFY(book.sheets.isEmpty());
}

void XlsReaderTest::damagedCompoundFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    BiffBook biff;
    biff.sheet(QStringLiteral("S")).labelSst(0, 0, 0);
    biff.sharedStrings({QStringLiteral("a")});
    // The helpers below alter the sector chain, start, size or name of the Workbook stream. The
    // padding gives it ordinary sectors to alter, and makes the cut at half the file fall into its
    // data.
    const QByteArray valid = paddedFileOf(biff.stream());
    const QString notOle = QStringLiteral("Not an Excel workbook: the file is not an OLE2 compound file\n");
    // Ends at the bracket because libgsf's own explanation follows, which the test does not fix.
    const QString unreadable = QStringLiteral("Damaged workbook: libgsf cannot read the compound file (");
    QTest::newRow("no compound file") << QByteArray("PK\x03\x04 not a workbook") << notOle;
    QTest::newRow("empty file") << QByteArray() << notOle;
    // The first 100 bytes keep the signature at the start of the header, so this counts as a
    // damaged compound file and not as some other kind of file.
    QTest::newRow("cut inside the header") << valid.left(100) << unreadable;
    QTest::newRow("cut after the header") << valid.left(512) << unreadable;
    QTest::newRow("cut inside the stream") << valid.left(valid.size() / 2) << unreadable;
    QTest::newRow("stream sectors in a loop")
        << withWorkbookSectorsLooping(valid)
        << QStringLiteral("Damaged workbook: libgsf cannot read the Workbook stream\n");
    QTest::newRow("stream starting beyond the file")
        << withWorkbookStart(valid, 0x00FFFFF0)
        << QStringLiteral("Damaged workbook: libgsf cannot read the Workbook stream\n");
    // libgsf leaves a stream whose size does not fit out of the compound file's listing.
    QTest::newRow("stream longer than the file")
        << withWorkbookSize(valid, 0x7FFFFFF0)
        << QStringLiteral("Not an Excel workbook: the compound file holds no Workbook or Book stream\n");
    QTest::newRow("no workbook stream")
        << withWorkbookRenamed(valid, QStringLiteral("Other"))
        << QStringLiteral("Not an Excel workbook: the compound file holds no Workbook or Book stream\n");
}

void XlsReaderTest::damagedCompoundFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    kalvo::Workbook book;
    QString error;
    QVERIFY(!kalvo::readWorkbookBytes(file, book, error));
    // Compares the beginning alone, since some of the messages go on with libgsf's wording.
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(book.sheets.isEmpty());
}

void XlsReaderTest::onlyRegularFilesAreRead()
{
    QTemporaryDir dir;
    // All three paths end in .xls, so the refusal has to come from what the path is and not from
    // its name.
    const QString folder = dir.filePath(QStringLiteral("folder.xls"));
    QVERIFY(QDir().mkdir(folder));
    kalvo::Workbook book;
    QString error;
    QVERIFY(!kalvo::readWorkbookFile(folder, book, error));
    QCOMPARE(error, folder + QStringLiteral(": is a folder\n"));
    const QString missing = dir.filePath(QStringLiteral("missing.xls"));
    QVERIFY(!kalvo::readWorkbookFile(missing, book, error));
    // The same error string is passed to all three calls, so an exact match also shows that a new
    // message replaces the old one.
    QCOMPARE(error, missing + QStringLiteral(": no such file\n"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.xls"));
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A reader that
    // opened it before checking its type could hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!kalvo::readWorkbookFile(fifo, book, error));
    QCOMPARE(error, fifo + QStringLiteral(": is not a regular file\n"));
}

// Nothing here needs a window system, so a main function with a core application is enough. The
// moc output is included after the class because the class is defined in this source file.
QTEST_GUILESS_MAIN(XlsReaderTest)
#include "xls_reader_test.moc"
