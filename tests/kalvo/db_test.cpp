/*
 * Tests the in-place compacting, the copying and the schema queries on real SQLite files, in a
 * folder made anew for each test. The tests create a database, call the function and compare the
 * folder's file list, the file bytes and the rows, so a left-over backup or journal is noticed as
 * well as lost data. Messages meant for the user are collected in m_shown by a sink that is set in
 * init() and replaced in cleanup(). For the crash cases a separate process is killed inside its
 * transaction.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPasswordDigestor>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

struct ShownMessage
{
    QString title;
    QString text;
};

// A connection of the test's own to one SQLite file.
class TestConnection
{
public:
    explicit TestConnection(const QString &path)
    {
        // Each object has its own connection name, so a second one can be opened on the same file
        // while the first is in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        database.open();
    }
    // Qt wants queries on a connection gone before it is removed. The helpers below declare the
    // query after the connection, so it is destroyed first.
    ~TestConnection() { QSqlDatabase::removeDatabase(m_name); }

    // With false a closed connection stays closed; by default Qt would open it again, and
    // queryErrorsAreThrown() needs it closed.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

    void run(const QString &statement) const
    {
        QSqlQuery query(database());
        // A failed check returns from run() only: the test is marked as failed, but the caller
        // goes on with its next statement.
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }

    void close() { QSqlDatabase::database(m_name, false).close(); }

private:
    // Made from the object's address, which no two living objects share.
    QString m_name = QStringLiteral("test_%1").arg(quintptr(this));
};

} // namespace

// Database maintenance over real SQLite files in a fresh folder per test.
class DbTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pactOfMissingFileTouchesNothing();
    void pactCompactsInPlace_data();
    void pactCompactsInPlace();
    void pactEngineErrorRestoresFile_data();
    void pactEngineErrorRestoresFile();
    void pactWithStaleBackupKeepsBothFiles();
    void failedPactPutsTheWriteAheadLogModeBack();
    void crashedDatabaseKeepsEveryCommittedRow_data();
    void crashedDatabaseKeepsEveryCommittedRow();
    void pactOfDatabaseInUseChangesNothing();
    void copyMakesNewFileAndKeepsSource();
    void copyFailures_data();
    void copyFailures();
    void tableNamesAreAppended();
    void existItemComparesExactly_data();
    void existItemComparesExactly();
    void tableNameCannotChangeTheStatement();
    void queryErrorsAreThrown();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void makeDatabase(const QString &name, const QString &password = QString());
    QStringList filesInFolder() const;
    static QStringList valuesOfT1(const QString &file);
    static QString firstValue(const QString &file, const QString &statement);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Filled by the sink in the order of the messages; emptied before each test.
    QList<ShownMessage> m_shown;
    // The sink that was active before the test, put back in cleanup().
    KalvoMessageSink m_previousSink;
};

void DbTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_shown.clear();
    // The sink refers to this object and its list, so it must not stay set beyond the test.
    m_previousSink = SetKalvoMessageSink([this](const QString &title, const QString &text) {
        m_shown.append({title, text});
    });
}

void DbTest::cleanup()
{
    SetKalvoMessageSink(m_previousSink);
    m_dir.reset();
}

// A database with user tables t1 and t2 (t2 counting its rows) and many free pages, optionally
// protected by a password.
void DbTest::makeDatabase(const QString &name, const QString &password)
{
    TestConnection connection(path(name));
    connection.run(QStringLiteral("CREATE TABLE t1 (ZoneID INTEGER, ZoneName TEXT)"));
    // AUTOINCREMENT makes SQLite keep an internal table of its own beside the user tables, which
    // the listing of table names has to leave out.
    connection.run(QStringLiteral("CREATE TABLE t2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Note TEXT)"));
    // One transaction for all rows; otherwise each INSERT would be committed to disk by itself.
    connection.run(QStringLiteral("BEGIN"));
    // Each name is padded with 500 blanks so that the 200 rows fill many pages. Deleting 198 of
    // them frees most of these pages, and trimming leaves the rows "防区0" and "防区1".
    for (int i = 0; i < 200; ++i)
        connection.run(QStringLiteral("INSERT INTO t1 VALUES (%1, '防区%1' || printf('%.500c', ' '))").arg(i));
    connection.run(QStringLiteral("COMMIT"));
    connection.run(QStringLiteral("DELETE FROM t1 WHERE ZoneID >= 2"));
    connection.run(QStringLiteral("UPDATE t1 SET ZoneName = trim(ZoneName)"));
    connection.run(QStringLiteral("INSERT INTO t2 (Note) VALUES ('x')"));
    // Null means no password table; an empty string that is not null would still create one.
    if (password.isNull())
        return;
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    // The derivation uses the raw salt, while the table stores salt and hash as hex text. The 1000
    // rounds must agree with the Iterations value inserted below.
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                              password.toUtf8(), salt, 1000, 32);
    connection.run(QStringLiteral("CREATE TABLE tb_DbAuth (Salt TEXT, Hash TEXT, Iterations INTEGER)"));
    connection.run(QStringLiteral("INSERT INTO tb_DbAuth VALUES ('%1', '%2', 1000)")
                       .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex())));
}

QStringList DbTest::filesInFolder() const
{
    // Folders are listed too, and the order is by name, so the result can be compared with a fixed
    // list.
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList DbTest::valuesOfT1(const QString &file)
{
    TestConnection connection(file);
    QSqlQuery query(connection.database());
    // A failing query leaves the list empty, which the caller's comparison then reports.
    query.exec(QStringLiteral("SELECT ZoneName FROM t1 ORDER BY ZoneID"));
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

QString DbTest::firstValue(const QString &file, const QString &statement)
{
    TestConnection connection(file);
    QSqlQuery query(connection.database());
    return query.exec(statement) && query.next() ? query.value(0).toString() : QString();
}

namespace {

// The file header counts the free pages (a big-endian number at byte 36); the count is raised by one
// above the pages the free list holds. Returns the true count.
quint32 raiseFreePageCount(QByteArray &bytes)
{
    constexpr qsizetype FreePageCountAt = 36;
    const quint32 count = qFromBigEndian<quint32>(bytes.constData() + FreePageCountAt);
    qToBigEndian<quint32>(count + 1, bytes.data() + FreePageCountAt);
    return count;
}

// Runs the crash writer on a new database file and kills it in its open transaction.
void leaveCrashed(const QString &log, const QString &file)
{
    QProcess writer;
    // The writer's errors go to the test's own error output, so the channel read below carries
    // nothing but its "written" line.
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(KALVO_DB_CRASH_WRITER), {log, file});
    QVERIFY(writer.waitForStarted());
    // The line may arrive in pieces, so the loop waits until it is complete. It is printed only
    // after the open transaction has been written to.
    while (!writer.canReadLine())
        QVERIFY2(writer.waitForReadyRead(60000), "the crash writer ended before its transaction was written");
    QCOMPARE(writer.readLine(), QByteArray("written\n"));
    writer.kill();
    QVERIFY(writer.waitForFinished());
    // A normal exit would mean that the writer ended by itself and not by being killed in its
    // transaction.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
}

// The rows of t1 the crash writer committed, as "ZoneID ZoneName".
QStringList committedRows()
{
    QStringList rows;
    for (int id = 0; id < 210; ++id) {
        // 50..59 were deleted and 200..209 added in the second commit, which leaves 50 + 40 + 10 =
        // 100 rows.
        if (id < 50 || (id >= 60 && id < 100) || id >= 200)
            rows.append(QStringLiteral("%1 防区%1").arg(id));
    }
    return rows;
}

QStringList rowsOfT1(const QString &file)
{
    TestConnection connection(file);
    QSqlQuery query(connection.database());
    query.exec(QStringLiteral("SELECT ZoneID, ZoneName FROM t1 ORDER BY ZoneID"));
    QStringList rows;
    while (query.next())
        rows.append(query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString());
    return rows;
}

} // namespace

void DbTest::pactOfMissingFileTouchesNothing()
{
    // The path is given without the .mdb ending. In these tests 0 means success, 1 a missing file
    // and 2 a failure of the repair; the missing file brings no message.
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QStringLiteral("417")), 1);
    QCOMPARE(filesInFolder(), QStringList());
    QVERIFY(m_shown.isEmpty());
}

void DbTest::pactCompactsInPlace_data()
{
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("givenPassword");
    // A database without a password table accepts whatever password is given.
    QTest::newRow("no password table") << QString() << QStringLiteral("anything");
    QTest::newRow("right password") << QStringLiteral("417") << QStringLiteral("417");
}

void DbTest::pactCompactsInPlace()
{
    QFETCH(QString, storedPassword);
    QFETCH(QString, givenPassword);
    makeDatabase(QStringLiteral("B.mdb"), storedPassword);
    const qint64 sizeBefore = QFileInfo(path(QStringLiteral("B.mdb"))).size();
    // Set by hand after the file was made, so a replacement file with default rights would be
    // noticed.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path(QStringLiteral("B.mdb")), permissions));
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), givenPassword), 0);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb")}));
    // Qt reports the current user's rights in these bits in addition to the owner's, so they are
    // masked out before the comparison.
    const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(path(QStringLiteral("B.mdb"))) & ~userBits, permissions);
    // The free pages left by makeDatabase() must be gone.
    QVERIFY(QFileInfo(path(QStringLiteral("B.mdb"))).size() < sizeBefore);
    QCOMPARE(valuesOfT1(path(QStringLiteral("B.mdb"))),
             QStringList({QStringLiteral("防区0"), QStringLiteral("防区1")}));
    QVERIFY(m_shown.isEmpty());
    // The password table has to survive the compacting: a wrong password is still refused
    // afterwards.
    if (!storedPassword.isNull())
        QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), storedPassword + QLatin1Char('x')), 2);
}

void DbTest::pactEngineErrorRestoresFile_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QString>("password");
    // A null description means that the message must merely not be empty, because its wording
    // comes from the engine.
    QTest::addColumn<QString>("description");
    QTest::newRow("wrong password") << QByteArray() << QStringLiteral("418") << QStringLiteral("数据库密码错误");
    QTest::newRow("not a database") << QByteArray("garbage") << QStringLiteral("417") << QString();
    QTest::newRow("damaged pages") << QByteArray("pages") << QStringLiteral("417") << QString();
    // Every table still reads and the copy would be made; only the engine's own check sees the damage.
    QTest::newRow("free-page count") << QByteArray("freelist") << QStringLiteral("417") << QString();
}

void DbTest::pactEngineErrorRestoresFile()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, password);
    QFETCH(QString, description);
    const QString file = path(QStringLiteral("B.mdb"));
    makeDatabase(QStringLiteral("B.mdb"), QStringLiteral("417"));
    QByteArray bytes = readTestFile(file);
    // "garbage" replaces the whole content, "pages" overwrites bytes 4096 to 8191 and so leaves
    // the file header readable, and "freelist" changes a single number in that header. The test
    // for a count above 0 makes sure that there are free pages at all.
    if (damage == "garbage")
        bytes = QByteArray(8192, 'x');
    else if (damage == "pages")
        bytes.replace(4096, 4096, QByteArray(4096, '\x5a'));
    else if (damage == "freelist")
        QVERIFY(raiseFreePageCount(bytes) > 0);
    writeTestFile(file, bytes);
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), password), 2);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb")}));
    // Compared with the damaged bytes: a failed repair must give back exactly the file it found.
    QCOMPARE(readTestFile(file), bytes);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().title, QString());
    QVERIFY(!m_shown.first().text.isEmpty());
    if (!description.isNull())
        QCOMPARE(m_shown.first().text, description);
}

// A backup left from an earlier run blocks the repair; neither file may be lost or overwritten.
void DbTest::pactWithStaleBackupKeepsBothFiles()
{
    makeDatabase(QStringLiteral("B.mdb"));
    makeDatabase(QStringLiteral("B_bak.mdb"));
    const QByteArray database = readTestFile(path(QStringLiteral("B.mdb")));
    // The added text makes the backup differ from the database, so a swap of the two files could
    // not pass unnoticed.
    writeTestFile(path(QStringLiteral("B_bak.mdb")), readTestFile(path(QStringLiteral("B_bak.mdb"))) + "stale");
    const QByteArray backup = readTestFile(path(QStringLiteral("B_bak.mdb")));
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QString()), 2);
    QCOMPARE(readTestFile(path(QStringLiteral("B.mdb"))), database);
    QCOMPARE(readTestFile(path(QStringLiteral("B_bak.mdb"))), backup);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb"), QStringLiteral("B_bak.mdb")}));
}

// The repair takes a database out of write-ahead-log mode while it works; a failure leaves it in that
// mode as before.
void DbTest::failedPactPutsTheWriteAheadLogModeBack()
{
    makeDatabase(QStringLiteral("B.mdb"));
    // Write-ahead-log mode is recorded in the file itself and remains after this connection is
    // closed.
    QCOMPARE(firstValue(path(QStringLiteral("B.mdb")), QStringLiteral("PRAGMA journal_mode = WAL")),
             QStringLiteral("wal"));
    // A backup in the way is the cause of failure here, as in the test before.
    makeDatabase(QStringLiteral("B_bak.mdb"));
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QString()), 2);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb"), QStringLiteral("B_bak.mdb")}));
    QCOMPARE(firstValue(path(QStringLiteral("B.mdb")), QStringLiteral("PRAGMA journal_mode")),
             QStringLiteral("wal"));
    QCOMPARE(valuesOfT1(path(QStringLiteral("B.mdb"))),
             QStringList({QStringLiteral("防区0"), QStringLiteral("防区1")}));
}

void DbTest::crashedDatabaseKeepsEveryCommittedRow_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("copy");
    QTest::newRow("hot journal, repair in place") << QStringLiteral("journal") << false;
    QTest::newRow("hot journal, copy") << QStringLiteral("journal") << true;
    QTest::newRow("write-ahead log, repair in place") << QStringLiteral("wal") << false;
    QTest::newRow("write-ahead log, copy") << QStringLiteral("wal") << true;
}

// A database whose writer was killed in a transaction: its journal or log beside the file belongs to it.
// Every committed row survives the maintenance, no row of the open transaction appears, and no journal
// or log is left behind that the engine could later play into the new file.
void DbTest::crashedDatabaseKeepsEveryCommittedRow()
{
    QFETCH(QString, log);
    QFETCH(bool, copy);
    const QString file = path(QStringLiteral("B.mdb"));
    leaveCrashed(log, file);
    // A failed check in leaveCrashed() returns from that function only, so the test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;
    const bool wal = log == QLatin1String("wal");
    // Without a filled log or journal there would be nothing to recover and the test would prove
    // nothing. A missing file has size 0 and fails as well.
    QVERIFY(QFileInfo(file + (wal ? QStringLiteral("-wal") : QStringLiteral("-journal"))).size() > 0);

    const QString copyFile = path(QStringLiteral("copy.mdb"));
    if (copy)
        QVERIFY(RepairAndCopyDB(file, copyFile, QString()));
    else
        QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QString()), 0);
    QVERIFY2(m_shown.isEmpty(), m_shown.isEmpty() ? "" : qPrintable(m_shown.first().text));
    QStringList expectedFiles{QStringLiteral("B.mdb")};
    if (copy)
        expectedFiles.append(QStringLiteral("copy.mdb"));
    // Listed before the test opens a database itself: opening one could recover and remove a
    // left-over journal and so hide it.
    QCOMPARE(filesInFolder(), expectedFiles);

    const QString result = copy ? copyFile : file;
    QCOMPARE(rowsOfT1(result), committedRows());
    QCOMPARE(firstValue(result, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // When copying, this looks at the source, which must hold the committed rows too; in place it
    // is the same file as the result.
    QCOMPARE(rowsOfT1(file), committedRows());
    // The journal mode is kept by the repair; "delete" is SQLite's ordinary rollback journal.
    if (!copy)
        QCOMPARE(firstValue(file, QStringLiteral("PRAGMA journal_mode")),
                 wal ? QStringLiteral("wal") : QStringLiteral("delete"));
}

// Another connection still holds the database, with commits only in its write-ahead log: a file put in
// its place would lose them and whatever it writes next. The repair refuses with the engine's words.
void DbTest::pactOfDatabaseInUseChangesNothing()
{
    makeDatabase(QStringLiteral("B.mdb"));
    TestConnection holder(path(QStringLiteral("B.mdb")));
    holder.run(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Without automatic checkpoints the row inserted next stays in the log and does not reach the
    // main file.
    holder.run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    holder.run(QStringLiteral("INSERT INTO t1 VALUES (7, '防区7')"));

    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QString()), 2);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().text, QStringLiteral("database is locked"));
    // The log and its shared-memory file belong to the open holder and must still be there.
    QCOMPARE(filesInFolder(),
             QStringList({QStringLiteral("B.mdb"), QStringLiteral("B.mdb-shm"), QStringLiteral("B.mdb-wal")}));
    // The holder must be able to go on writing after the refusal, and this row must be found in
    // the file as well.
    holder.run(QStringLiteral("INSERT INTO t1 VALUES (8, '防区8')"));
    // Closing the last connection moves the log into the database file, so rows 7 and 8 are then
    // read from there.
    holder.close();
    QCOMPARE(valuesOfT1(path(QStringLiteral("B.mdb"))),
             QStringList({QStringLiteral("防区0"), QStringLiteral("防区1"), QStringLiteral("防区7"),
                          QStringLiteral("防区8")}));
}

void DbTest::copyMakesNewFileAndKeepsSource()
{
    makeDatabase(QStringLiteral("source.mdb"), QStringLiteral("417"));
    const QByteArray source = readTestFile(path(QStringLiteral("source.mdb")));
    // Here both paths carry their full file names, unlike the path given to RepairAndPactDB.
    QVERIFY(RepairAndCopyDB(path(QStringLiteral("source.mdb")), path(QStringLiteral("copy.mdb")),
                            QStringLiteral("417")));
    // The source must stay the same byte for byte, not merely in its rows.
    QCOMPARE(readTestFile(path(QStringLiteral("source.mdb"))), source);
    QCOMPARE(valuesOfT1(path(QStringLiteral("copy.mdb"))),
             QStringList({QStringLiteral("防区0"), QStringLiteral("防区1")}));
    QVERIFY(m_shown.isEmpty());
}

void DbTest::copyFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("filesAfter");
    QTest::newRow("wrong password") << QStringLiteral("a.mdb") << QStringLiteral("copy.mdb")
                                    << QStringLiteral("418") << QStringList({QStringLiteral("a.mdb")});
    QTest::newRow("missing source") << QStringLiteral("none.mdb") << QStringLiteral("copy.mdb")
                                    << QStringLiteral("417") << QStringList({QStringLiteral("a.mdb")});
    // Source and destination are the same file, so going ahead would destroy the source; the byte
    // comparison in the test would show it.
    QTest::newRow("destination exists")
        << QStringLiteral("a.mdb") << QStringLiteral("a.mdb") << QStringLiteral("417")
        << QStringList({QStringLiteral("a.mdb")});
    QTest::newRow("destination folder missing")
        << QStringLiteral("a.mdb") << QStringLiteral("no/copy.mdb") << QStringLiteral("417")
        << QStringList({QStringLiteral("a.mdb")});
}

void DbTest::copyFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, password);
    QFETCH(QStringList, filesAfter);
    makeDatabase(QStringLiteral("a.mdb"), QStringLiteral("417"));
    const QByteArray before = readTestFile(path(QStringLiteral("a.mdb")));
    QVERIFY(!RepairAndCopyDB(path(source), path(destination), password));
    // A failed copy must leave neither a half-made destination nor a temporary file.
    QCOMPARE(filesInFolder(), filesAfter);
    QCOMPARE(readTestFile(path(QStringLiteral("a.mdb"))), before);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().title, QString());
    QVERIFY(!m_shown.first().text.isEmpty());
}

void DbTest::tableNamesAreAppended()
{
    makeDatabase(QStringLiteral("a.mdb"), QStringLiteral("417"));
    TestConnection connection(path(QStringLiteral("a.mdb")));
    // The list is not empty at the start: names are added behind those already there, and the
    // returned count covers the added ones only.
    QStringList names{QStringLiteral("kept")};
    // The file also holds the password table and SQLite's internal table; neither may be listed or
    // counted.
    QCOMPARE(GetAllTableName(connection.database(), names), 2);
    QCOMPARE(names, QStringList({QStringLiteral("kept"), QStringLiteral("t1"), QStringLiteral("t2")}));
}

void DbTest::existItemComparesExactly_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("exists");
    QTest::newRow("first column") << QStringLiteral("ZoneID") << true;
    QTest::newRow("last column") << QStringLiteral("ZoneName") << true;
    // SQLite itself ignores letter case in column names, so the exact comparison has to be made by
    // ExistItem.
    QTest::newRow("other letter case") << QStringLiteral("zoneid") << false;
    QTest::newRow("prefix only") << QStringLiteral("Zone") << false;
    QTest::newRow("missing") << QStringLiteral("TerID") << false;
}

void DbTest::existItemComparesExactly()
{
    QFETCH(QString, column);
    QFETCH(bool, exists);
    makeDatabase(QStringLiteral("a.mdb"));
    TestConnection connection(path(QStringLiteral("a.mdb")));
    QCOMPARE(ExistItem(connection.database(), QStringLiteral("t1"), column), exists);
}

void DbTest::tableNameCannotChangeTheStatement()
{
    makeDatabase(QStringLiteral("a.mdb"));
    TestConnection connection(path(QStringLiteral("a.mdb")));
    // A doubled quote inside a quoted SQL name stands for one quote, so the table is called odd
    // "name.
    connection.run(QStringLiteral("CREATE TABLE \"odd \"\"name\" (Kind TEXT)"));
    QVERIFY(ExistItem(connection.database(), QStringLiteral("odd \"name"), QStringLiteral("Kind")));
    // Put into the statement unquoted, this would be a valid join with a ZoneID column. Taken as
    // one name it is a table that does not exist, so the call must throw.
    QVERIFY_THROWS_EXCEPTION(CDatabaseError,
                             ExistItem(connection.database(), QStringLiteral("t2 JOIN t1"),
                                       QStringLiteral("ZoneID")));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError,
                             ExistItem(connection.database(), QStringLiteral("t1\"; DROP TABLE t2; --"),
                                       QStringLiteral("ZoneID")));
    QStringList names;
    // The tables t1, t2 and the odd one make three, which shows that the DROP TABLE in the name
    // above was not carried out.
    QCOMPARE(GetAllTableName(connection.database(), names), 3);
}

void DbTest::queryErrorsAreThrown()
{
    makeDatabase(QStringLiteral("a.mdb"));
    TestConnection connection(path(QStringLiteral("a.mdb")));
    try {
        ExistItem(connection.database(), QStringLiteral("tb_None"), QStringLiteral("ID"));
        // Reached only if the call did not throw.
        QFAIL("a missing table must throw");
    } catch (const CDatabaseError &error) {
        QVERIFY(error.description().contains(QStringLiteral("tb_None")));
        QCOMPARE(QString::fromUtf8(error.what()), error.description());
    }
    connection.close();
    QStringList names;
    // A closed connection and a default-made one must throw as well; a result of 0 or false would
    // look like an empty database or a missing column.
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, GetAllTableName(connection.database(), names));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, GetAllTableName(QSqlDatabase(), names));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, ExistItem(QSqlDatabase(), QStringLiteral("t1"), QStringLiteral("ZoneID")));
    // The failed calls must not have added anything to the list.
    QCOMPARE(names, QStringList());
}

QTEST_GUILESS_MAIN(DbTest)
#include "db_test.moc"
