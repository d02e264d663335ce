#include "kalvo/kalvo.h"

#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPasswordDigestor>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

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
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        database.open();
    }
    ~TestConnection() { QSqlDatabase::removeDatabase(m_name); }

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

    void run(const QString &statement) const
    {
        QSqlQuery query(database());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }

    void close() { QSqlDatabase::database(m_name, false).close(); }

private:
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

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<ShownMessage> m_shown;
    KalvoMessageSink m_previousSink;
};

void DbTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_shown.clear();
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
    connection.run(QStringLiteral("CREATE TABLE t2 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Note TEXT)"));
    connection.run(QStringLiteral("BEGIN"));
    for (int i = 0; i < 200; ++i)
        connection.run(QStringLiteral("INSERT INTO t1 VALUES (%1, '防区%1' || printf('%.500c', ' '))").arg(i));
    connection.run(QStringLiteral("COMMIT"));
    connection.run(QStringLiteral("DELETE FROM t1 WHERE ZoneID >= 2"));
    connection.run(QStringLiteral("UPDATE t1 SET ZoneName = trim(ZoneName)"));
    connection.run(QStringLiteral("INSERT INTO t2 (Note) VALUES ('x')"));
    if (password.isNull())
        return;
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                              password.toUtf8(), salt, 1000, 32);
    connection.run(QStringLiteral("CREATE TABLE tb_DbAuth (Salt TEXT, Hash TEXT, Iterations INTEGER)"));
    connection.run(QStringLiteral("INSERT INTO tb_DbAuth VALUES ('%1', '%2', 1000)")
                       .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex())));
}

QStringList DbTest::filesInFolder() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList DbTest::valuesOfT1(const QString &file)
{
    TestConnection connection(file);
    QSqlQuery query(connection.database());
    query.exec(QStringLiteral("SELECT ZoneName FROM t1 ORDER BY ZoneID"));
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

void DbTest::pactOfMissingFileTouchesNothing()
{
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QStringLiteral("417")), 1);
    QCOMPARE(filesInFolder(), QStringList());
    QVERIFY(m_shown.isEmpty());
}

void DbTest::pactCompactsInPlace_data()
{
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("givenPassword");
    QTest::newRow("no password table") << QString() << QStringLiteral("anything");
    QTest::newRow("right password") << QStringLiteral("417") << QStringLiteral("417");
}

void DbTest::pactCompactsInPlace()
{
    QFETCH(QString, storedPassword);
    QFETCH(QString, givenPassword);
    makeDatabase(QStringLiteral("B.mdb"), storedPassword);
    const qint64 sizeBefore = QFileInfo(path(QStringLiteral("B.mdb"))).size();
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), givenPassword), 0);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb")}));
    QVERIFY(QFileInfo(path(QStringLiteral("B.mdb"))).size() < sizeBefore);
    QCOMPARE(valuesOfT1(path(QStringLiteral("B.mdb"))),
             QStringList({QStringLiteral("防区0"), QStringLiteral("防区1")}));
    QVERIFY(m_shown.isEmpty());
    if (!storedPassword.isNull())
        QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), storedPassword + QLatin1Char('x')), 2);
}

void DbTest::pactEngineErrorRestoresFile_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("description");
    QTest::newRow("wrong password") << QByteArray() << QStringLiteral("418") << QStringLiteral("数据库密码错误");
    QTest::newRow("not a database") << QByteArray("garbage") << QStringLiteral("417") << QString();
    QTest::newRow("damaged pages") << QByteArray("pages") << QStringLiteral("417") << QString();
}

void DbTest::pactEngineErrorRestoresFile()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, password);
    QFETCH(QString, description);
    const QString file = path(QStringLiteral("B.mdb"));
    makeDatabase(QStringLiteral("B.mdb"), QStringLiteral("417"));
    QByteArray bytes = readTestFile(file);
    if (damage == "garbage")
        bytes = QByteArray(8192, 'x');
    else if (damage == "pages")
        bytes.replace(4096, 4096, QByteArray(4096, '\x5a'));
    writeTestFile(file, bytes);
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), password), 2);
    QCOMPARE(filesInFolder(), QStringList({QStringLiteral("B.mdb")}));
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
    writeTestFile(path(QStringLiteral("B_bak.mdb")), readTestFile(path(QStringLiteral("B_bak.mdb"))) + "stale");
    const QByteArray backup = readTestFile(path(QStringLiteral("B_bak.mdb")));
    QCOMPARE(RepairAndPactDB(path(QStringLiteral("B")), QString()), 2);
    QCOMPARE(readTestFile(path(QStringLiteral("B.mdb"))), database);
    QCOMPARE(readTestFile(path(QStringLiteral("B_bak.mdb"))), backup);
    QCOMPARE(m_shown.size(), 1);
}

void DbTest::copyMakesNewFileAndKeepsSource()
{
    makeDatabase(QStringLiteral("source.mdb"), QStringLiteral("417"));
    const QByteArray source = readTestFile(path(QStringLiteral("source.mdb")));
    QVERIFY(RepairAndCopyDB(path(QStringLiteral("source.mdb")), path(QStringLiteral("copy.mdb")),
                            QStringLiteral("417")));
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
    QStringList names{QStringLiteral("kept")};
    QCOMPARE(GetAllTableName(connection.database(), names), 2);
    QCOMPARE(names, QStringList({QStringLiteral("kept"), QStringLiteral("t1"), QStringLiteral("t2")}));
}

void DbTest::existItemComparesExactly_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("exists");
    QTest::newRow("first column") << QStringLiteral("ZoneID") << true;
    QTest::newRow("last column") << QStringLiteral("ZoneName") << true;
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
    connection.run(QStringLiteral("CREATE TABLE \"odd \"\"name\" (Kind TEXT)"));
    QVERIFY(ExistItem(connection.database(), QStringLiteral("odd \"name"), QStringLiteral("Kind")));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError,
                             ExistItem(connection.database(), QStringLiteral("t2 JOIN t1"),
                                       QStringLiteral("ZoneID")));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError,
                             ExistItem(connection.database(), QStringLiteral("t1\"; DROP TABLE t2; --"),
                                       QStringLiteral("ZoneID")));
    QStringList names;
    QCOMPARE(GetAllTableName(connection.database(), names), 3);
}

void DbTest::queryErrorsAreThrown()
{
    makeDatabase(QStringLiteral("a.mdb"));
    TestConnection connection(path(QStringLiteral("a.mdb")));
    try {
        ExistItem(connection.database(), QStringLiteral("tb_None"), QStringLiteral("ID"));
        QFAIL("a missing table must throw");
    } catch (const CDatabaseError &error) {
        QVERIFY(error.description().contains(QStringLiteral("tb_None")));
        QCOMPARE(QString::fromUtf8(error.what()), error.description());
    }
    connection.close();
    QStringList names;
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, GetAllTableName(connection.database(), names));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, GetAllTableName(QSqlDatabase(), names));
    QVERIFY_THROWS_EXCEPTION(CDatabaseError, ExistItem(QSqlDatabase(), QStringLiteral("t1"), QStringLiteral("ZoneID")));
    QCOMPARE(names, QStringList());
}

QTEST_GUILESS_MAIN(DbTest)
#include "db_test.moc"
