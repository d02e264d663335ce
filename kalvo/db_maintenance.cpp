#include "kalvo.h"

#include "db_connection.h"
#include "ini_document.h"
#include "message_sink.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

namespace {

// Runs one maintenance; an engine error is shown to the user.
template <typename Maintenance>
bool runShowingErrors(Maintenance maintenance)
{
    try {
        maintenance();
        return true;
    } catch (const CDatabaseError &error) {
        kalvo::showMessage(QString(), error.description());
        return false;
    }
}

// The copy is made over a read-write connection, although the source is only read: only so can the
// engine first recover the source in place.
void copyCompacted(const QString &sourcePath, const QString &destinationPath, const QString &password)
{
    kalvo::ScopedConnection source(sourcePath, kalvo::ScopedConnection::Mode::ReadWrite);
    kalvo::verifyDatabase(source.database(), password);
    kalvo::compactInto(source.database(), destinationPath);
}

// A database in write-ahead-log mode leaves it for the repair, since only a database whose file alone
// holds it can be moved: its log keeps the old name. Whichever file has the database's name at the end,
// the repaired one or the original put back, is put into that mode again.
class WriteAheadLogKept
{
public:
    explicit WriteAheadLogKept(QString databasePath) : m_databasePath(std::move(databasePath)) {}
    ~WriteAheadLogKept()
    {
        if (!m_left)
            return;
        try {
            kalvo::enterWriteAheadLog(m_databasePath);
        } catch (const CDatabaseError &) {
            // The database is whole either way; it only keeps the rollback journal.
        }
    }
    WriteAheadLogKept(const WriteAheadLogKept &) = delete;
    WriteAheadLogKept &operator=(const WriteAheadLogKept &) = delete;

    void leave(const QSqlDatabase &database) { m_left = kalvo::leaveWriteAheadLog(database); }

private:
    QString m_databasePath;
    bool m_left = false;
};

// Gives the compacted file the database's name, the database keeping the backup's name until then.
void swapIn(const QString &compactedPath, const QString &databasePath, const QString &backupPath)
{
    QFile database(databasePath);
    if (!database.rename(backupPath))
        throw CDatabaseError(database.errorString());
    QFile compacted(compactedPath);
    if (!compacted.rename(databasePath)) {
        const CDatabaseError error(compacted.errorString());
        QFile::rename(backupPath, databasePath);
        throw error;
    }
    QFile::remove(backupPath);
}

// The compacted file is made private to its owner; it gets the database's mode before it takes its place.
void keepMode(const QString &databasePath, QFile &compacted)
{
    // The user bits only say what this process may do; the owner's, group's and others' are the mode.
    const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    if (!compacted.setPermissions(QFile::permissions(databasePath) & ~userBits))
        throw CDatabaseError(compacted.errorString());
}

// The compacted database is made beside the original, under a name of its own that nothing else uses,
// and takes the original's name only after it has passed its checks.
void pactInPlace(const QString &databasePath, const QString &backupPath, const QString &password)
{
    QTemporaryFile compacted(databasePath + QStringLiteral(".XXXXXX"));
    if (!compacted.open())
        throw CDatabaseError(compacted.errorString());
    // Asking for the name gives the file one where it was made nameless; the engine then opens it anew.
    const QString compactedPath = compacted.fileName();
    compacted.close();
    WriteAheadLogKept journalMode(databasePath);
    {
        kalvo::ScopedConnection source(databasePath, kalvo::ScopedConnection::Mode::ReadWrite);
        kalvo::verifyDatabase(source.database(), password);
        journalMode.leave(source.database());
        kalvo::compactInto(source.database(), compactedPath);
    }
    keepMode(databasePath, compacted);
    swapIn(compactedPath, databasePath, backupPath);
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
    if (!QFileInfo(databasePath).isFile())
        return 1;
    const QString backupPath = base + QStringLiteral("_bak.mdb");
    return runShowingErrors([&] { pactInPlace(databasePath, backupPath, password); }) ? 0 : 2;
}

bool RepairAndCopyDB(const QString &sourcePath, const QString &destinationPath,
                     const QString &password)
{
    return runShowingErrors([&] {
        copyCompacted(kalvo::localFilePath(sourcePath), kalvo::localFilePath(destinationPath), password);
    });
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
                                     QStringLiteral("SELECT * FROM ") + kalvo::quotedIdentifier(table));
    const QSqlRecord fields = query.record();
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.fieldName(i) == column)
            return true;
    }
    return false;
}
