#include "kalvo.h"

#include "db_connection.h"
#include "ini_file.h"
#include "message_sink.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Compacts a verified source into a new file; an engine error is shown to the user.
bool compactShowingErrors(const QString &sourcePath, const QString &destinationPath,
                          const QString &password)
{
    try {
        kalvo::ScopedConnection source(sourcePath, kalvo::ScopedConnection::Mode::ReadOnly);
        kalvo::verifyDatabase(source.database(), password);
        kalvo::compactInto(source.database(), destinationPath);
        return true;
    } catch (const CDatabaseError &error) {
        kalvo::showMessage(QString(), error.description());
        return false;
    }
}

void requireOpen(const QSqlDatabase &connection)
{
    if (!connection.isValid() || !connection.isOpen())
        throw CDatabaseError(QStringLiteral("数据库连接未打开"));
}

QSqlQuery runQuery(const QSqlDatabase &connection, const QString &statement)
{
    requireOpen(connection);
    return kalvo::runStatement(connection, statement);
}

// Table names come from callers; as a quoted identifier a name can only ever name a table.
QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

CDatabaseError::CDatabaseError(const QString &description)
    : m_description(description)
    , m_utf8(description.toUtf8())
{
}

const char *CDatabaseError::what() const noexcept
{
    return m_utf8.constData();
}

QString CDatabaseError::description() const
{
    return m_description;
}

int RepairAndPactDB(const QString &basePath, const QString &password)
{
    const QString base = kalvo::localFilePath(basePath);
    const QString databasePath = base + QStringLiteral(".mdb");
    const QString backupPath = base + QStringLiteral("_bak.mdb");
    if (!QFileInfo(databasePath).isFile())
        return 1;
    QFile::rename(databasePath, backupPath);
    if (compactShowingErrors(backupPath, databasePath, password)) {
        QFile::remove(backupPath);
        return 0;
    }
    QFile::rename(backupPath, databasePath);
    return 2;
}

bool RepairAndCopyDB(const QString &sourcePath, const QString &destinationPath,
                     const QString &password)
{
    return compactShowingErrors(kalvo::localFilePath(sourcePath),
                                kalvo::localFilePath(destinationPath), password);
}

// Names starting with "sqlite_" are the engine's own tables, and tb_DbAuth holds the password hash,
// which stands in for a password of the engine rather than user data.
int GetAllTableName(const QSqlDatabase &connection, QStringList &names)
{
    QSqlQuery tables = runQuery(connection,
                                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                               "AND name <> 'tb_DbAuth' ORDER BY rowid"));
    int count = 0;
    for (; tables.next(); ++count)
        names.append(tables.value(0).toString());
    return count;
}

bool ExistItem(const QSqlDatabase &connection, const QString &table, const QString &column)
{
    const QSqlQuery query = runQuery(connection,
                                     QStringLiteral("SELECT * FROM ") + quotedIdentifier(table));
    const QSqlRecord fields = query.record();
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.fieldName(i) == column)
            return true;
    }
    return false;
}
