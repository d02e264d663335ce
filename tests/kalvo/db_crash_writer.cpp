// Leaves a database as a crash does: commits rows into table t1 of the file named by the second
// argument, begins one more transaction and writes into it until the engine has had to put some of it
// into the files, says "written" and waits to be killed before the COMMIT.
//   journal: rollback journal; the file holds pages of the open transaction, its hot journal the old ones.
//   wal:     write-ahead log, never checkpointed; the log holds the commits and frames of the open one.
// Committed: ZoneID 0..99, then ZoneID 50..59 deleted and 200..209 added in a second transaction.
// Open transaction: ZoneID 1000..1299 added, 0..9 deleted, every ZoneName changed.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

void run(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(statement)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(query.lastError().text()));
        std::exit(1);
    }
}

void insertRows(int first, int last, int padding)
{
    for (int id = first; id <= last; ++id)
        run(QStringLiteral("INSERT INTO t1 VALUES (%1, '防区%1', randomblob(%2))").arg(id).arg(padding));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    const bool wal = arguments.at(1) == QLatin1String("wal");
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(arguments.at(2));
    if (!database.open())
        return 1;
    if (wal) {
        run(QStringLiteral("PRAGMA journal_mode = WAL"));
        run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    run(QStringLiteral("CREATE TABLE t1 (ZoneID INTEGER, ZoneName TEXT, Padding BLOB)"));
    run(QStringLiteral("BEGIN"));
    insertRows(0, 99, 100);
    run(QStringLiteral("COMMIT"));
    run(QStringLiteral("BEGIN"));
    run(QStringLiteral("DELETE FROM t1 WHERE ZoneID BETWEEN 50 AND 59"));
    insertRows(200, 209, 100);
    run(QStringLiteral("COMMIT"));

    // A cache this small makes the engine write pages of the open transaction out long before COMMIT.
    run(QStringLiteral("PRAGMA cache_size = 2"));
    run(QStringLiteral("BEGIN"));
    insertRows(1000, 1299, 2000);
    run(QStringLiteral("DELETE FROM t1 WHERE ZoneID < 10"));
    run(QStringLiteral("UPDATE t1 SET ZoneName = 'uncommitted'"));
    QTextStream(stdout) << "written" << Qt::endl;
    QTextStream(stdin).readLine();
    return 3;
}
