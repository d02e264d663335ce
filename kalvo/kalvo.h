#pragma once

// Kalvo: window adjustment, a log module, SQLite database maintenance, the sheet table and picture
// loading.
// Every function runs on the caller's thread; the process-wide state (adjustment settings and font,
// log settings) is unguarded, so a host calls each family from one thread at a time.
// Paths taken from callers or settings files may use "\" as separator on every platform.

#include "kalvo_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QImage;
class QPainter;
class QSqlDatabase;
class QWidget;

namespace kalvo {
struct LoadedWorkbook;
struct Workbook;
struct Worksheet;
}

// ---- Messages -------------------------------------------------------------------------------------

// Shows a message (title, text) to the user; Kalvo's default shows a message box with an OK button,
// or writes to standard error when the host has no QApplication.
using KalvoMessageSink = std::function<void(const QString &title, const QString &text)>;

// Replaces where Kalvo's messages go and returns the previous sink; an empty sink restores the default.
KALVO_EXPORT KalvoMessageSink SetKalvoMessageSink(KalvoMessageSink sink);

// ---- Window adjustment (settings file section [KyAdjust]) -----------------------------------------
// Direct child widgets and the contents of direct child QGroupBoxes are scaled; a child widget with
// the dynamic property "kalvoKeepFont" set to true (for example an IPv4 address input) keeps its font.

// Reads UseAdjust and AdjustFont from the settings file, fits the main window's controls to the work
// area of the primary screen and makes the window fill that work area. Call once, first.
KALVO_EXPORT void AdjustMainWnd(QWidget *window, int designWidth, int designHeight,
                                const QString &settingsPath);

// When PopAdjust is set: scales a dialog's controls and its size, keeping its top-left corner.
KALVO_EXPORT void AdjustPopSubWnd(QWidget *window);

// When ChildAdjust is set: scales a child window's controls and size and moves it to (0, 0) of its parent.
KALVO_EXPORT void AdjustChldSubWnd(QWidget *window);

// Ends adjustment and frees the shared font; later adjustment calls do nothing.
KALVO_EXPORT void AdjustRelease();

// ---- Log module (settings file section [KyLogConf]) -----------------------------------------------

// Reads the log settings and opens the current log file, held exclusively until it is left.
// Returns 1 when the module is on, 0 when UseKyLog is 0 or the file cannot be opened.
KALVO_EXPORT int InitLogModule(const QString &settingsPath);

// Writes a time-stamped line when level is at most Level, then starts the next file of the ring when
// the current one has reached FileSize bytes. Does nothing while the module is off.
KALVO_EXPORT void PushLogMsg(QString message, int level);

// Closes the log file and writes CurFile back into the settings file. Does nothing while off.
KALVO_EXPORT void CloseLogModule();

// ---- Database maintenance (SQLite files through Qt's QSQLITE driver) ------------------------------
// A database that holds the table tb_DbAuth(Salt, Hash, Iterations) is protected by a password:
// Hash is the hex of the 32-byte PBKDF2-HMAC-SHA256 key of the UTF-8 password, over the hex-decoded
// Salt with Iterations rounds.
// A file without that table opens with any password.

// An error of the database engine (wrong password, damaged file, missing table, closed connection).
class KALVO_EXPORT CDatabaseError : public std::exception
{
public:
    explicit CDatabaseError(const QString &description);
    const char *what() const noexcept override;
    QString description() const;

private:
    QString m_description;
    QByteArray m_utf8;
};

// Lets the engine recover base + ".mdb" in place (rolling back an interrupted transaction, taking in a
// write-ahead log), checks it and compacts it into a new file. The new file takes the name only once it
// passes the integrity check with the same tables and row counts; the database is base + "_bak.mdb" for
// that moment and is removed after it. Returns 0 when done, 1 when the file does not exist, 2 on an
// engine error (shown to the user; the database is then back under its name). A database that another
// connection holds in write-ahead-log mode is refused ("database is locked").
KALVO_EXPORT int RepairAndPactDB(const QString &basePath, const QString &password);

// Lets the engine recover the source in place, checks it and compacts it into a new destination file,
// checked as the repair's is; the source's content is not changed. Returns false on an engine error
// (shown to the user), for example when the destination exists.
KALVO_EXPORT bool RepairAndCopyDB(const QString &sourcePath, const QString &destinationPath,
                                  const QString &password);

// Appends the names of the user tables of an open connection (not tb_DbAuth) to names, in creation
// order; returns how many were added.
// Throws CDatabaseError.
KALVO_EXPORT int GetAllTableName(const QSqlDatabase &connection, QStringList &names);

// True when the table has a column of exactly that name (case-sensitive). Throws CDatabaseError.
KALVO_EXPORT bool ExistItem(const QSqlDatabase &connection, const QString &table,
                            const QString &column);

// ---- Sheet table ---------------------------------------------------------------------------------
// One table held in memory as row texts: either a worksheet of an Excel 97-2003 workbook (a path
// ending in ".xls", in any case) or a delimited text file (any other path).
//
// Row text: every cell in double quotes, joined by the separator; a workbook's separator is ",;.?" and
// an empty workbook cell is held as one blank. Values are not escaped, so a value holding the
// quote-separator-quote sequence, or the separator in a row of one cell, does not read back as written.
// Row 1 holds the field names. Rows and columns count from 1.
//
// Text files: one row text per line ending in CR LF, written in UTF-8; reading accepts LF or CR LF and
// reads a file that is not valid UTF-8 as GBK.
//
// Workbooks: the sheet's cells from A1 to the end of its used range make the table, the first row the
// field names (an empty one is named "F" and its column number, "F3"). Numbers read as their shortest
// decimal text (1, 0.5), dates and times as the day number the file stores (1900 or 1904 system, to the
// second), booleans as TRUE or FALSE, errors as "#DIV/0!" and the like, a formula as its last computed
// value. A commit rewrites the whole file (a new file that then replaces the old one) and keeps the
// values of every other sheet, but not formatting, formulas (only their values), charts or macros of
// any sheet; cells of the table are written as text, a blank or empty value as an empty cell. A sheet
// holds at most 65536 rows and 256 columns and a cell at most 32767 characters, as in Excel; an
// operation that would go beyond fails and writes nothing. A damaged workbook file is not read at all
// (the reader's words in the last error) and never written over. Excel 5.0/95 workbooks are read too
// and written back as Excel 97-2003. The table's sheet is found without regard to case.
//
// Outside a transaction every change is written at once (the whole file); a change that cannot be
// written fails and stays in memory. Inside one, changes stay in memory until Commit, and RollBack or
// destroying the object without Commit loses them. Before a write a workbook file is read again when
// its size or time of change differs from when the table last read or wrote it.
// Results named "success" are true or false; on false the reason is in GetLastError unless noted.
// An object is used by one thread at a time; two objects on one file do not see each other's changes.
class KALVO_EXPORT CSheetTable
{
public:
    // Loads the table (second: the sheet name of a workbook or the separator of a text file). With
    // backup, what was found is first copied: a text file to path + ".bak", a workbook's table to its
    // sheet "CSheetTableBackup" (GetBackupStatus tells whether that worked). A file or sheet that does
    // not exist gives an empty table, which the first commit creates.
    CSheetTable(const QString &filePath, const QString &sheetOrSeparator, bool backup);
    // Does not commit.
    ~CSheetTable();
    CSheetTable(const CSheetTable &) = delete;
    CSheetTable &operator=(const CSheetTable &) = delete;

    // Without a table: the names become row 1. Otherwise a new first row (newFirstRow, the old
    // header then becoming row 2), or the names appended to row 1 as new columns. Success.
    bool AddHeaders(const QStringList &fieldNames, bool newFirstRow);
    // Empties the table, and the worksheet in the file (at once, unless a transaction is open);
    // a text file is left empty. Success.
    bool DeleteSheet();
    // As DeleteSheet() for the table's own sheet; a workbook's other sheet is emptied in the file at
    // once, leaving the table as it is. Success.
    bool DeleteSheet(const QString &sheetName);
    // Puts a row at row (0 appends; beyond the last row, empty rows fill the gap), replacing that row
    // or inserting before it. Row 1 is the field names. Success.
    bool AddRow(const QStringList &values, qint32 row = 0, bool replace = false);
    // Sets one cell; the column is a field name, or one or two column letters when lettersAllowed
    // (the text then compared upper-cased with the field names when longer). Success.
    bool AddCell(const QString &value, const QString &column, qint32 row, bool lettersAllowed);
    bool AddCell(const QString &value, qint16 column, qint32 row);
    // Workbooks: in the file's sheet, sets the fields of the rows whose leading fields equal
    // oldValues, position by position (an empty cell equals " "), then reloads the table; changes not
    // committed are lost. Text files fail. Success.
    bool ReplaceRows(const QStringList &newValues, const QStringList &oldValues);
    // Reads a row's fields (0: the current row, which then moves on by one; failing without a message
    // after the last row). Success.
    bool ReadRow(QStringList &values, qint32 row = 0);
    // Reads a column from row 1 on (the field name first), an empty text where a row is shorter.
    bool ReadColumn(QStringList &values, const QString &column, bool lettersAllowed);
    bool ReadColumn(QStringList &values, qint16 column);
    // Reads one cell (row 0: the current row); the current row is unchanged. A row shorter than the
    // column fails without a message.
    bool ReadCell(QString &value, const QString &column, qint32 row, bool lettersAllowed);
    bool ReadCell(QString &value, qint16 column, qint32 row);
    void BeginTransaction();
    // Writes the whole table to the file and ends the transaction. Success.
    bool Commit();
    // Reloads the table from the file, ending the transaction. Success.
    bool RollBack();
    // Writes a copy beside the file: a workbook's table as path-without-".xls" + ".csv" with the given
    // separator, a text file as path-without-its-last-4-characters + ".xls" in the given sheet (with
    // the header "1", "2", ... and every row moved down one when field names repeat). Fails without a
    // message when the target already holds a table. Success.
    bool Convert(const QString &sheetOrSeparator);
    void GetFieldNames(QStringList &names) const;
    qint32 GetTotalRows() const;
    qint16 GetTotalColumns() const;
    qint32 GetCurrentRow() const;
    bool GetBackupStatus() const;
    bool GetTransactionStatus() const;
    // The message of the last failure; never cleared.
    QString GetLastError() const;

private:
    bool Open();
    bool OpenWorkbook();
    bool OpenTextFile();
    void MakeBackup();
    void ClearTable();
    qint32 TotalRows() const;
    qint16 CalculateColumnNumber(const QString &column, bool lettersAllowed);
    bool Fail(const QString &message);
    bool CheckRow(qint32 row);
    bool CheckColumn(qint32 column);
    bool CheckWorkbookSize(qint32 rows, qint32 columns);
    bool CheckRowValues(const QStringList &values, qint32 row, bool replace);
    qint32 RowsAfterPlacing(qint32 row, bool replace) const;
    QString EmptyRowText() const;
    void PlaceRow(const QString &text, qint32 row, bool replace);
    bool SetCellInRow(const QString &value, qint16 column, qint32 row);
    bool AddRowWithCell(const QString &value, qint16 column, qint32 row);
    bool CommitUnlessInTransaction();
    bool CommitTextFile(const QString &path);
    bool CommitWorkbook(bool replaceExisting);
    kalvo::Worksheet TableSheet() const;
    bool LoadWorkbook(kalvo::Workbook &book);
    bool SaveWorkbook(const kalvo::Workbook &book);
    bool DropWorkbookSheet(const QString &sheetName);
    bool DeleteOwnSheet();
    bool DeleteTextTable();
    bool ConvertToTextFile(CSheetTable &target);
    bool ConvertToWorkbook(CSheetTable &target);

    bool m_hasTable = false;
    bool m_backup = false;
    bool m_workbook = false;
    bool m_inTransaction = false;
    qint32 m_currentRow = 1;
    qint16 m_totalColumns = 0;
    QString m_sheetName;
    QString m_filePath;
    QString m_separator;
    QString m_lastError;
    QStringList m_workRow;
    QStringList m_fieldNames;
    // One row text per row, the field names first; their number is the table's total rows.
    QStringList m_rows;
    std::unique_ptr<kalvo::LoadedWorkbook> m_loadedWorkbook;
};

// ---- Pictures -------------------------------------------------------------------------------------

// Loads a picture file in any format Qt's image readers know, decided by content. A file that cannot
// be opened leaves picture as it was; a file that is not a picture leaves it empty (null).
KALVO_EXPORT void LoadPicDataToHandle(QString path, QImage &picture);

// Draws the whole picture stretched into the rectangle from (left, top) to (right, bottom), upright.
// Does nothing for an empty picture or a null surface.
KALVO_EXPORT void ShowPicture(const QImage &picture, int left, int top, int right, int bottom,
                              QPainter *surface);
