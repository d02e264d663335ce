#pragma once

#include "kalvo.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace kalvo {

// A QSQLITE connection of its own to one database file, removed again when it goes out of scope.
class ScopedConnection
{
public:
    // Neither mode creates a missing file. Opened read-write, the engine recovers the database in place
    // as it first reads it: what an interrupted transaction left in the file is rolled back from the hot
    // journal, and commits still in the write-ahead log are read from it.
    enum class Mode { ReadOnly, ReadWrite };

    ScopedConnection(const QString &path, Mode mode);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
};

// Every table of a database, the engine's own included, with its number of rows.
using TableRows = QMap<QString, qint64>;

CDatabaseError engineError(const QSqlError &error);

// Runs one statement forward-only; throws CDatabaseError.
QSqlQuery runStatement(const QSqlDatabase &database, const QString &statement);

// A table name as a quoted identifier, which can only ever name a table.
QString quotedIdentifier(QString name);

// Opens the database, checks the password and the file's integrity; throws CDatabaseError.
void verifyDatabase(const QSqlDatabase &database, const QString &password);

// Takes an open database out of write-ahead-log mode, so that its file alone holds it: the engine moves
// the log into the file, which needs the database to itself. Returns whether it was in that mode;
// throws CDatabaseError (another connection holding the database gives "database is locked").
bool leaveWriteAheadLog(const QSqlDatabase &database);

// Puts a database file into write-ahead-log mode; throws CDatabaseError.
void enterWriteAheadLog(const QString &path);

// Writes a compacted copy of the verified database into a file that does not exist yet or is empty, and
// checks the copy: it passes the integrity check and holds the same tables with the same numbers of
// rows. Throws CDatabaseError; a destination made here is removed again then.
void compactInto(const QSqlDatabase &database, const QString &destinationPath);

} // namespace kalvo
