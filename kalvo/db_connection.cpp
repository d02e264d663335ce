/*
 * Opens SQLite databases for maintenance, checks their password and integrity, switches their
 * journal mode and writes compacted copies. ScopedConnection only registers a connection;
 * verifyDatabase opens the one it is given, while leaveWriteAheadLog and compactInto need it open
 * already. enterWriteAheadLog and the check of a copy open connections of their own by path.
 * Failed statements and checks are thrown as CDatabaseError, which compactInto also uses to clean
 * up after itself.
 */
#include "db_connection.h"

#include "kalvo.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace kalvo {

namespace {

// The length of a SHA-256 digest; a stored hash of another length can never match.
constexpr int PasswordHashBytes = 32;

QString uniqueConnectionName()
{
    // Qt keeps connections by name for the whole process, and adding a name again replaces the old
    // connection. The atomic counter gives each caller its own number, even across threads.
    static QAtomicInt counter;
    return QStringLiteral("kalvo_maintenance_%1").arg(counter.fetchAndAddRelaxed(1));
}

bool hasAuthTable(const QSqlDatabase &database)
{
    QSqlQuery query = runStatement(database, QStringLiteral("SELECT count(*) FROM sqlite_master "
                                                   "WHERE type = 'table' AND name = 'tb_DbAuth'"));
    return query.next() && query.value(0).toInt() > 0;
}

// The query must already stand on a row, with salt and hash as hex text in columns 0 and 1.
bool passwordMatches(const QSqlQuery &stored, const QString &password)
{
    const QByteArray salt = QByteArray::fromHex(stored.value(0).toString().toLatin1());
    const QByteArray hash = QByteArray::fromHex(stored.value(1).toString().toLatin1());
    const int iterations = stored.value(2).toInt();
    // NULL or text that is not a number also reads as 0 and is refused here.
    if (iterations <= 0)
        return false;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              PasswordHashBytes)
           == hash;
}

void checkPassword(const QSqlDatabase &database, const QString &password)
{
    // A database without the table has no password, and the one given is ignored. A table without
    // rows, however, is an error below.
    if (!hasAuthTable(database))
        return;
    QSqlQuery stored = runStatement(database, QStringLiteral("SELECT Salt, Hash, Iterations FROM tb_DbAuth"));
    if (!stored.next() || !passwordMatches(stored, password))
        throw CDatabaseError(QStringLiteral("数据库密码错误"));
}

// A read-write connection by URI: only there can the engine be told not to create a missing file.
QString readWriteUri(const QString &path)
{
    // Full encoding keeps special characters in the file name out of the URI's syntax: "a?b"
    // becomes "a%3Fb", so its question mark does not start the query part.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    return uri.toString(QUrl::FullyEncoded);
}

QString firstValue(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query = runStatement(database, statement);
    // No row and a NULL value both come back as an empty string.
    return query.next() ? query.value(0).toString() : QString();
}

void checkIntegrity(const QSqlDatabase &database)
{
    // SQLite answers with a single "ok" row or with one row per problem; all problems go into one
    // message.
    QSqlQuery check = runStatement(database, QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (check.next()) {
        const QString line = check.value(0).toString();
        if (line != QLatin1String("ok"))
            problems.append(line);
    }
    if (!problems.isEmpty())
        throw CDatabaseError(problems.join(QLatin1Char('\n')));
}

TableRows countRows(const QSqlDatabase &database)
{
    TableRows rows;
    QSqlQuery tables = runStatement(database,
                                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        // A table name cannot be bound as a parameter, so it is quoted into the statement.
        const QString count = firstValue(database, QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(table));
        rows.insert(table, count.toLongLong());
    }
    return rows;
}

// The engine answers a change it cannot make with the mode it keeps; a held database is an error of its own.
void setJournalMode(const QSqlDatabase &database, const QString &mode)
{
    const QString kept = firstValue(database, QStringLiteral("PRAGMA journal_mode = ") + mode);
    if (kept.compare(mode, Qt::CaseInsensitive) != 0)
        throw CDatabaseError(QStringLiteral("无法改变数据库的日志模式（%1）").arg(kept));
}

void vacuumInto(const QSqlDatabase &database, const QString &destinationPath)
{
    // Prepared here rather than passed to runStatement, because the path is bound as a value and
    // quotes in it need no escaping.
    QSqlQuery vacuum(database);
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    // Absolute, so that the name is never taken for a URI.
    vacuum.addBindValue(QFileInfo(destinationPath).absoluteFilePath());
    if (!vacuum.exec())
        throw engineError(vacuum.lastError());
}

void checkCopy(const QString &path, const TableRows &expected)
{
    ScopedConnection copy(path, ScopedConnection::Mode::ReadOnly);
    // Declared after copy and so destroyed before it; the connection can then be removed with no
    // handle left on it.
    QSqlDatabase database = copy.database();
    if (!database.open())
        throw engineError(database.lastError());
    checkIntegrity(database);
    // Compares table names and row counts, not the contents of the rows.
    if (countRows(database) != expected)
        throw CDatabaseError(QStringLiteral("压缩后的数据库与原数据库的表或记录数不一致"));
}

} // namespace

CDatabaseError engineError(const QSqlError &error)
{
    // Prefers the engine's own message and falls back to Qt's full text when there is none.
    const QString text = error.databaseText();
    return CDatabaseError(text.isEmpty() ? error.text() : text);
}

QString quotedIdentifier(QString name)
{
    // Doubles inner quotes: a"b becomes "a""b". The name is taken by value because replace()
    // changes it in place.
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QSqlQuery runStatement(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    // Has to be set before exec. Rows are then not cached, so callers can walk the result only
    // once, from first to last.
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw engineError(query.lastError());
    return query;
}

ScopedConnection::ScopedConnection(const QString &path, Mode mode)
    : m_name(uniqueConnectionName())
{
    // Nothing is opened yet; a missing file shows up only when the caller calls open().
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (mode == Mode::ReadOnly) {
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        database.setDatabaseName(readWriteUri(path));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    }
}

ScopedConnection::~ScopedConnection()
{
    // The false stops Qt from opening the connection just to close it. Handles and queries
    // obtained from database() must be gone by now, because Qt warns about removing a connection
    // still in use and its queries stop working.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void verifyDatabase(const QSqlDatabase &database, const QString &password)
{
    // open() is not const, hence the copy. Both handles share one connection, so the caller's
    // database is open afterwards.
    QSqlDatabase connection = database;
    if (!connection.open())
        throw engineError(connection.lastError());
    // Comes first, so that a wrong password is reported without reading through the whole file.
    checkPassword(connection, password);
    checkIntegrity(connection);
}

// Returns true only if the mode was changed, which tells the caller whether there is a write-ahead
// log mode to restore with enterWriteAheadLog.
bool leaveWriteAheadLog(const QSqlDatabase &database)
{
    if (firstValue(database, QStringLiteral("PRAGMA journal_mode")) != QLatin1String("wal"))
        return false;
    setJournalMode(database, QStringLiteral("DELETE"));
    return true;
}

void enterWriteAheadLog(const QString &path)
{
    ScopedConnection connection(path, ScopedConnection::Mode::ReadWrite);
    QSqlDatabase database = connection.database();
    if (!database.open())
        throw engineError(database.lastError());
    // SQLite stores this mode in the file itself, so it lasts after this connection closes.
    setJournalMode(database, QStringLiteral("WAL"));
}

void compactInto(const QSqlDatabase &database, const QString &destinationPath)
{
    // Recorded before anything is written, so that a failure removes only a file this call
    // created. SQLite refuses to vacuum into a file that already has content, and that file then
    // stays.
    const bool existed = QFileInfo::exists(destinationPath);
    try {
        // Counted before the copy is made; a change to the source in between would make the
        // comparison fail.
        const TableRows rows = countRows(database);
        vacuumInto(database, destinationPath);
        checkCopy(destinationPath, rows);
    } catch (const CDatabaseError &) {
        // The connection checkCopy used has been closed while the exception left it, so it no
        // longer holds the file.
        if (!existed)
            QFile::remove(destinationPath);
        throw;
    }
}

} // namespace kalvo
