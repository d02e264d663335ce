/*
 * Holds a table as row texts in m_rows and writes it back as a whole, to one sheet of a workbook
 * or to a text file; m_workbook, fixed at construction, picks the branch. Open fills the rows,
 * field names and column count. Row and cell changes go through PlaceRow and end in
 * CommitUnlessInTransaction. Rows are read through ReadRow, which moves the current row, so
 * ReadColumn, ReadCell and Convert save and restore it. m_hasTable tells a commit whether the
 * sheet is the table's own and may be replaced.
 */
#include "kalvo.h"

#include "ini_document.h"
#include "sheet_row_text.h"
#include "sheet_text_file.h"
#include "workbook.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString kBackupSheet = QStringLiteral("CSheetTableBackup");
// Column numbers and counts are held as qint16, so wider text rows are counted as 32767 columns.
constexpr qint32 MaxColumnNumber = std::numeric_limits<qint16>::max();

QString duplicateFieldMessage(const QString &name)
{
    return QStringLiteral("Duplicate header row field:%1\n").arg(name);
}

// The first value that comes again later in the list, or nothing.
const QString *firstRepeated(const QStringList &values)
{
    // The result points into values, so the list must outlive it. For A, B, A it is the first A:
    // the search from index 1 finds the second one at 2. A miss gives -1, which the test for above
    // 0 rules out.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.indexOf(values.at(i), i + 1) > 0)
            return &values.at(i);
    }
    return nullptr;
}

QList<kalvo::WorkbookCell> cellsOf(const QStringList &values)
{
    QList<kalvo::WorkbookCell> cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells.append(kalvo::WorkbookCell::fromTableText(value));
    return cells;
}

QList<kalvo::WorkbookCell> cellsOfRowText(const QString &text, const QString &separator, qsizetype columns)
{
    QList<kalvo::WorkbookCell> cells;
    // columns just reserves room; a row text with more fields gives more cells.
    cells.reserve(columns);
    kalvo::forEachRowField(text, separator, [&cells](QStringView value) {
        cells.append(kalvo::WorkbookCell::fromTableText(value));
    });
    return cells;
}

bool holdsValues(const kalvo::Worksheet &sheet)
{
    // A sheet whose cells are all of the kind Empty counts as holding nothing, so a commit may
    // fill it.
    for (const QList<kalvo::WorkbookCell> &row : sheet.rows) {
        for (const kalvo::WorkbookCell &cell : row) {
            if (cell.kind != kalvo::WorkbookCell::Kind::Empty)
                return true;
        }
    }
    return false;
}

// The text of a cell as the table reads it: an empty cell is one blank.
QString tableText(const QList<kalvo::WorkbookCell> &row, qsizetype column)
{
    const QString text = column < row.size() ? row.at(column).toText() : QString();
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

bool rowMatches(const QList<kalvo::WorkbookCell> &row, const QStringList &values)
{
    // Only the leading cells are compared, so one value matches every row that starts with it.
    // tableText does not return an empty text, so an empty string among the values matches no row;
    // an empty cell has to be given as one blank.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (tableText(row, i) != values.at(i))
            return false;
    }
    return true;
}

// Sets the leading cells of every data row (not the header row) that matches; true when any did.
bool replaceMatchingRows(kalvo::Worksheet &sheet, const QStringList &newValues,
                         const QStringList &oldValues)
{
    bool changed = false;
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        QList<kalvo::WorkbookCell> &row = sheet.rows[r];
        if (!rowMatches(row, oldValues))
            continue;
        // A row may hold fewer cells than there are new values; without growing it the assignment
        // below would run past its end. Cells beyond the new values keep their content.
        if (row.size() < newValues.size())
            row.resize(newValues.size());
        for (qsizetype i = 0; i < newValues.size(); ++i)
            row[i] = kalvo::WorkbookCell::fromTableText(newValues.at(i));
        changed = true;
    }
    return changed;
}

} // namespace

CSheetTable::CSheetTable(const QString &filePath, const QString &sheetOrSeparator, bool backup)
    : m_backup(backup)
    , m_filePath(filePath)
    , m_loadedWorkbook(std::make_unique<kalvo::LoadedWorkbook>())
{
    m_workbook = filePath.right(4).toLower() == QLatin1String(".xls");
    if (m_workbook) {
        m_sheetName = sheetOrSeparator;
        m_separator = kalvo::kWorkbookSeparator;
    } else {
        m_separator = sheetOrSeparator;
    }
    // Where nothing was found to copy, m_backup stays as the caller gave it; MakeBackup clears it
    // when the copy fails.
    if (Open() && m_backup && m_hasTable)
        MakeBackup();
}

CSheetTable::~CSheetTable() = default;

// The backup sheet of a workbook is replaced at every opening, as a text file's backup file is.
void CSheetTable::MakeBackup()
{
    if (!m_workbook) {
        if (!CommitTextFile(kalvo::localFilePath(m_filePath) + QStringLiteral(".bak")))
            m_backup = false;
        return;
    }
    const QString sheetName = m_sheetName;
    // CommitWorkbook writes to whichever sheet m_sheetName names, so the backup borrows that
    // member for one call. The own name must be back before anything else runs, or later commits
    // would go to the backup sheet.
    m_sheetName = kBackupSheet;
    if (!CommitWorkbook(true))
        m_backup = false;
    m_sheetName = sheetName;
    m_hasTable = true;
    m_currentRow = 1;
}

bool CSheetTable::Fail(const QString &message)
{
    // Returning false lets callers record the reason and fail in one expression, as in "condition
    // || Fail(...)".
    m_lastError = message;
    return false;
}

qint32 CSheetTable::TotalRows() const
{
    return qint32(m_rows.size());
}

void CSheetTable::ClearTable()
{
    // m_hasTable is left alone on purpose of use: DeleteOwnSheet empties the table but still
    // counts its sheet as its own, while Open and DeleteTextTable reset the flag themselves.
    m_rows.clear();
    m_fieldNames.clear();
    m_totalColumns = 0;
    m_currentRow = 1;
}

// A load that fails leaves the table empty.
bool CSheetTable::Open()
{
    ClearTable();
    m_hasTable = false;
    return m_workbook ? OpenWorkbook() : OpenTextFile();
}

// A missing file or sheet fails without a message: the first commit creates it.
bool CSheetTable::OpenWorkbook()
{
    if (!QFileInfo::exists(kalvo::localFilePath(m_filePath)))
        return false;
    kalvo::Workbook book;
    if (!LoadWorkbook(book))
        return false;
    const qsizetype index = book.indexOf(m_sheetName);
    if (index < 0)
        return false;
    const kalvo::Worksheet &sheet = book.sheets.at(index);
    const int columns = sheet.columnCount();
    // A sheet without cells loads successfully but leaves m_hasTable false, so the first commit
    // takes the path for a new table and refuses if the sheet has gained values since.
    if (columns == 0)
        return true;
    m_hasTable = true;
    m_totalColumns = qint16(columns);
    for (int c = 0; c < columns; ++c) {
        // QList::value does not go out of range where the header row is shorter than the sheet is
        // wide.
        const QString name = sheet.rows.first().value(c).toText();
        m_fieldNames.append(name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    m_rows.reserve(sheet.rows.size());
    m_rows.append(kalvo::joinRowText(m_fieldNames, m_separator, true));
    // The list is reused for every row; each position is assigned anew, with an empty text past a
    // short row's end, so nothing carries over from the row before.
    QStringList values(columns);
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const QList<kalvo::WorkbookCell> &cells = sheet.rows.at(r);
        for (int c = 0; c < columns; ++c)
            values[c] = c < cells.size() ? cells.at(c).toText() : QString();
        m_rows.append(kalvo::joinRowText(values, m_separator, true));
    }
    return true;
}

bool CSheetTable::OpenTextFile()
{
    QStringList lines;
    if (!kalvo::readTextLines(kalvo::localFilePath(m_filePath), lines))
        return Fail(QStringLiteral("Error in opening file\n"));
    m_rows = lines;
    // The widest line sets the column count, while the names come from the first line alone: a
    // header of 2 fields above a line of 3 gives 3 columns and 2 names.
    qsizetype widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, kalvo::splitRowText(line, m_separator).size());
    if (!lines.isEmpty())
        m_fieldNames = kalvo::splitRowText(lines.first(), m_separator);
    m_totalColumns = qint16(std::min<qsizetype>(widest, MaxColumnNumber));
    // An empty file is a successful load without a table, unlike a file that cannot be read.
    m_hasTable = m_totalColumns != 0;
    return true;
}

// Letters never give a column below 1: "1" would otherwise count as column -15.
qint16 CSheetTable::CalculateColumnNumber(const QString &column, bool lettersAllowed)
{
    const QString text = lettersAllowed ? column.toUpper() : column;
    // With letters allowed, a text of one or two characters is read as letters even if a field has
    // that name: "ID" is column 9 * 26 + 4 = 238. Longer texts are looked up in upper case, so
    // "Name" finds a field NAME but not one spelled Name.
    if (lettersAllowed && (text.size() == 1 || text.size() == 2)) {
        const int number = kalvo::columnFromLetters(text);
        if (number >= 1 && number <= MaxColumnNumber)
            return qint16(number);
    } else {
        // With repeated names the first one is found; the index counts from 0, the column from 1.
        const qsizetype index = m_fieldNames.indexOf(text);
        if (index >= 0 && index < MaxColumnNumber)
            return qint16(index + 1);
    }
    Fail(QStringLiteral("Invalid field name or column alphabet\n"));
    // 0 is no valid column, and the overloads taking a column text test for it as failure.
    return 0;
}

bool CSheetTable::CheckRow(qint32 row)
{
    // Row 0 passes, as it stands for appending in the adding methods and for the current row in
    // the reading ones.
    return row >= 0 || Fail(QStringLiteral("Row cannot be negative\n"));
}

bool CSheetTable::CheckColumn(qint32 column)
{
    if (column == 0)
        return Fail(QStringLiteral("Column cannot be zero\n"));
    return column > 0 || Fail(QStringLiteral("Column cannot be negative\n"));
}

bool CSheetTable::CheckWorkbookSize(qint32 rows, qint32 columns)
{
    if (rows > kalvo::WorkbookMaxRows)
        return Fail(QStringLiteral("Number of rows cannot be greater than %1\n").arg(kalvo::WorkbookMaxRows));
    if (columns > kalvo::WorkbookMaxColumns)
        return Fail(QStringLiteral("Number of columns cannot be greater than %1\n").arg(kalvo::WorkbookMaxColumns));
    return true;
}

// The number of rows after the row is placed.
qint32 CSheetTable::RowsAfterPlacing(qint32 row, bool replace) const
{
    // With 10 rows, row 0 gives 11, row 4 gives 10 when replaced and 11 when inserted, and row 15
    // gives 15, the gap included.
    if (row == 0)
        return TotalRows() + 1;
    if (row <= TotalRows())
        return TotalRows() + (replace ? 0 : 1);
    return row;
}

bool CSheetTable::CheckRowValues(const QStringList &values, qint32 row, bool replace)
{
    // For a text file the sign of the row is all that is checked; the limits and header rules
    // below are those of a worksheet.
    if (!CheckRow(row))
        return false;
    if (!m_workbook)
        return true;
    if (!CheckWorkbookSize(RowsAfterPlacing(row, replace), qint32(values.size())))
        return false;
    // Row 1 is the header, so its names must be distinct and may not become fewer, else the rows
    // below could hold more cells than there are fields.
    if (row == 1) {
        if (const QString *repeated = firstRepeated(values))
            return Fail(duplicateFieldMessage(*repeated));
        if (values.size() < m_totalColumns)
            return Fail(QStringLiteral("Number of columns in new header row cannot be less than the "
                                       "number of columns in previous header row"));
        return true;
    }
    // Appending with row 0 ends here too while the table is empty; a workbook's first row has to
    // be placed as row 1.
    if (m_totalColumns == 0)
        return Fail(QStringLiteral("No header row. Add header row first\n"));
    if (values.size() > m_fieldNames.size())
        return Fail(QStringLiteral("Number of columns to be added cannot be greater than the number of "
                                   "fields\n"));
    return true;
}

QString CSheetTable::EmptyRowText() const
{
    return kalvo::joinRowText(QStringList(m_totalColumns, QString()), m_separator, m_workbook);
}

void CSheetTable::PlaceRow(const QString &text, qint32 row, bool replace)
{
    if (row == 0) {
        m_rows.append(text);
    } else if (row <= TotalRows()) {
        if (replace)
            m_rows[row - 1] = text;
        else
            m_rows.insert(row - 1, text);
    } else {
        // With 3 rows and row 6, two empty rows become 4 and 5 and the text becomes 6. The empty
        // text is as wide as m_totalColumns, which callers bring up to date beforehand. This is
        // the one branch that moves the current row.
        const QString empty = EmptyRowText();
        while (TotalRows() < row - 1)
            m_rows.append(empty);
        m_rows.append(text);
        m_currentRow = row;
    }
}

// A change that cannot be written reports the write's failure; it stays in memory.
bool CSheetTable::CommitUnlessInTransaction()
{
    // Inside a transaction the change counts as done without touching the file.
    return m_inTransaction || Commit();
}

bool CSheetTable::AddHeaders(const QStringList &fieldNames, bool newFirstRow)
{
    // In an empty table row 1 lies past the end, so PlaceRow appends it and the replace flag has
    // no effect.
    if (m_totalColumns == 0)
        return AddRow(fieldNames, 1, true);
    if (newFirstRow)
        return AddRow(fieldNames, 1, false);
    if (!ReadRow(m_workRow, 1))
        return false;
    if (m_workbook) {
        // This finds clashes with the present header. A name repeated within fieldNames is found
        // by CheckRowValues inside AddRow, and its message then gives way to the general one
        // below.
        for (const QString &name : fieldNames) {
            if (m_workRow.contains(name))
                return Fail(duplicateFieldMessage(name));
        }
    }
    m_workRow += fieldNames;
    if (!AddRow(m_workRow, 1, true))
        return Fail(QStringLiteral("Problems with adding headers\n"));
    m_totalColumns = qint16(std::max<qsizetype>(m_totalColumns, m_workRow.size()));
    return true;
}

bool CSheetTable::AddRow(const QStringList &values, qint32 row, bool replace)
{
    // The checks run before any member changes, so a refused row leaves the table as it was; a
    // failed write further down does not undo the change.
    if (!CheckRowValues(values, row, replace))
        return false;
    if (row == 1) {
        // This holds for an insert as well: the old header stays in m_rows as row 2 and the names
        // follow the new row.
        m_fieldNames = values;
        if (m_workbook)
            m_totalColumns = qint16(values.size());
    }
    // A text table's column count grows but does not shrink: with 5 columns a row of 3 leaves 5
    // and a row of 7 makes it 7.
    if (!m_workbook)
        m_totalColumns = qint16(std::clamp<qsizetype>(values.size(), m_totalColumns, MaxColumnNumber));
    PlaceRow(kalvo::joinRowText(values, m_separator, m_workbook), row, replace);
    return CommitUnlessInTransaction();
}

bool CSheetTable::AddCell(const QString &value, const QString &column, qint32 row, bool lettersAllowed)
{
    const qint16 number = CalculateColumnNumber(column, lettersAllowed);
    return number != 0 && AddCell(value, number, row);
}

bool CSheetTable::AddCell(const QString &value, qint16 column, qint32 row)
{
    if (!CheckColumn(column) || !CheckRow(row))
        return false;
    // One column past the fields is let through for an existing row 1, where it adds a field. In
    // other rows CheckRowValues or AddRowWithCell refuses it.
    if (m_workbook && column > m_fieldNames.size() + 1)
        return Fail(QStringLiteral("Cell column to be added cannot be greater than the number of fields\n"));
    // The count must be raised before AddRowWithCell runs, which sizes its new row by it and then
    // writes at column - 1.
    if (!m_workbook)
        m_totalColumns = std::max(m_totalColumns, column);
    if (row >= 1 && row <= TotalRows())
        return SetCellInRow(value, column, row);
    // Row 0 and rows past the end come here; both add a row.
    return AddRowWithCell(value, column, row);
}

bool CSheetTable::SetCellInRow(const QString &value, qint16 column, qint32 row)
{
    // AddCell has checked that the row exists, so the result is not tested. The read also leaves
    // the current row at row + 1.
    ReadRow(m_workRow, row);
    // A row shorter than the column is filled with empty cells up to it, so the index below is
    // valid.
    while (m_workRow.size() < column)
        m_workRow.append(QString());
    m_workRow[column - 1] = value;
    return AddRow(m_workRow, row, true);
}

// In a workbook a new row has one cell per field, so a cell beyond the fields would be lost; it fails
// instead. A new row 1 is the header row and gives the field names.
bool CSheetTable::AddRowWithCell(const QString &value, qint16 column, qint32 row)
{
    if (m_workbook) {
        if (!CheckWorkbookSize(RowsAfterPlacing(row, false), column))
            return false;
        if (column > m_totalColumns)
            return Fail(QStringLiteral("Cell column to be added cannot be greater than the number of "
                                       "fields\n"));
    }
    QStringList cells(m_totalColumns, QString());
    cells[column - 1] = value;
    // The names must follow the new header here, since this path calls PlaceRow directly and not
    // AddRow, which would set them.
    if (row == 1)
        m_fieldNames = cells;
    PlaceRow(kalvo::joinRowText(cells, m_separator, m_workbook), row, false);
    return CommitUnlessInTransaction();
}

bool CSheetTable::ReplaceRows(const QStringList &newValues, const QStringList &oldValues)
{
    if (!m_workbook)
        return Fail(QStringLiteral("Function not available for text delimited file\n"));
    if (newValues.isEmpty() || oldValues.isEmpty())
        return Fail(QStringLiteral("No values to set or to compare\n"));
    if (newValues.size() > m_fieldNames.size() || oldValues.size() > m_fieldNames.size())
        return Fail(QStringLiteral("Number of values cannot be greater than the number of fields\n"));
    kalvo::Workbook book;
    if (!LoadWorkbook(book))
        return false;
    const qsizetype index = book.indexOf(m_sheetName);
    if (index < 0)
        return Fail(QStringLiteral("No sheet named %1\n").arg(m_sheetName));
    // The change is made in the workbook as the file holds it, not in m_rows. When no row matches,
    // nothing is written and the call still succeeds.
    if (replaceMatchingRows(book.sheets[index], newValues, oldValues) && !SaveWorkbook(book))
        return false;
    // Brings m_rows in line with the file and sets the current row back to 1; an open transaction
    // stays open.
    Open();
    return true;
}

bool CSheetTable::ReadRow(QStringList &values, qint32 row)
{
    if (!CheckRow(row))
        return false;
    // The range is tested before m_currentRow is set, so a refused row does not move it.
    if (row > TotalRows())
        return Fail(QStringLiteral("Desired row is greater than total number of rows in spreadsheet\n"));
    // The end of the table fails silently so that a loop reading with row 0 can stop there; after
    // the last of 3 rows the current row is 4.
    if (row == 0 && m_currentRow > TotalRows())
        return false;
    if (row != 0)
        m_currentRow = row;
    // Filling the caller's list keeps its storage for the next row.
    values.clear();
    kalvo::forEachRowField(m_rows.at(m_currentRow - 1), m_separator,
                           [&values](QStringView value) { values.append(value.toString()); });
    ++m_currentRow;
    return true;
}

bool CSheetTable::ReadColumn(QStringList &values, const QString &column, bool lettersAllowed)
{
    const qint16 number = CalculateColumnNumber(column, lettersAllowed);
    return number != 0 && ReadColumn(values, number);
}

bool CSheetTable::ReadColumn(QStringList &values, qint16 column)
{
    if (!CheckColumn(column))
        return false;
    values.clear();
    // ReadRow moves the current row with each call, so it is put back on both ways out.
    const qint32 currentRow = m_currentRow;
    for (qint32 row = 1; row <= TotalRows(); ++row) {
        QStringList fields;
        if (!ReadRow(fields, row)) {
            m_currentRow = currentRow;
            return Fail(QStringLiteral("Error reading row\n"));
        }
        values.append(fields.value(column - 1));
    }
    m_currentRow = currentRow;
    return true;
}

bool CSheetTable::ReadCell(QString &value, const QString &column, qint32 row, bool lettersAllowed)
{
    const qint16 number = CalculateColumnNumber(column, lettersAllowed);
    return number != 0 && ReadCell(value, number, row);
}

bool CSheetTable::ReadCell(QString &value, qint16 column, qint32 row)
{
    if (!CheckColumn(column))
        return false;
    const qint32 currentRow = m_currentRow;
    QStringList fields;
    const bool read = ReadRow(fields, row);
    // Restored before the result is looked at, so neither a failed read nor a short row moves the
    // current row.
    m_currentRow = currentRow;
    if (!read)
        return Fail(QStringLiteral("Error reading row\n"));
    // A cell missing from a short row clears value, while a row that cannot be read leaves it
    // unchanged.
    if (fields.size() < column) {
        value.clear();
        return false;
    }
    value = fields.at(column - 1);
    return true;
}

void CSheetTable::BeginTransaction()
{
    // Nothing is saved here: the file itself is the earlier state, and RollBack reads it again.
    m_inTransaction = true;
}

bool CSheetTable::Commit()
{
    // A table that was loaded from its sheet or committed once may replace that sheet; one that
    // was not found may only create it or fill one without values.
    return m_workbook ? CommitWorkbook(m_hasTable) : CommitTextFile(kalvo::localFilePath(m_filePath));
}

bool CSheetTable::CommitTextFile(const QString &path)
{
    // The path is a parameter because MakeBackup writes the same rows to another file. A failed
    // write leaves the transaction open, so Commit can be tried again.
    if (!kalvo::writeTextLines(path, m_rows))
        return Fail(QStringLiteral("Error writing file\n"));
    m_inTransaction = false;
    return true;
}

kalvo::Worksheet CSheetTable::TableSheet() const
{
    kalvo::Worksheet sheet;
    sheet.name = m_sheetName;
    // An emptied table gives a sheet with a name and no rows, which is how a deletion inside a
    // transaction reaches the file.
    if (m_fieldNames.isEmpty() && m_rows.size() <= 1)
        return sheet;
    sheet.rows.reserve(m_rows.size());
    // The header comes from m_fieldNames, not from the first row text, so the methods that place
    // row 1 must keep the two in step.
    sheet.rows.append(cellsOf(m_fieldNames));
    for (qsizetype r = 1; r < m_rows.size(); ++r)
        sheet.rows.append(cellsOfRowText(m_rows.at(r), m_separator, m_fieldNames.size()));
    return sheet;
}

// The whole file is written anew with the table in its sheet and every other sheet as it is in the
// file now. A sheet that the table did not find when it was loaded is only created; a sheet of that
// name that holds values by now is left alone.
bool CSheetTable::CommitWorkbook(bool replaceExisting)
{
    kalvo::Workbook book;
    if (!LoadWorkbook(book))
        return false;
    kalvo::Worksheet sheet = TableSheet();
    const qsizetype index = book.indexOf(m_sheetName);
    if (index >= 0 && !replaceExisting && holdsValues(book.sheets.at(index)))
        return Fail(QStringLiteral("Sheet %1 already exists\n").arg(m_sheetName));
    if (index >= 0) {
        // The lookup may have matched a name in other letter case; the file's own spelling is
        // kept.
        sheet.name = book.sheets.at(index).name;
        book.sheets[index] = sheet;
    } else {
        book.sheets.append(sheet);
    }
    if (!SaveWorkbook(book))
        return false;
    // From here on the sheet belongs to this table, so the next commit may replace it.
    if (!m_hasTable) {
        m_hasTable = true;
        m_totalColumns = qint16(m_fieldNames.size());
    }
    m_inTransaction = false;
    return true;
}

bool CSheetTable::RollBack()
{
    // Open clears the table before it reads, so after a failure the table is empty and the
    // transaction still open.
    if (!Open())
        return Fail(QStringLiteral("Error in returning to previous state\n"));
    m_inTransaction = false;
    return true;
}

// A file that does not exist yet is an empty workbook, which the next write creates. A file that has
// not changed since this table last read or wrote it is not read again.
bool CSheetTable::LoadWorkbook(kalvo::Workbook &book)
{
    const QString path = kalvo::localFilePath(m_filePath);
    // Resetting first means that a missing file hands back a workbook without sheets, not what the
    // caller's object held.
    book = kalvo::Workbook();
    if (!QFileInfo::exists(path))
        return true;
    if (m_loadedWorkbook->isCurrent(path)) {
        book = m_loadedWorkbook->book;
        return true;
    }
    QString error;
    if (!kalvo::readWorkbookFile(path, book, error))
        return Fail(error);
    m_loadedWorkbook->remember(path, book);
    return true;
}

bool CSheetTable::SaveWorkbook(const kalvo::Workbook &book)
{
    const QString path = kalvo::localFilePath(m_filePath);
    QString error;
    if (!kalvo::writeWorkbookFile(path, book, error))
        return Fail(error);
    // Remembering what was just written keeps the table's own write from looking like a change
    // from outside, and spares the next load a read.
    m_loadedWorkbook->remember(path, book);
    return true;
}

bool CSheetTable::DropWorkbookSheet(const QString &sheetName)
{
    kalvo::Workbook book;
    if (!LoadWorkbook(book))
        return false;
    const qsizetype index = book.indexOf(sheetName);
    if (index < 0)
        return Fail(QStringLiteral("No sheet named %1\n").arg(sheetName));
    // The rows go but the sheet stays in the file under its name.
    book.sheets[index].rows.clear();
    return SaveWorkbook(book);
}

// Inside a transaction the sheet is only emptied in memory; the commit writes it, and RollBack can
// still bring it back.
bool CSheetTable::DeleteOwnSheet()
{
    // Outside a transaction the file is written first and the rows in memory are dropped only if
    // that worked.
    if (!m_inTransaction && !DropWorkbookSheet(m_sheetName))
        return false;
    ClearTable();
    return true;
}

bool CSheetTable::DeleteTextTable()
{
    // Here memory is emptied first, since the commit writes m_rows and has to find it empty; a
    // failed write therefore leaves the table empty in memory.
    ClearTable();
    m_hasTable = false;
    return CommitUnlessInTransaction();
}

bool CSheetTable::DeleteSheet()
{
    if (!m_workbook)
        return DeleteTextTable();
    // The general message replaces the particular one; the overload with a sheet name passes the
    // particular one on.
    return DeleteOwnSheet() || Fail(QStringLiteral("Error deleting sheet\n"));
}

bool CSheetTable::DeleteSheet(const QString &sheetName)
{
    if (!m_workbook)
        return DeleteTextTable();
    if (sheetName.compare(m_sheetName, Qt::CaseInsensitive) == 0)
        return DeleteOwnSheet();
    return DropWorkbookSheet(sheetName);
}

bool CSheetTable::ConvertToTextFile(CSheetTable &target)
{
    for (qint32 row = 1; row <= TotalRows(); ++row) {
        QStringList fields;
        if (!ReadRow(fields, row))
            return false;
        // Each row lands just past the target's last one, so nothing is shifted. The target's
        // message is copied because the target is gone when Convert returns.
        if (!target.AddRow(fields, row, false))
            return Fail(target.GetLastError());
    }
    return target.Commit() || Fail(target.GetLastError());
}

// Repeated field names cannot head a worksheet: the header becomes "1", "2", ... and every row,
// the old header included, moves down one.
bool CSheetTable::ConvertToWorkbook(CSheetTable &target)
{
    bool repeated = false;
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        // An earlier equal name makes the index smaller than i: in A, B, A the third gives 0. Fail
        // just records the name here; the conversion goes on, and the message remains even when it
        // succeeds.
        if (m_fieldNames.indexOf(m_fieldNames.at(i)) < i) {
            Fail(duplicateFieldMessage(m_fieldNames.at(i)));
            repeated = true;
        }
    }
    QStringList header = m_fieldNames;
    if (repeated) {
        header.clear();
        // The numbers run to the widest row's count, not the number of names, because the target
        // refuses rows with more fields than its header.
        for (int column = 1; column <= m_totalColumns; ++column)
            header.append(QString::number(column));
    }
    if (!target.AddRow(header, 1, true))
        return Fail(target.GetLastError());
    // With repeats the copy starts at row 1, so the old header becomes row 2 of the target;
    // otherwise row 1 is already there as the header and the copy starts at 2.
    for (qint32 row = repeated ? 1 : 2; row <= TotalRows(); ++row) {
        QStringList fields;
        if (!ReadRow(fields, row))
            return false;
        if (!target.AddRow(fields, repeated ? row + 1 : row, false))
            return Fail(target.GetLastError());
    }
    return target.Commit() || Fail(target.GetLastError());
}

// The copy is built in one transaction and written once.
bool CSheetTable::Convert(const QString &sheetOrSeparator)
{
    // Four characters are cut whatever they are: "list.csv" and "list.txt" both lead to
    // "list.xls". A negative count would make left return the whole path, hence the max.
    const QString base = m_filePath.left(std::max<qsizetype>(0, m_filePath.size() - 4));
    CSheetTable target(base + (m_workbook ? QStringLiteral(".csv") : QStringLiteral(".xls")),
                       sheetOrSeparator, false);
    // A target workbook that cannot be read shows no columns either; its Commit reads the file
    // again and fails there.
    if (target.GetTotalColumns() != 0)
        return false;
    target.BeginTransaction();
    const qint32 currentRow = m_currentRow;
    const bool converted = m_workbook ? ConvertToTextFile(target) : ConvertToWorkbook(target);
    m_currentRow = currentRow;
    return converted;
}

void CSheetTable::GetFieldNames(QStringList &names) const
{
    names = m_fieldNames;
}

qint32 CSheetTable::GetTotalRows() const
{
    return TotalRows();
}

qint16 CSheetTable::GetTotalColumns() const
{
    // A workbook's count follows its field names, a text file's the widest row met so far.
    return m_totalColumns;
}

qint32 CSheetTable::GetCurrentRow() const
{
    // May be one more than the total rows, once the last row has been read.
    return m_currentRow;
}

bool CSheetTable::GetBackupStatus() const
{
    return m_backup;
}

bool CSheetTable::GetTransactionStatus() const
{
    return m_inTransaction;
}

QString CSheetTable::GetLastError() const
{
    return m_lastError;
}
