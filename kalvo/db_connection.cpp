#include "db_connection.h"

#include "kalvo.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kalvo {

namespace {

constexpr int passwordHashBytes = 32;

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kalvo_maintenance_%1").arg(counter.fetchAndAddRelaxed(1));
}

bool hasAuthTable(const QSqlDatabase &database)
{
    QSqlQuery query = runStatement(database, QStringLiteral("SELECT count(*) FROM sqlite_master "
                                                   "WHERE type = 'table' AND name = 'tb_DbAuth'"));
    return query.next() && query.value(0).toInt() > 0;
}

bool passwordMatches(const QSqlQuery &stored, const QString &password)
{
    const QByteArray salt = QByteArray::fromHex(stored.value(0).toString().toLatin1());
    const QByteArray hash = QByteArray::fromHex(stored.value(1).toString().toLatin1());
    const int iterations = stored.value(2).toInt();
    if (iterations <= 0)
        return false;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, passwordHashBytes)
           == hash;
}

void checkPassword(const QSqlDatabase &database, const QString &password)
{
    if (!hasAuthTable(database))
        return;
    QSqlQuery stored = runStatement(database, QStringLiteral("SELECT Salt, Hash, Iterations FROM tb_DbAuth"));
    if (!stored.next() || !passwordMatches(stored, password))
        throw CDatabaseError(QStringLiteral("数据库密码错误"));
}

void checkIntegrity(const QSqlDatabase &database)
{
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

} // namespace

CDatabaseError engineError(const QSqlError &error)
{
    const QString text = error.databaseText();
    return CDatabaseError(text.isEmpty() ? error.text() : text);
}

QSqlQuery runStatement(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw engineError(query.lastError());
    return query;
}

ScopedConnection::ScopedConnection(const QString &path, Mode mode)
    : m_name(uniqueConnectionName())
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(path);
    if (mode == Mode::ReadOnly)
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
}

ScopedConnection::~ScopedConnection()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void verifyDatabase(const QSqlDatabase &database, const QString &password)
{
    QSqlDatabase connection = database;
    if (!connection.open())
        throw engineError(connection.lastError());
    checkPassword(connection, password);
    checkIntegrity(connection);
}

void compactInto(const QSqlDatabase &database, const QString &destinationPath)
{
    const bool existed = QFileInfo::exists(destinationPath);
    QSqlQuery vacuum(database);
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(destinationPath);
    if (vacuum.exec())
        return;
    const CDatabaseError error = engineError(vacuum.lastError());
    if (!existed)
        QFile::remove(destinationPath);
    throw error;
}

} // namespace kalvo
