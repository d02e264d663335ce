#pragma once

// Kalvo: window adjustment, a log module, SQLite database maintenance and picture loading.
// Every function runs on the caller's thread; the process-wide state (adjustment settings and font,
// log settings) is unguarded, so a host calls each family from one thread at a time.
// Paths taken from callers or settings files may use "\" as separator on every platform.

#include "kalvo_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QImage;
class QPainter;
class QSqlDatabase;
class QWidget;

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

// ---- Pictures -------------------------------------------------------------------------------------

// Loads a picture file in any format Qt's image readers know, decided by content. A file that cannot
// be opened leaves picture as it was; a file that is not a picture leaves it empty (null).
KALVO_EXPORT void LoadPicDataToHandle(QString path, QImage &picture);

// Draws the whole picture stretched into the rectangle from (left, top) to (right, bottom), upright.
// Does nothing for an empty picture or a null surface.
KALVO_EXPORT void ShowPicture(const QImage &picture, int left, int top, int right, int bottom,
                              QPainter *surface);
