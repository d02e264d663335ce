#include "cli_run.h"
#include "image_file.h"
#include "recording_sink.h"
#include "simulator_process.h"
#include "work_folder.h"

#include "image/config_image.h"
#include "store/config_database.h"
#include "transfer/panel_copy.h"
#include "transfer/transfer_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

const QString Completed = QStringLiteral("写完成!");

// The passwords item as the panel lays it out: each region's address and length, and the frames of at
// most 128 bytes a write cuts them into (1 + 1 + 6 + 18 + 1).
struct Span
{
    quint32 address;
    int length;
};
const std::vector<Span> PasswordRegions{{4000, 6}, {4010, 96}, {4100, 768}, {4800, 2304}, {14587, 128}};
constexpr int PasswordFrames = 27;

// The image file filled so that neighbouring bytes differ and none is the panel's empty 0xFF.
QByteArray WritePatternImage()
{
    const QByteArray content = ImageFile::Pattern();
    ImageFile::Write(content);
    return content;
}

WriteRequest PasswordsOverTcp(CTransferSession& session)
{
    WriteRequest request = WriteRequest::Of(WriteRequest::Kind::Names);
    request.groups = SendGroups::GroupSet().set(0);
    request.link = &session.Tcp();
    return request;
}

// A port on loopback that nothing listens on: taken from a server that is closed again.
quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QStringList TcpTarget(const QString& command, const QString& port)
{
    return {command, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), port};
}

} // namespace

// The write protocol over TCP to a serial device server, with tarvex-panel-sim serving the line on a
// loopback port: what arrives, what the panel copy of the target records, and the failures of the network.
class TestTcpLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CRecordingSink> m_sink;

    // Runs one request to its end and returns the messages it showed.
    QStringList Run(CTransferSession& session, const WriteRequest& request)
    {
        QSignalSpy ended(&session, &CTransferSession::WriteControlsEnabled);
        QSignalSpy shown(&session, &CTransferSession::MessageToShow);
        session.Request(request);
        if (!ended.wait(60000))
            return {QStringLiteral("the transfer did not end")};
        QStringList messages;
        for (const QList<QVariant>& arguments : shown)
            messages << arguments.at(0).toString();
        return messages;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_sink = std::make_unique<CRecordingSink>();
    }
    void cleanup()
    {
        m_sink.reset();
        m_folder.reset();
    }

    // The frames reach the panel's memory at their addresses; the copy of what the panel holds is filed
    // under the TCP target alone, and a write of the changes to it then finds none.
    void writeReachesThePanelAndItsCopy()
    {
        CSimulatorProcess simulator(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--baud"), QStringLiteral("9600")});
        QVERIFY(simulator.IsReady());
        CTransferSession session;
        const QByteArray image = WritePatternImage();
        QCOMPARE(image.size(), CConfigImage::ImageSize);
        session.Tcp().SetTarget(QStringLiteral("127.0.0.1"), simulator.TcpPort());
        QCOMPARE(Run(session, PasswordsOverTcp(session)), QStringList{Completed});
        QVERIFY(!session.Tcp().IsOpen());

        const QString copyPath = CTransferSession::TcpCopyPath(QStringLiteral("127.0.0.1"), simulator.TcpPort());
        QCOMPARE(QFileInfo(copyPath).fileName(), QStringLiteral("tcp_127.0.0.1_%1.pel").arg(simulator.TcpPort()));
        CPanelCopy copy;
        QVERIFY(copy.Load(copyPath).Ok());
        for (const Span& region : PasswordRegions)
            QVERIFY(copy.Holds(region.address, image.mid(region.address, region.length)));
        QVERIFY(!QFileInfo::exists(CTransferSession::SerialCopyPath(1)));

        WriteRequest changed = WriteRequest::Of(WriteRequest::Kind::Changed);
        changed.groups = SendGroups::GroupSet().set(0);
        changed.withBootText = false;
        changed.withVoiceFile = false;
        changed.link = &session.Tcp();
        Run(session, changed);
        QCOMPARE(session.Writer().LastOutcome(), CPanelWriter::Outcome::Unchanged);

        QVERIFY(simulator.Stop());
        QCOMPARE(simulator.Count("good frames"), PasswordFrames);
        QCOMPARE(simulator.Count("bad frames"), 0);
        for (const Span& region : PasswordRegions)
            QVERIFY(simulator.Memory().mid(region.address, region.length) == image.mid(region.address, region.length));
    }

    // A server that refuses, a host that does not resolve and a target left empty end the write at its
    // start with words that say which, and leave no panel copy behind.
    // The link reads what arrived, as much as asked for; only the far end's close is a lost connection,
    // the link's own close is none.
    void readsWhatArrivedAndOnlyTheFarEndsCloseIsALoss()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        CTcpLink link;
        link.SetTarget(QStringLiteral("127.0.0.1"), server.serverPort());
        QSignalSpy lost(&link, &IPanelLink::LinkLost);
        QVERIFY(link.Open(9600).Ok());
        QVERIFY(server.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> farEnd(server.nextPendingConnection());
        farEnd->write("0123456789abcdefghij");
        QVERIFY(QTest::qWaitFor([&] { return link.BytesWaiting() == 20; }, 3000));
        char buffer[32];
        QCOMPARE(link.Read(buffer, 15), 15);
        QCOMPARE(QByteArray(buffer, 15), QByteArray("0123456789abcde"));
        QCOMPARE(link.BytesWaiting(), 5);
        link.Close();
        QVERIFY(!lost.wait(100));

        QVERIFY(link.Open(9600).Ok());
        QVERIFY(server.waitForNewConnection(5000));
        farEnd.reset(server.nextPendingConnection());
        farEnd->close();
        QVERIFY(lost.wait(5000));
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.first().first().toString(),
                 QStringLiteral("TCP连接127.0.0.1:%1已被对方断开").arg(server.serverPort()));
    }

    // A host name is at most 253 characters in labels of at most 63, as name servers take them.
    void hostNamesAreHeldToTheirLengths_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("taken");
        const QString label(63, u'a');
        const QString longest = label + u'.' + label + u'.' + label + u'.' + QString(61, u'b');
        QTest::newRow("253 characters") << longest << true;
        QTest::newRow("254 characters") << longest + u'b' << false;
        QTest::newRow("a label of 63") << label + QStringLiteral(".example") << true;
        QTest::newRow("a label of 64") << label + QStringLiteral("a.example") << false;
        QTest::newRow("an IPv4 address") << QStringLiteral("192.168.1.10") << true;
        QTest::newRow("one letter") << QStringLiteral("x") << true;
        QTest::newRow("an empty label") << QStringLiteral("a..b") << false;
        QTest::newRow("a leading hyphen") << QStringLiteral("-x") << false;
        QTest::newRow("nothing") << QString() << false;
    }
    void hostNamesAreHeldToTheirLengths()
    {
        QFETCH(QString, host);
        QFETCH(bool, taken);
        QCOMPARE(IsTcpHost(host), taken);
    }

    void connectFailuresAreNamed_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("words");
        QTest::newRow("refused") << QStringLiteral("127.0.0.1") << int(UnusedPort()) << QStringLiteral("被拒绝");
        QTest::newRow("unknown host") << QStringLiteral("no-such-server.invalid") << 4001
                                      << QStringLiteral("找不到TCP主机no-such-server.invalid");
        QTest::newRow("no host") << QString() << 4001 << QStringLiteral("TCP地址或端口号不能为空");
        QTest::newRow("no port") << QStringLiteral("127.0.0.1") << 0 << QStringLiteral("TCP地址或端口号不能为空");
    }
    void connectFailuresAreNamed()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, words);
        CTransferSession session;
        WritePatternImage();
        session.Tcp().SetTarget(host, quint16(port));
        const QStringList messages = Run(session, PasswordsOverTcp(session));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(words), qPrintable(messages.first()));
        QCOMPARE(session.Writer().LastOutcome(), CPanelWriter::Outcome::StoppedAtStart);
        QVERIFY(!QFileInfo::exists(CTransferSession::TcpCopyPath(host, quint16(port))));
    }

    // The server ends the connection when the third frame arrives: the write fails at once with the
    // server named, and the copy holds the two frames the panel accepted and nothing of the third.
    void peerClosingMidWrite()
    {
        CSimulatorProcess simulator(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--drop-at"), QStringLiteral("3")});
        QVERIFY(simulator.IsReady());
        CTransferSession session;
        const QByteArray image = WritePatternImage();
        session.Tcp().SetTarget(QStringLiteral("127.0.0.1"), simulator.TcpPort());
        QElapsedTimer clock;
        clock.start();
        const QStringList messages = Run(session, PasswordsOverTcp(session));
        QCOMPARE(messages, QStringList{QStringLiteral("TCP连接127.0.0.1:%1已被对方断开").arg(simulator.TcpPort())});
        // Ended by the loss itself, sooner than the waits of ten silences alone could have ended it.
        QVERIFY(clock.elapsed()
                < CPanelWriter::FrameWaitMs + (CPanelWriter::MaxTimeouts - 1) * CPanelWriter::RepeatWaitMs);
        QCOMPARE(session.Writer().LastOutcome(), CPanelWriter::Outcome::Failed);
        CPanelCopy copy;
        QVERIFY(copy.Load(CTransferSession::TcpCopyPath(QStringLiteral("127.0.0.1"), simulator.TcpPort())).Ok());
        QVERIFY(copy.Holds(4000, image.mid(4000, 6)));
        QVERIFY(copy.Holds(4010, image.mid(4010, 96)));
        QVERIFY(!copy.Holds(4100, image.mid(4100, 128)));
        QVERIFY(!copy.Holds(4100, QByteArray(128, char(0xFF))));
        QVERIFY(simulator.Stop());
        // The third frame starts at 4100; its first six bytes are the end of the second region's.
        QCOMPARE(simulator.Memory().mid(4106, 122), QByteArray(122, char(0xFF)));
    }

    // tarvex-cli sends and lists the changes of a TCP target as of any other.
    void commandLineWritesAndListsChanges()
    {
        CSimulatorProcess simulator({QStringLiteral("--tcp"), QStringLiteral("0")});
        QVERIFY(simulator.IsReady());
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        WritePatternImage();
        const QString port = QString::number(simulator.TcpPort());
        QCOMPARE(RunCli(TcpTarget(QStringLiteral("changes"), port)).out, QByteArray("没有主机记录\n"));
        const CliResult sent = RunCli(TcpTarget(QStringLiteral("write"), port)
                                      << QStringLiteral("--items") << QStringLiteral("0"));
        QCOMPARE(sent.code, 0);
        QVERIFY2(sent.out.contains(QStringLiteral("%1/%1帧").arg(PasswordFrames).toUtf8()), sent.out.constData());
        QVERIFY(sent.out.contains(Completed.toUtf8()));
        const CliResult listed = RunCli(TcpTarget(QStringLiteral("changes"), port));
        QCOMPARE(listed.code, 0);
        const QStringList lines = QString::fromUtf8(listed.out).split(u'\n');
        QVERIFY2(!lines.contains(QStringLiteral("没有主机记录")) && !lines.contains(QStringLiteral("密码")),
                 listed.out.constData());
        QVERIFY2(lines.contains(QStringLiteral("防区名称")), listed.out.constData());
        QVERIFY(simulator.Stop());
        QCOMPARE(simulator.Count("good frames"), PasswordFrames);
    }

    void commandLineChecksTheTarget_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("words");
        const QStringList all{QStringLiteral("--all")};
        QTest::newRow("write without --port")
            << (QStringList{QStringLiteral("write"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1")} << all) << 2
            << QStringLiteral("write: --tcp needs --port");
        QTest::newRow("write to a bad host")
            << (QStringList{QStringLiteral("write"), QStringLiteral("--tcp"), QStringLiteral("a..b"),
                            QStringLiteral("--port"), QStringLiteral("4001")}
                << all)
            << 2 << QStringLiteral("--tcp needs a host name or IPv4 address");
        QTest::newRow("write to port 0") << (TcpTarget(QStringLiteral("write"), QStringLiteral("0")) << all) << 2
                                         << QStringLiteral("--port needs a port number from 1 to 65535");
        QTest::newRow("write to port 65536") << (TcpTarget(QStringLiteral("write"), QStringLiteral("65536")) << all)
                                             << 2 << QStringLiteral("--port needs a port number from 1 to 65535");
        QTest::newRow("write to port 1, refused") << (TcpTarget(QStringLiteral("write"), QStringLiteral("1")) << all)
                                                  << 1 << QStringLiteral("TCP连接127.0.0.1:1被拒绝");
        QTest::newRow("changes of port 0") << TcpTarget(QStringLiteral("changes"), QStringLiteral("0")) << 2
                                           << QStringLiteral("--port needs a port number from 1 to 65535");
        QTest::newRow("changes of a bad host")
            << QStringList{QStringLiteral("changes"), QStringLiteral("--tcp"), QStringLiteral("-x"),
                           QStringLiteral("--port"), QStringLiteral("1")}
            << 2 << QStringLiteral("--tcp needs a host name or IPv4 address");
        QTest::newRow("changes of port 65535")
            << TcpTarget(QStringLiteral("changes"), QStringLiteral("65535")) << 0 << QString();
    }
    void commandLineChecksTheTarget()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, words);
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        QVERIFY(CConfigImage().EnsureExists());
        const CliResult result = RunCli(arguments);
        QVERIFY2(result.code == code, result.err.constData());
        QVERIFY2(QString::fromUtf8(result.err).contains(words), result.err.constData());
        QVERIFY(!QFileInfo::exists(CTransferSession::TcpCopyPath(QStringLiteral("127.0.0.1"), 1)));
    }
};

QTEST_MAIN(TestTcpLink)
#include "test_tcp_link.moc"
