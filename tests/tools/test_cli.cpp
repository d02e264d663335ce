/*
 * Runs the command line program as a user would and checks its exit code, its output and the files
 * it leaves. Each test starts in a fresh CWorkFolder, so the relative paths of the test and of the
 * program meet there and no test sees the files of another. Some tests prepare or damage the
 * database directly through CConfigDatabase before the program runs; the UDP tests put a socket or
 * a simulator at the other end. The slots ending in _data supply the rows for the test slot of the
 * same name.
 */
#include "app/default_data.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include "cli_run.h"
#include "panel_contract.h"
#include "simulator_process.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Both numbers are positions in the JSON arrays, not a TerID: Device(store, 1, 1) is the second
// device of communicator 1, whose TerID in the demo is 5. The positions must exist, as the arrays
// are indexed without a check.
QJsonObject Device(const QJsonObject& store, int commId, int index)
{
    return store[QStringLiteral("communicators")].toArray()[commId].toObject()[QStringLiteral("devices")]
        .toArray()[index]
        .toObject();
}

// The file goes to the current folder, so a CWorkFolder must exist first. A failed QVERIFY returns
// only from this helper: the test is marked as failed, but its calling slot runs on.
void WriteLocalAddress(const QByteArray& localAddress)
{
    QFile ini(QStringLiteral("Tarvex.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Network]\nLocalAddress=" + localAddress + "\n");
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // The second init-db runs without --demo. Had it replaced the working database, show would
    // print an empty installation instead of the same bytes as before, while the deleted
    // Default.mdb has to come back.
    void initDbMakesBothFilesAndKeepsExistingOnes()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        QVERIFY(QFile::exists(QStringLiteral("DB/VeVovoro.rev")));
        QVERIFY(QFile::exists(QStringLiteral("DB/Default.mdb")));
        const QByteArray before = RunCli({QStringLiteral("show")}).out;
        QVERIFY(QFile::remove(QStringLiteral("DB/Default.mdb")));
        QCOMPARE(RunCli({QStringLiteral("init-db")}).code, 0);
        QCOMPARE(RunCli({QStringLiteral("show")}).out, before);
        QVERIFY(QFile::exists(QStringLiteral("DB/Default.mdb")));
    }

    // The sample installation is the default data too: restoring the default data brings it back.
    void initDbDemoIsTheDefaultData()
    {
        CWorkFolder folder;
        const CliResult made = RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")});
        QCOMPARE(made.code, 0);
        QVERIFY(made.out.contains("./DB/Default.mdb: made, with the sample installation\n"));
        const QByteArray demo = RunCli({QStringLiteral("show")}).out;
        // With the working database gone, init-db makes an empty one. The check that show now
        // differs from the demo matters: without it a Restore() that did nothing would pass as
        // well.
        QVERIFY(QFile::remove(QStringLiteral("DB/VeVovoro.rev")));
        QCOMPARE(RunCli({QStringLiteral("init-db")}).code, 0);
        QVERIFY(RunCli({QStringLiteral("show")}).out != demo);

        // Restore() runs inside the test process and finds the databases through the same current
        // folder as the program.
        QVERIFY(DefaultData::Restore());
        QCOMPARE(RunCli({QStringLiteral("show")}).out, demo);
    }

    // The first run must report three files in this order and print no error; the second must
    // leave all three alone.
    void initDbSaysWhatItPreparedAndMakesTheImage()
    {
        CWorkFolder folder;
        const CliResult first = RunCli({QStringLiteral("init-db")});
        QCOMPARE(first.code, 0);
        QCOMPARE(first.err, QByteArray());
        QCOMPARE(QString::fromUtf8(first.out).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("./DB/VeVovoro.rev: made, empty"), QStringLiteral("./DB/Default.mdb: made, empty"),
                              QStringLiteral("PanelCfgV30.pel: made, every byte 0xFF")}));
        QCOMPARE(QFileInfo(QStringLiteral("PanelCfgV30.pel")).size(), 327680);
        // The list comes sorted by name and holds nothing but the two databases, so a stray
        // visible file in DB/ fails here. Hidden files are not listed.
        QVERIFY(QDir(QStringLiteral("DB")).entryList(QDir::Files) ==
                (QStringList{QStringLiteral("Default.mdb"), QStringLiteral("VeVovoro.rev")}));
        const CliResult again = RunCli({QStringLiteral("init-db")});
        QCOMPARE(again.code, 0);
        // One line each for the two databases and the image.
        QCOMPARE(QString::fromUtf8(again.out).count(QStringLiteral("exists, left as it is")), 3);
    }

    // The missing column holds only the beginning of the list of tables, as the test compares the
    // start of the message and more names may follow.
    void initDbReportsAFileThatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("missing");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("tb_Ter、tb_Zone");
        QTest::newRow("text") << QByteArray("not a database\n") << QStringLiteral("tb_Ter、tb_Zone");
    }
    // A file that is already there is reported and kept, even with --demo: the exit code is 1 and
    // the content stays byte for byte what the test wrote.
    void initDbReportsAFileThatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, missing);
        CWorkFolder folder;
        QFile file(QStringLiteral("DB/VeVovoro.rev"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const CliResult result = RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")});
        QCOMPARE(result.code, 1);
        QVERIFY2(QString::fromUtf8(result.err).startsWith(QStringLiteral("./DB/VeVovoro.rev 已损坏，缺少：") + missing),
                 result.err.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // With a single table dropped from a complete empty database, the message names that table
    // alone, so here the whole error text is compared.
    void initDbReportsADatabaseWithoutTarvexTables()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath()));
        {
            // The block ends the life of the connection before the program opens the same database
            // from its own process.
            CDbConnection c;
            QVERIFY(CConfigDatabase::Connect(c));
            QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("DROP TABLE tb_Phone")));
        }
        const CliResult result = RunCli({QStringLiteral("init-db")});
        QCOMPARE(result.code, 1);
        QCOMPARE(QString::fromUtf8(result.err), QStringLiteral("./DB/VeVovoro.rev 已损坏，缺少：tb_Phone\n"));
    }

    // A store that did not load must not be assembled: the image would lose every device and zone.
    void assembleAndWriteRefuseADamagedDatabase_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("assemble") << QStringList{QStringLiteral("assemble")};
        // Both write rows name a serial port, but the expected error lines speak only of the
        // database, so a complaint about the port would fail the test.
        QTest::newRow("write all") << QStringList{QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1"),
                                                  QStringLiteral("--all")};
        QTest::newRow("write items") << QStringList{QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1"),
                                                    QStringLiteral("--items"), QStringLiteral("设备名称")};
    }
    // The demo is assembled first, so the image holds real devices and zones that a wrong write
    // could wipe out. Only then is the zone table dropped.
    void assembleAndWriteRefuseADamagedDatabase()
    {
        QFETCH(QStringList, arguments);
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        QCOMPARE(RunCli({QStringLiteral("assemble")}).code, 0);
        QFile image(QStringLiteral("PanelCfgV30.pel"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray before = image.readAll();
        image.close();
        {
            CDbConnection c;
            QVERIFY(CConfigDatabase::Connect(c));
            QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("DROP TABLE tb_Zone")));
        }
        const CliResult result = RunCli(arguments);
        QVERIFY(result.code != 0);
        const QStringList lines = QString::fromUtf8(result.err).split(u'\n', Qt::SkipEmptyParts);
        // Exactly two lines: which table is missing, then the refusal to write with its reason.
        QCOMPARE(lines, (QStringList{QStringLiteral("配置数据库已损坏，缺少：tb_Zone"),
                                     QStringLiteral("配置数据库没有正确载入，为避免清除主机中已有的设备和防区，不能写入，"
                                                    "请检查数据库后重新启动程序")}));
        QVERIFY(image.open(QIODevice::ReadOnly));
        // The image must still be the one assembled before the damage, byte for byte.
        QVERIFY(image.readAll() == before);
    }

    // Checks the order of the output as well as the references between records: links and buzzer
    // links must name devices found elsewhere in the same output.
    void showPrintsTheDemoInStoreOrder()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        const CliResult result = RunCli({QStringLiteral("show")});
        QCOMPARE(result.code, 0);
        // The order of the keys is checked on the raw bytes, because QJsonObject does not keep the
        // order in which they were printed.
        QVERIFY(result.out.startsWith("{\"communicators\":[{\"CommID\":0,\"devices\":[{\"TerID\":1,\"TerName\":"));
        const QJsonObject store = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(store[QStringLiteral("communicators")].toArray().size(), 3);
        const QJsonObject host = Device(store, 0, 0);
        QCOMPARE(host[QStringLiteral("TerName")].toString(), QStringLiteral("主机"));
        const QJsonObject zone = host[QStringLiteral("zones")].toArray()[0].toObject();
        const QJsonObject link = zone[QStringLiteral("links")].toArray()[1].toObject();
        QCOMPARE(link[QStringLiteral("target")].toObject()[QStringLiteral("CommID")].toInt(), 1);
        const QJsonObject buzzer = host[QStringLiteral("buzzerLinks")].toArray()[0].toObject();
        const QJsonObject target = buzzer[QStringLiteral("target")].toObject();
        // The target of the buzzer link is compared with the second device of communicator 0 as
        // printed, so the two places must agree.
        QCOMPARE(Device(store, 0, 1)[QStringLiteral("TerID")].toInt(), target[QStringLiteral("TerID")].toInt());
        QCOMPARE(Device(store, 0, 1)[QStringLiteral("TerType")].toInt(), 3);
        QCOMPARE(Device(store, 1, 1)[QStringLiteral("TerID")].toInt(), 5);
    }

    // A link whose device cannot be found must still be printed, with null as its target, instead
    // of being dropped.
    void targetlessLinkShowsNull()
    {
        CWorkFolder folder;
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath()));
        {
            CDbConnection c;
            QVERIFY(CConfigDatabase::Connect(c));
            // The quote inside the name also tests the escaping: x"y has to come out as x\"y in
            // the JSON text.
            QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("INSERT INTO tb_Ter VALUES(0,1,'x\"y',0,8,0,'1')")));
            QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("INSERT INTO tb_Zone VALUES(0,1,1,0,'z',0)")));
            // The 99 matches no device, as the only row in tb_Ter is device 1.
            QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,0,99,1,1,0)")));
        }
        const CliResult result = RunCli({QStringLiteral("show")});
        QVERIFY(result.out.contains("\"TerName\":\"x\\\"y\""));
        QVERIFY(result.out.contains("\"target\":null"));
    }

    void assembleThenDumpElements()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        QCOMPARE(RunCli({QStringLiteral("assemble")}).code, 0);
        QCOMPARE(QFileInfo(QStringLiteral("PanelCfgV30.pel")).size(), 327680);
        // Device 1 of communicator 0 is named 主机 and has type 2; its zone 1 links slot 2 to device 1 of
        // communicator 1, output 5.
        const CliResult name = RunCli({QStringLiteral("dump"), QStringLiteral("ZDSB-NAME"), QStringLiteral("1")});
        QCOMPARE(name.code, 0);
        // d6 f7 bb fa is 主机 in GBK, two bytes to a character, and the 00 ends the name.
        QVERIFY(name.out.startsWith("d6 f7 bb fa 00"));
        QCOMPARE(RunCli({QStringLiteral("dump"), QStringLiteral("ZDSB-ATTR"), QStringLiteral("1")}).out,
                 QByteArray("02\n"));
        // The last byte is output 5; the two before it are the communicator and the device, both
        // 1.
        QCOMPARE(RunCli({QStringLiteral("dump"), QStringLiteral("ZONE-LD"), QStringLiteral("1"), QStringLiteral("8")}).out,
                 QByteArray("01 01 05\n"));
        // This region still reads as the 0xFF with which init-db filled the new image.
        const CliResult region = RunCli({QStringLiteral("dump"), QStringLiteral("P-PWS")});
        QCOMPARE(region.out, QByteArray("ff ff ff ff ff ff\n"));
    }

    void dumpRefusesPartialNamesAndBadIndices_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString outOfRange = QStringLiteral("索引超出范围\n");
        // P-PW is the beginning of the existing region P-PWS, so a lookup by prefix would find it;
        // only the full name counts.
        QTest::newRow("partial name") << QStringList{QStringLiteral("dump"), QStringLiteral("P-PW")} << QStringLiteral("没有这个区域: P-PW\n");
        QTest::newRow("unknown") << QStringList{QStringLiteral("dump"), QStringLiteral("NOPE")} << QStringLiteral("没有这个区域: NOPE\n");
        QTest::newRow("index past the end") << QStringList{QStringLiteral("dump"), QStringLiteral("ZDSB-ATTR"), QStringLiteral("384")}
                                            << outOfRange;
        QTest::newRow("row past the end") << QStringList{QStringLiteral("dump"), QStringLiteral("LD-ATTR"), QStringLiteral("8"), QStringLiteral("0")}
                                          << outOfRange;
        // An index that is no number gets the same message as one out of range.
        QTest::newRow("not a number") << QStringList{QStringLiteral("dump"), QStringLiteral("LD-ATTR"), QStringLiteral("x")} << outOfRange;
    }
    void dumpRefusesPartialNamesAndBadIndices()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        CWorkFolder folder;
        // The image is made here without any database, so the refusal comes from the arguments and
        // not from a missing file.
        QVERIFY(CConfigImage().EnsureExists());
        const CliResult result = RunCli(arguments);
        QVERIFY(result.code != 0);
        QCOMPARE(QString::fromUtf8(result.err), message);
        // A refused dump prints nothing on standard output, so a script reading it cannot take an
        // error for data.
        QVERIFY(result.out.isEmpty());
    }

    // A UDP target the link would bend (999.0.0.1 to 231.0.0.1, port 70000 to 4464, no --dport to port 0,
    // a LocalAddress that is no address to 0.0.0.0) is a usage error naming what is wrong, and nothing is sent.
    void writeRefusesABentUdpTarget_data()
    {
        QTest::addColumn<QStringList>("link");
        QTest::addColumn<QByteArray>("localAddress");
        QTest::addColumn<QString>("named");
        // The rows are built before the test socket has a port, so this word holds its place until
        // the test puts in the real number.
        const QString panel = QStringLiteral("PANEL");
        // A null string leaves the option out altogether, which the row without --dport uses; the
        // text "0" still passes the option.
        const auto link = [](const QString& address, const QString& sport, const QString& dport) {
            QStringList arguments{QStringLiteral("--udp"), address};
            if (!sport.isNull())
                arguments << QStringLiteral("--sport") << sport;
            if (!dport.isNull())
                arguments << QStringLiteral("--dport") << dport;
            return arguments;
        };
        // A valid local address for the rows that test the options, so that only the named option
        // can be at fault.
        const QByteArray local("127.0.0.1");
        QTest::newRow("--udp 999.0.0.1") << link(QStringLiteral("999.0.0.1"), QStringLiteral("0"), panel) << local << QStringLiteral("--udp");
        QTest::newRow("--udp 127.1") << link(QStringLiteral("127.1"), QStringLiteral("0"), panel) << local << QStringLiteral("--udp");
        QTest::newRow("--sport 70000") << link(QStringLiteral("127.0.0.1"), QStringLiteral("70000"), panel) << local << QStringLiteral("--sport");
        // Built by hand because --sport must come last, with no value after it.
        QTest::newRow("--sport without its number") << QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1"), QStringLiteral("--dport"), panel, QStringLiteral("--sport")}
                                                    << local << QStringLiteral("--sport");
        QTest::newRow("no --dport") << link(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString()) << local << QStringLiteral("--dport");
        QTest::newRow("--dport 0") << link(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QStringLiteral("0")) << local << QStringLiteral("--dport");
        QTest::newRow("LocalAddress=abc") << link(QStringLiteral("127.0.0.1"), QStringLiteral("0"), panel) << QByteArray("abc")
                                          << QStringLiteral("[Network] LocalAddress=abc");
    }
    void writeRefusesABentUdpTarget()
    {
        QFETCH(QStringList, link);
        QFETCH(QByteArray, localAddress);
        QFETCH(QString, named);
        CWorkFolder folder;
        WriteLocalAddress(localAddress);
        QUdpSocket panel;
        // Port 0 lets the system choose a free port, so the test does not collide with a port in
        // use.
        QVERIFY(panel.bind(QHostAddress::LocalHost, 0));
        link.replaceInStrings(QStringLiteral("PANEL"), QString::number(panel.localPort()));
        const CliResult result = RunCli(QStringList{QStringLiteral("write")} + link + QStringList{QStringLiteral("--boot")});
        // These usage errors exit with 2, unlike the 1 of a damaged database.
        QCOMPARE(result.code, 2);
        QVERIFY2(QString::fromUtf8(result.err).contains(named), result.err.constData());
        // The program has ended by now, so a datagram it sent to this socket would be waiting
        // here.
        QVERIFY(!panel.hasPendingDatagrams());
    }

    // The highest port a UDP link takes, at either end, carries the whole write.
    void writeTakesTheHighestUdpPorts_data()
    {
        QTest::addColumn<QString>("sourcePort");
        QTest::addColumn<QString>("panelPort");
        // Each row puts the limit, 65535 or 2^16 - 1, at one end and 0 at the other, where the
        // system chooses the port.
        QTest::newRow("--dport 65535") << QStringLiteral("0") << QStringLiteral("65535");
        QTest::newRow("--sport 65535") << QStringLiteral("65535") << QStringLiteral("0");
    }
    void writeTakesTheHighestUdpPorts()
    {
        QFETCH(QString, sourcePort);
        QFETCH(QString, panelPort);
        CWorkFolder folder;
        WriteLocalAddress("127.0.0.1");
        CSimulatorProcess simulator({QStringLiteral("--udp"), panelPort});
        // The simulator has to be listening before the write starts, as UDP does not keep
        // datagrams for a later receiver.
        QVERIFY(simulator.IsReady());
        // The port is asked from the simulator and not taken from panelPort, which is 0 in the
        // second row.
        const CliResult result = RunCli({QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--sport"), sourcePort, QStringLiteral("--dport"),
                                         QString::number(simulator.UdpPort()), QStringLiteral("--boot")});
        QVERIFY2(result.code == 0, result.err.constData());
        QVERIFY(simulator.Stop());
        // The exit code is the program's own view; the frames counted at the other end show that
        // the whole write arrived.
        QCOMPARE(simulator.Count("good frames"), PanelContract::BootTextFrames);
    }

    // Three kinds of failure: no database, an unknown command and an unknown option.
    void failuresExitNonZeroWithTheMessage()
    {
        CWorkFolder folder;
        // No init-db has run, so DB/ is there but holds no database, and show has to name the path
        // it could not open.
        const CliResult missing = RunCli({QStringLiteral("show")});
        QVERIFY(missing.code != 0);
        QVERIFY(QString::fromUtf8(missing.err).contains(QStringLiteral("连接数据库失败./DB/VeVovoro.rev")));
        const CliResult unknown = RunCli({QStringLiteral("no-such-command")});
        QVERIFY(unknown.code != 0);
        // An unknown command gets the general usage, of which only the first line is compared; the
        // wrong option below gets just the usage of init-db, compared in full.
        QVERIFY2(unknown.err.startsWith("usage: tarvex-cli COMMAND [ARGUMENTS]\n"), unknown.err.constData());
        const CliResult bogus = RunCli({QStringLiteral("init-db"), QStringLiteral("--bogus")});
        QVERIFY(bogus.code != 0);
        QCOMPARE(bogus.err, QByteArray("usage: tarvex-cli init-db [--demo]\n"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
