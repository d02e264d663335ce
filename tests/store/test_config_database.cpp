#include "store/config_database.h"
#include "store/config_store.h"
#include "store/password_hash.h"

#include "database_reader.h"
#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace StoreBuilder;

namespace {

const QString Path = QStringLiteral("./DB/VeVovoro.rev");

// Runs raw statements on the working database, the way another tool would fill it.
void Sql(const QStringList& statements)
{
    CDbConnection connection;
    QVERIFY(CConfigDatabase::Connect(connection));
    for (const QString& s : statements)
        QVERIFY2(CConfigDatabase::Execute(connection, s), qPrintable(s));
}

int CountOn(CDbConnection& connection, const QString& table, const QString& where = {})
{
    QSqlQuery query(connection.Database());
    const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (CConfigDatabase::OpenQuery(connection, query, sql) != CConfigDatabase::QueryRows)
        return -1;
    return CConfigDatabase::ColumnInt(query, QStringLiteral("n"));
}

int Count(const QString& table, const QString& where = {})
{
    CDbConnection connection;
    return CConfigDatabase::Connect(connection) ? CountOn(connection, table, where) : -1;
}

} // namespace

class TestConfigDatabase : public QObject
{
    Q_OBJECT

private slots:
    void connectFailsWithThePath_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing file") << QString();
        QTest::newRow("not a database") << QStringLiteral("garbage");
        QTest::newRow("cut short") << QStringLiteral("truncated");
        QTest::newRow("no password hash") << QStringLiteral("nohash");
        QTest::newRow("wrong password") << QStringLiteral("password");
    }
    void connectFailsWithThePath()
    {
        QFETCH(QString, setup);
        CWorkFolder folder;
        if (setup == u"garbage") {
            QFile f(Path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (setup == u"truncated") {
            // A copy broken off after its first pages: the schema is there, the tables behind it are not.
            QVERIFY(CConfigDatabase::CreateEmpty(Path));
            QVERIFY(QFile::resize(Path, 8192));
        } else if (setup == u"nohash") {
            QVERIFY(CConfigDatabase::CreateEmpty(Path));
            Sql({QStringLiteral("DROP TABLE tb_DbAuth")});
        } else if (setup == u"password") {
            QVERIFY(CConfigDatabase::CreateEmpty(Path));
            QFile ini(QStringLiteral("Tarvex.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Database]\nPassword=418\n");
        }
        CRecordingSink sink;
        CDbConnection connection;
        QVERIFY(!CConfigDatabase::Connect(connection));
        QVERIFY(!connection.IsOpen());
        QCOMPARE(connection.TakeMessages().Texts(), QStringList{QStringLiteral("连接数据库失败./DB/VeVovoro.rev")});
        QVERIFY(sink.warnings.isEmpty());
        QVERIFY(setup != u"" || !QFile::exists(Path));
    }

    // The engine would change the file the link points to, and put its journal beside the link.
    void connectRefusesALinkAtTheDatabasePath()
    {
        CWorkFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
        const QString target = folder.File(QStringLiteral("elsewhere/other.rev"));
        QVERIFY(CConfigDatabase::CreateEmpty(target));
        QVERIFY(QFile::link(target, Path));
        QFile original(target);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        CRecordingSink sink;
        CDbConnection connection;
        QVERIFY(!CConfigDatabase::Connect(connection));
        QCOMPARE(connection.TakeMessages().Texts(),
                 QStringList({QStringLiteral("连接数据库失败./DB/VeVovoro.rev"),
                              QStringLiteral("./DB/VeVovoro.rev 是符号链接，不会通过它写入")}));
        CConfigStore store;
        QVERIFY(!CConfigDatabase(store).LoadAll());
        QVERIFY(!CConfigDatabase(store).SaveDevice(DeviceRecord{}, false));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QVERIFY(QFileInfo(Path).isSymLink());
    }

    // A build killed part-way leaves its file and journal beside the database; the next build removes
    // them, but never those of a build still running.
    void creatingRemovesWhatKilledBuildsLeft()
    {
        CWorkFolder folder;
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        const QString gone = QString::number(ended.processId());
        const QString running = QString::number(QCoreApplication::applicationPid());
        const QStringList left{QStringLiteral(".VeVovoro.rev.new-%1-17").arg(gone),
                               QStringLiteral(".VeVovoro.rev.new-%1-17-journal").arg(gone),
                               QStringLiteral(".VeVovoro.rev.new-%1-18").arg(running)};
        for (const QString& name : left) {
            QFile file(QStringLiteral("DB/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        QCOMPARE(QDir(QStringLiteral("DB")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({left[2], QStringLiteral("VeVovoro.rev")}));
        QVERIFY(CConfigDatabase::MissingParts(Path).isEmpty());
        // What is there is never replaced.
        QVERIFY(!CConfigDatabase::CreateEmpty(Path));
    }

    void emptyAndRepeatedRowsAreLeftOut_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("problem");
        QTest::newRow("all NULL device") << QStringLiteral("INSERT INTO tb_Ter VALUES(NULL,NULL,NULL,NULL,NULL,NULL,NULL)")
                                         << QStringLiteral("tb_Ter: 空行");
        QTest::newRow("repeated device") << QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'again',0,8,0,'1')")
                                         << QStringLiteral("tb_Ter: CommID=0 TerID=1 重复");
        QTest::newRow("repeated zone") << QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'again',0)")
                                       << QStringLiteral("tb_Zone: CommID=0 TerID=1 ZoneID=1 重复");
        QTest::newRow("repeated linkage") << QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,0,2,2,9,0)")
                                          << QStringLiteral("tb_Link: CommID=0 TerID=1 ZoneID=1 LinkID=1 重复");
        QTest::newRow("repeated buzzer linkage") << QStringLiteral("INSERT INTO tb_LinkFeng VALUES(0,1,0,2,20,0)")
                                                 << QStringLiteral("tb_LinkFeng: CommID=0 TerID=1 FCommID=0 FTerID=2 重复");
    }
    // A row without values would load as device 0, and a repeated one twice: both are left out, with the
    // warning of every invalid row, and the first row of each key is the one loaded.
    void emptyAndRepeatedRowsAreLeftOut()
    {
        QFETCH(QString, row);
        QFETCH(QString, problem);
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        Sql({QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'one',0,8,0,'1')"),
             QStringLiteral("INSERT INTO tb_Ter VALUES(0,2,'two',0,8,0,'2')"),
             QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'zone',0)"),
             QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,0,2,1,3,0)"),
             QStringLiteral("INSERT INTO tb_LinkFeng VALUES(0,1,0,2,10,1)"), row});
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QCOMPARE(loaded.Texts(), QStringList{QStringLiteral("数据库中有1行数据无效，没有载入：\n") + problem});
        QCOMPARE(int(store.Communicator(0).devices.size()), 2);
        const DeviceRecord* device = store.FindDevice(0, 1);
        QCOMPARE(device->TerName, QStringLiteral("one"));
        QCOMPARE(int(device->zones.size()), 1);
        QCOMPARE(device->zones[0]->ZoneName, QStringLiteral("zone"));
        QCOMPARE(int(device->zones[0]->linkages.size()), 1);
        QCOMPARE(device->zones[0]->linkages[0]->OutputPos, 3);
        QCOMPARE(int(device->buzzerLinks.size()), 1);
        QCOMPARE(device->buzzerLinks[0]->ResetTime, 10);
    }

    // Texts the panel cannot show keep their records (the installer sees and mends them) and are named,
    // passwords masked, in one warning of their own.
    void textsThePanelCannotShowAreNamed()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        const QString smile = QStringLiteral("\U0001F600");
        Sql({QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'x',0,8,0,'1')"),
             QStringLiteral("INSERT INTO tb_Ter VALUES(1,4,'fine',0,8,0,'1')")});
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(CConfigDatabase::Execute(connection, QStringLiteral("UPDATE tb_Ter SET TerName=?, TerPsw=? WHERE TerID=1"),
                                         {QVariant(QStringLiteral("门") + smile), QVariant(QStringLiteral("12") + smile)}));
        QVERIFY(CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,2,0,?,0)"),
                                         {QVariant(QStringLiteral("窗") + smile)}));
        connection.Close();
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QCOMPARE(loaded.Texts(),
                 QStringList{QStringLiteral("数据库中有3个文字含有控制器不能显示的字符，不会写入配置文件：\n"
                                            "tb_Ter: CommID=0 TerID=1 TerName=门%1\n"
                                            "tb_Ter: CommID=0 TerID=1 TerPsw=******\n"
                                            "tb_Zone: CommID=0 TerID=1 ZoneID=2 ZoneName=窗%1")
                                 .arg(smile)});
        QCOMPARE(store.FindDevice(0, 1)->TerName, QStringLiteral("门") + smile);
        QCOMPARE(store.FindDevice(0, 1)->zones[0]->ZoneName, QStringLiteral("窗") + smile);
        QVERIFY(store.FindDevice(1, 4));
    }

    void fileKeepsNoPassword()
    {
        CWorkFolder folder;
        QFile ini(QStringLiteral("Tarvex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nPassword=Secret-Pass\n");
        ini.close();
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        QFile f(Path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.contains("Secret-Pass"));
        QVERIFY(!bytes.contains(QByteArray("Secret-Pass").toHex()));
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(!CConfigDatabase::CreateEmpty(Path));
    }

    void missingDatabaseLoadsNothingAndWarnsOnce()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(!loaded);
        QCOMPARE(loaded.Texts().size(), 1);
        QVERIFY(sink.warnings.isEmpty());
        for (int c = 0; c < 3; ++c)
            QVERIFY(store.Communicator(c).devices.empty());
    }

    void emptyTablesLoadWithoutMessage()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QVERIFY(loaded.Messages().isEmpty());
    }

    void loadAllFollowsTheRows()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        Sql({
            QStringLiteral("INSERT INTO tb_Ter VALUES(1,9,'z',2,8,30,'9')"),
            QStringLiteral("INSERT INTO tb_Ter VALUES(1,3,'a''b',1,16,0,'12')"),
            QStringLiteral("INSERT INTO tb_Ter VALUES(3,1,'never',0,0,0,'')"),
            QStringLiteral("INSERT INTO tb_Ter(CommID,TerID) VALUES(0,4)"),
            QStringLiteral("INSERT INTO tb_Zone VALUES(1,3,5,2,'five',1)"),
            QStringLiteral("INSERT INTO tb_Zone VALUES(1,3,2,0,'two',3)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(1,3,2,4,0,4,1,12,30)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(1,3,2,1,2,77,2,1,0)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(1,3,2,2,3,4,2,1,0)"),
            QStringLiteral("INSERT INTO tb_LinkFeng VALUES(1,3,1,9,10,1)"),
            QStringLiteral("INSERT INTO tb_LinkFeng VALUES(1,3,2,50,10,1)"),
            QStringLiteral("INSERT INTO tb_LinkShow VALUES(1,3,1,9)"),
        });
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QVERIFY(loaded.Messages().isEmpty());

        QCOMPARE(int(store.Communicator(1).devices.size()), 2);
        QCOMPARE(store.Communicator(1).devices[0]->TerID, 3);
        QVERIFY(store.Communicator(2).devices.empty());
        DeviceRecord* d = store.FindDevice(1, 3);
        QCOMPARE(d->TerName, QStringLiteral("a'b"));
        QCOMPARE(d->OutputNum, 16);
        DeviceRecord* nulls = store.FindDevice(0, 4);
        QVERIFY(nulls->TerName.isEmpty());
        QCOMPARE(nulls->TerType, 0);

        QCOMPARE(int(d->zones.size()), 2);
        QCOMPARE(d->zones[0]->ZoneID, 2);
        QCOMPARE(d->zones[0]->ZoneType, 3);
        QCOMPARE(d->zones[1]->ZoneName, QStringLiteral("five"));
        const ZoneRecord& two = *d->zones[0];
        QCOMPARE(int(two.linkages.size()), 2);
        QCOMPARE(two.linkages[0]->LinkID, 1);
        QCOMPARE(two.linkages[0]->target, nullptr);
        QCOMPARE(two.linkages[1]->target, nulls);
        QCOMPARE(two.linkages[1]->OutputPos, 12);
        QCOMPARE(two.linkages[1]->ResetTime, 30);

        QCOMPARE(int(d->buzzerLinks.size()), 1);
        QCOMPARE(d->buzzerLinks[0]->target, store.FindDevice(1, 9));
        QVERIFY(d->displayLinks.empty());
    }

    void damagedDatabaseIsOneMessageAndNoLoad_data()
    {
        QTest::addColumn<QStringList>("damage");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no zone table") << QStringList{QStringLiteral("DROP TABLE tb_Zone")} << QStringLiteral("tb_Zone");
        QTest::newRow("no password column")
            << QStringList{QStringLiteral("ALTER TABLE tb_Ter DROP COLUMN TerPsw")} << QStringLiteral("tb_Ter.TerPsw");
        QTest::newRow("a settings table and a column")
            << QStringList{QStringLiteral("DROP TABLE tb_IcCard"), QStringLiteral("ALTER TABLE tb_Link DROP COLUMN OutputPos")}
            << QStringLiteral("tb_Link.OutputPos、tb_IcCard");
    }
    void damagedDatabaseIsOneMessageAndNoLoad()
    {
        QFETCH(QStringList, damage);
        QFETCH(QString, missing);
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        QStringList rows;
        for (int ter = 0; ter < 40; ++ter)
            rows << QStringLiteral("INSERT INTO tb_Ter VALUES(0,%1,'x',0,8,0,'1')").arg(ter);
        Sql(rows + damage);
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(!loaded);
        QCOMPARE(loaded.Texts(), QStringList{QStringLiteral("配置数据库已损坏，缺少：") + missing});
        QVERIFY(sink.warnings.isEmpty());
        QVERIFY(store.Communicator(0).devices.empty());
        QVERIFY(store.LoadFailed());
    }

    void failedConnectionMarksTheStoreNotLoaded()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        CConfigStore store;
        QVERIFY(!store.LoadFailed());
        QVERIFY(!CConfigDatabase(store).LoadAll());
        QVERIFY(store.LoadFailed());
    }

    void rowsWithoutSound32BitNumbersAreLeftOut_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("loadedTerId");
        QTest::addColumn<QString>("problem");
        QTest::newRow("beyond 32 bits") << QStringLiteral("0,4294967298,'x',0,8,0,'1'") << -1
                                        << QStringLiteral("tb_Ter: TerID=4294967298");
        QTest::newRow("real with a fraction") << QStringLiteral("0,2.9,'x',0,8,0,'1'") << -1
                                              << QStringLiteral("tb_Ter: TerID=2.9");
        QTest::newRow("text that is no number") << QStringLiteral("0,'abc','x',0,8,0,'1'") << -1
                                                << QStringLiteral("tb_Ter: TerID=abc");
        QTest::newRow("communicator beyond 32 bits") << QStringLiteral("4294967296,5,'x',0,8,0,'1'") << -1
                                                     << QStringLiteral("tb_Ter: CommID=4294967296");
        QTest::newRow("output count one past the top") << QStringLiteral("0,5,'x',0,2147483648,0,'1'") << -1
                                                       << QStringLiteral("tb_Ter: OutputNum=2147483648");
        QTest::newRow("whole real") << QStringLiteral("0,3.0,'x',0,8,0,'1'") << 3 << QString();
        QTest::newRow("number as text") << QStringLiteral("0,'7','x',0,8,0,'1'") << 7 << QString();
        QTest::newRow("bottom of 32 bits") << QStringLiteral("0,6,'x',0,-2147483648,0,'1'") << 6 << QString();
        QTest::newRow("null reads as 0") << QStringLiteral("0,NULL,'x',0,8,0,'1'") << 0 << QString();
    }
    void rowsWithoutSound32BitNumbersAreLeftOut()
    {
        QFETCH(QString, row);
        QFETCH(int, loadedTerId);
        QFETCH(QString, problem);
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        // Device 2 shows that a value cut to 32 bits does not overwrite the device it lands on; device 9,
        // read after the row, that the row leaves out only itself.
        Sql({QStringLiteral("INSERT INTO tb_Ter VALUES(0,2,'two',0,8,0,'1')"),
             QStringLiteral("INSERT INTO tb_Ter VALUES(%1)").arg(row),
             QStringLiteral("INSERT INTO tb_Ter VALUES(0,9,'nine',0,8,0,'1')")});
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QVERIFY(!store.LoadFailed());
        const auto& devices = store.Communicator(0).devices;
        QCOMPARE(int(devices.size()), loadedTerId < 0 ? 2 : 3);
        QCOMPARE(store.FindDevice(0, 2)->TerName, QStringLiteral("two"));
        QVERIFY(store.FindDevice(0, 9));
        if (loadedTerId >= 0)
            QVERIFY(store.FindDevice(0, loadedTerId));
        const QStringList expected =
            problem.isEmpty() ? QStringList{} : QStringList{QStringLiteral("数据库中有1行数据无效，没有载入：\n") + problem};
        QCOMPARE(loaded.Texts(), expected);
        QVERIFY(sink.warnings.isEmpty());
    }

    void leftOutRowsOfEveryTableMakeOneWarning()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        QStringList rows{QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'a',0,8,0,'1')"),
                         QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'ok',0)"),
                         QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,2,0.5,'bad',0)"),
                         QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,0,1,1,99999999999,0)"),
                         QStringLiteral("INSERT INTO tb_LinkFeng VALUES(0,1,0,1,'soon',0)")};
        for (int ter = 10; ter < 17; ++ter)
            rows << QStringLiteral("INSERT INTO tb_Ter VALUES(0,%1,'x',0,8,1e10,'1')").arg(ter);
        Sql(rows);
        CRecordingSink sink;
        CConfigStore store;
        const CResult loaded = CConfigDatabase(store).LoadAll();
        QVERIFY(loaded);
        QCOMPARE(loaded.Texts().size(), 1);
        const QStringList lines = loaded.Texts()[0].split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("数据库中有10行数据无效，没有载入："));
        QCOMPARE(lines.size(), 1 + 5 + 1);
        QCOMPARE(lines.last(), QStringLiteral("……"));
        const DeviceRecord* device = store.FindDevice(0, 1);
        QCOMPARE(int(device->zones.size()), 1);
        QVERIFY(device->zones[0]->linkages.empty());
        QVERIFY(device->buzzerLinks.empty());
        QCOMPARE(int(store.Communicator(0).devices.size()), 1);
    }

    void iterationCountOutsideItsRangeIsADamagedDatabase_data()
    {
        QTest::addColumn<qlonglong>("iterations");
        QTest::addColumn<bool>("connects");
        QTest::newRow("one") << 1LL << true;
        QTest::newRow("zero") << 0LL << false;
        QTest::newRow("negative") << -5LL << false;
        QTest::newRow("one past a million") << 1000001LL << false;
        QTest::newRow("largest 32-bit") << 2147483647LL << false;
        QTest::newRow("wraps to one in 32 bits") << 4294967297LL << false;
    }
    void iterationCountOutsideItsRangeIsADamagedDatabase()
    {
        QFETCH(qlonglong, iterations);
        QFETCH(bool, connects);
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        const QByteArray salt = QByteArray("0123456789abcdef");
        const QString hash = QString::fromLatin1(PasswordHash::Derive(QStringLiteral("417"), salt, 1));
        Sql({QStringLiteral("UPDATE tb_DbAuth SET Salt='%1', Hash='%2', Iterations=%3")
                 .arg(QString::fromLatin1(salt.toHex()), hash)
                 .arg(iterations)});
        CRecordingSink sink;
        CDbConnection connection;
        QCOMPARE(CConfigDatabase::Connect(connection), connects);
    }

    void messagesShowPasswordsMasked_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("shown");
        QTest::newRow("device password")
            << QStringLiteral("INSERT INTO tb_Nope(CommID,TerID,TerName,TerPsw) VALUES(?,?,?,?)")
            << QVariantList{0, 1, QStringLiteral("大门"), QStringLiteral("8642")}
            << QStringLiteral("INSERT INTO tb_Nope(CommID,TerID,TerName,TerPsw) VALUES(0,1,'大门','******')");
        QTest::newRow("keyboard passwords")
            << QStringLiteral("INSERT INTO tb_Nope(KeyBoardID,AlowPsw1,PgPsw,OpPsw1,OpPsw8) VALUES(?,?,?,?,?)")
            << QVariantList{3, 1, QStringLiteral("135790"), QStringLiteral("246801"), QStringLiteral("975310")}
            << QStringLiteral("INSERT INTO tb_Nope(KeyBoardID,AlowPsw1,PgPsw,OpPsw1,OpPsw8) VALUES(3,1,'******','******','******')");
        QTest::newRow("administrator password")
            << QStringLiteral("UPDATE tb_Nope SET MasterIP=?, AdminPsw=? WHERE CenterAddr1=?")
            << QVariantList{167772162, QStringLiteral("864213"), 7}
            << QStringLiteral("UPDATE tb_Nope SET MasterIP=167772162, AdminPsw='******' WHERE CenterAddr1=7");
    }
    void messagesShowPasswordsMasked()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(QString, shown);
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CRecordingSink sink;
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(!CConfigDatabase::Execute(connection, statement, values));
        const QStringList noted = connection.TakeMessages().Texts();
        QCOMPARE(noted.size(), 1);
        QCOMPARE(noted[0].section(u'\n', 0, 0), QStringLiteral("数据库操作失败") + shown);
        QVERIFY(sink.warnings.isEmpty());
    }

    void failedCommitIsReportedAndLeavesTheTable()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CConfigStore store;
        CConfigDatabase db(store);
        DeviceRecord& device = AddDevice(store, 0, 1,
                                         {.name = QStringLiteral("old"), .password = QStringLiteral("123")});
        QVERIFY(db.SaveDevice(device, false));
        device.TerName = QStringLiteral("new");
        CDatabaseReader reader;
        QVERIFY(reader.Holding());
        CRecordingSink sink;
        const CResult saved = db.SaveDevice(device, true);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY2(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败COMMIT\n")), qPrintable(saved.Texts()[0]));
        QVERIFY(saved.Texts()[0].contains(QStringLiteral("locked")));
        QVERIFY(sink.warnings.isEmpty());
        reader.End();
        QCOMPARE(Count(QStringLiteral("tb_Ter"), QStringLiteral("TerName='old'")), 1);
        QCOMPARE(Count(QStringLiteral("tb_Ter")), 1);
        QVERIFY(db.SaveDevice(device, true));
        QCOMPARE(Count(QStringLiteral("tb_Ter"), QStringLiteral("TerName='new'")), 1);
    }

    void saveRoundTripsAndReplace()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CConfigStore store;
        CConfigDatabase db(store);
        DeviceRecord& device = AddDevice(store, 2, 5,
                                         {.name = QStringLiteral("it's 主机"), .password = QStringLiteral("123")});
        QVERIFY(db.SaveDevice(device, false));
        QVERIFY(db.SaveDevice(device, false));
        QCOMPARE(Count(QStringLiteral("tb_Ter")), 2);
        device.TerName = QStringLiteral("'; DROP TABLE tb_Ter; --");
        QVERIFY(db.SaveDevice(device, true));
        QCOMPARE(Count(QStringLiteral("tb_Ter")), 1);

        CConfigStore loaded;
        QVERIFY(CConfigDatabase(loaded).LoadAll());
        QCOMPARE(loaded.FindDevice(2, 5)->TerName, device.TerName);
    }

    void failedInsertKeepsTheReplacedRow()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CConfigStore store;
        CConfigDatabase db(store);
        DeviceRecord& device = AddDevice(store, 0, 1,
                                         {.name = QStringLiteral("old"), .password = QStringLiteral("123")});
        QVERIFY(db.SaveDevice(device, false));
        Sql({QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON tb_Ter BEGIN SELECT RAISE(ABORT,'disk full'); END")});
        device.TerName = QStringLiteral("new");
        CRecordingSink sink;
        const CResult saved = db.SaveDevice(device, true);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败INSERT INTO tb_Ter")));
        QVERIFY(saved.Texts()[0].contains(QStringLiteral("disk full")));
        QVERIFY(sink.warnings.isEmpty());
        QCOMPARE(Count(QStringLiteral("tb_Ter"), QStringLiteral("TerName='old'")), 1);
    }

    void deleteDeviceRowsCascades()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        Sql({
            QStringLiteral("INSERT INTO tb_Ter VALUES(1,5,'a',0,8,0,'')"),
            QStringLiteral("INSERT INTO tb_Ter VALUES(2,5,'b',0,8,0,'')"),
            QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'c',0,8,0,'')"),
            QStringLiteral("INSERT INTO tb_Zone VALUES(1,5,1,0,'z',0)"),
            QStringLiteral("INSERT INTO tb_Zone VALUES(2,5,1,0,'z',0)"),
            QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'z',0)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(1,5,1,1,0,1,1,1,0)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,1,5,1,1,0)"),
            QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,2,2,5,1,1,0)"),
            QStringLiteral("INSERT INTO tb_LinkFeng VALUES(0,1,1,5,1,0)"),
            QStringLiteral("INSERT INTO tb_LinkFeng VALUES(1,5,0,1,1,0)"),
            QStringLiteral("INSERT INTO tb_LinkFeng VALUES(2,5,0,1,1,0)"),
            QStringLiteral("INSERT INTO tb_LinkShow VALUES(0,1,1,5)"),
            QStringLiteral("INSERT INTO tb_LinkShow VALUES(1,5,0,1)"),
        });
        CConfigStore store;
        CConfigDatabase db(store);
        QVERIFY(db.LoadAll());
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(db.DeleteDeviceRows(*store.FindDevice(1, 5), connection));
        connection.Close();
        QCOMPARE(Count(QStringLiteral("tb_Ter"), QStringLiteral("CommID=1")), 0);
        QCOMPARE(Count(QStringLiteral("tb_Ter")), 2);
        QCOMPARE(Count(QStringLiteral("tb_Zone")), 2);
        QCOMPARE(Count(QStringLiteral("tb_Link")), 1);
        QCOMPARE(Count(QStringLiteral("tb_Link"), QStringLiteral("LinkCommID=2")), 1);
        QCOMPARE(Count(QStringLiteral("tb_LinkFeng")), 1);
        QCOMPARE(Count(QStringLiteral("tb_LinkShow")), 0);
    }

    void failedCascadeLeavesEveryRow()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        Sql({QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'a',0,8,0,'')"),
             QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'z',0)"),
             QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,0,1,1,1,0)"),
             QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Ter BEGIN SELECT RAISE(ABORT,'locked'); END")});
        CConfigStore store;
        CConfigDatabase db(store);
        QVERIFY(db.LoadAll());
        CRecordingSink sink;
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(!db.DeleteDeviceRows(*store.FindDevice(0, 1), connection));
        // Still open, the caller's connection must see the rows again and hold no write lock: closing it
        // would discard an open transaction anyway and hide a missing rollback.
        QCOMPARE(CountOn(connection, QStringLiteral("tb_Zone")), 1);
        QCOMPARE(CountOn(connection, QStringLiteral("tb_Link")), 1);
        Sql({QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,2,0,'z2',0)")});
        QCOMPARE(CountOn(connection, QStringLiteral("tb_Zone")), 2);
        connection.Close();
        QCOMPARE(connection.TakeMessages().Texts().size(), 1);
        QVERIFY(sink.warnings.isEmpty());
        QCOMPARE(Count(QStringLiteral("tb_Ter")), 1);
        QCOMPARE(Count(QStringLiteral("tb_Link")), 1);
    }

    void zoneLinkAndBuzzerRows()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(Path));
        CConfigStore store;
        CConfigDatabase db(store);
        DeviceRecord& a = AddDevice(store, 0, 1, {.name = QStringLiteral("d"), .password = QStringLiteral("123")});
        DeviceRecord& b = AddDevice(store, 1, 2, {.name = QStringLiteral("d"), .password = QStringLiteral("123")});
        ZoneRecord& z = AddZone(a, 3, {.name = QStringLiteral("门'厅")});
        LinkRecord& l = AddLink(z, 2, &b, {.outputPos = 12, .resetTime = 30});
        QVERIFY(db.SaveZone(z, false));
        QVERIFY(db.SaveLink(l, false));
        l.ResetTime = 40;
        QVERIFY(db.SaveLink(l, true));
        QCOMPARE(Count(QStringLiteral("tb_Link"), QStringLiteral("LinkCommID=1 AND LinkTerID=2 AND ResetTime=40")), 1);
        QCOMPARE(Count(QStringLiteral("tb_Link")), 1);

        BuzzerLinkRecord buzzer{&b, 10, 1};
        QVERIFY(db.InsertBuzzerLinkRow(&a, &buzzer));
        QVERIFY(db.InsertDisplayLinkRow(&a, &b));
        QVERIFY(db.InsertDisplayLinkRow(&a, &b));
        QVERIFY(db.InsertDisplayLinkRow(&a, nullptr));
        QCOMPARE(Count(QStringLiteral("tb_LinkShow")), 2);
        QVERIFY(db.DeleteDisplayLinkRow(&a, &b));
        QCOMPARE(Count(QStringLiteral("tb_LinkShow")), 0);
        QVERIFY(db.DeleteBuzzerLinkRow(&a, &buzzer));
        QCOMPARE(Count(QStringLiteral("tb_LinkFeng")), 0);

        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(db.DeleteZoneRows(z, connection));
        connection.Close();
        QCOMPARE(Count(QStringLiteral("tb_Zone")), 0);
        QCOMPARE(Count(QStringLiteral("tb_Link")), 0);
    }
};

QTEST_GUILESS_MAIN(TestConfigDatabase)
#include "test_config_database.moc"
