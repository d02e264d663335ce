#include "recording_sink.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "work_folder.h"

#include "image/memory_map.h"
#include "transfer/send_groups.h"
#include "store/config_database.h"
#include "transfer/transfer_session.h"

#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

const QString Completed = QStringLiteral("写完成!");
const QString Failed = QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!");

// Every image byte differs from its neighbours, so a frame landing at a wrong address shows.
QByteArray FillImage(CConfigImage& image)
{
    if (!image.EnsureExists() || !image.OpenForWrite())
        return {};
    for (quint32 address = 0; address < quint32(CConfigImage::ImageSize); ++address)
        image.Fill(address, 1, char(address * 31 + address / 251));
    QByteArray content;
    image.Read(0, CConfigImage::ImageSize, content);
    image.Close();
    return content;
}

struct RegionSpan
{
    const char* name;
    quint32 address;
    int span;
};

// The regions each write item carries, written out from the panel's layout rather than taken from the
// program's tables, so a wrong address, span or group in the program shows in the panel memory.
const std::vector<std::vector<RegionSpan>> GroupSpans{
    {{"P-PWS", 4000, 6}, {"P-PWP", 4010, 96}, {"P-PWU", 4100, 768}, {"P-AL8X", 4800, 2304}, {"PWU-DISARM-EN", 14587, 128}},
    {{"PRN-ENABLE", 14580, 1}, {"PRN-ALARM-EN", 14582, 1}, {"PRN-TRL-EN", 14583, 1}, {"PRN-OPT-EN", 14584, 1},
     {"PRN-TEST-TIME", 14585, 2}},
    {{"COMM-ADDR", 14560, 3}, {"RS232-SPEC", 14569, 1}, {"IC-GROUP", 306200, 128}, {"BAT-TRL-EN", 14800, 1}},
    {{"ZDSB-ATTR", 13600, 384}},
    {{"ZDSB-NAME", 75000, 6144}},
    {{"ZONE-SORT", 81200, 3072}},
    {{"ZONE-NAME", 25000, 49152}},
    {{"ZONE-LD", 84500, 73728}, {"LD-ATTR", 159000, 24576}, {"LD-TIME", 234000, 49152}, {"AUDIO-ZONE", 302800, 3072}},
    {{"LD-BEEP-TIME", 296600, 6144}, {"LD-DISP", 284000, 6144}, {"LD-DISP-ATTR", 293500, 3072}},
    {{"ALARM-TIME", 7200, 32}, {"EXIT-TIME", 7232, 32}, {"ENTER-TIME", 7264, 32}, {"FOLLOW-ALARM", 7296, 16}},
    {{"ZDSB-KEYPAD", 7400, 6144}},
    {{"IP-ADDR", 14500, 4}, {"GATE-ADDR", 14504, 4}, {"UDP-S-PORT", 14508, 12}, {"UDP-D-PORT", 14520, 12}},
    {{"CENTER-IP-ADDR", 14532, 24}, {"IP-MASK", 14556, 4}, {"IP-EQU-TIME", 305900, 256}, {"IP-CEN-SPEC", 14563, 6}},
    {{"TEL-NUM", 14000, 165}, {"MOB-NUM", 14300, 120}},
    {{"TEL-ARM-REPORT", 14201, 1}, {"TEL-TEST-TIME", 14202, 2}, {"TEL-ALARM-ID", 14204, 2}, {"TEL-ALARM-ATTR", 14206, 1},
     {"TEL-ARM-ATTR", 14207, 1}},
    {{"TEL-RING-NUM", 14200, 1}, {"TEL-RES-EN", 14208, 1}, {"MOB-RES-EN", 14422, 1}, {"MOB-ARM-REPORT", 14423, 1},
     {"MOB-TEST-TIME", 14420, 2}},
};

// The panel memory after the given region groups are sent from the image: untouched bytes hold 0xFF.
QByteArray ExpectedMemory(const QByteArray& image, const SendGroups::GroupSet& groups)
{
    QByteArray memory(0x90000, char(0xFF));
    for (size_t g = 0; g < GroupSpans.size(); ++g) {
        if (!groups.test(g))
            continue;
        for (const RegionSpan& region : GroupSpans[g])
            memory.replace(region.address, region.span, image.mid(region.address, region.span));
    }
    return memory;
}

// The first region whose bytes in the panel memory differ from the expected ones, for the failure text.
QByteArray FirstWrongRegion(const QByteArray& memory, const QByteArray& expected)
{
    for (const std::vector<RegionSpan>& group : GroupSpans) {
        for (const RegionSpan& region : group) {
            if (memory.mid(region.address, region.span) != expected.mid(region.address, region.span))
                return region.name;
        }
    }
    return memory == expected ? QByteArray() : QByteArray("bytes outside every region");
}

WriteRequest MakeRequest(WriteRequest::Mode mode, WriteRequest::Transport transport,
                         SendGroups::GroupSet groups = {})
{
    WriteRequest request;
    request.mode = mode;
    request.transport = transport;
    request.groups = groups;
    request.portNumber = 1;
    return request;
}

} // namespace

class TestTransferEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CSerialPair> m_pty;
    std::unique_ptr<CRecordingSink> m_sink;

    std::unique_ptr<CSimulatorProcess> StartSimulator(bool udp, QStringList options = {})
    {
        options << (udp ? QStringLiteral("--udp") : QStringLiteral("--serial"))
                << (udp ? QStringLiteral("0") : m_pty->Second());
        return std::make_unique<CSimulatorProcess>(options);
    }
    bool StartUdp(CTransferSession& session, const CSimulatorProcess& simulator)
    {
        return session.Udp().Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(simulator.UdpPort())).Ok();
    }
    // Runs one request to its end and returns the messages it showed.
    QStringList Run(CTransferSession& session, const WriteRequest& request)
    {
        QSignalSpy ended(&session, &CTransferSession::WriteControlsEnabled);
        QSignalSpy shown(&session, &CTransferSession::MessageToShow);
        m_sink->Clear();
        session.Request(request);
        if (!ended.wait(120000))
            return {QStringLiteral("the transfer did not end")};
        // What the session reports for the window to show; it shows nothing itself.
        QStringList messages = m_sink->warnings;
        for (const QList<QVariant>& arguments : shown)
            messages << arguments.at(0).toString();
        return messages;
    }
    static WriteRequest::Transport TransportOf(bool udp)
    {
        return udp ? WriteRequest::Transport::Udp : WriteRequest::Transport::Serial;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_pty = std::make_unique<CSerialPair>();
        QVERIFY(m_pty->IsReady());
        m_sink = std::make_unique<CRecordingSink>();
        QFile ini(QStringLiteral("Tarvex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM1=" + m_pty->First().toUtf8() + "\n[Network]\nLocalAddress=127.0.0.1\n[Panel]\nGuardCode=7x9K2q\n");
    }
    void cleanup()
    {
        m_sink.reset();
        m_pty.reset();
        m_folder.reset();
    }

    void transports_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("serial") << false;
        QTest::newRow("udp") << true;
    }

    void allConfiguration_data() { transports_data(); }
    void allConfiguration()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        const QByteArray image = FillImage(session.Image());
        QCOMPARE(image.size(), CConfigImage::ImageSize);
        QVERIFY(!udp || StartUdp(session, *simulator));
        const auto groups = SendGroups::AllRegionGroups();
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::Regions, TransportOf(udp), groups)), QStringList{Completed});
        QVERIFY(!session.Serial().IsOpen());
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 1865);
        QCOMPARE(simulator->Count("bad frames"), 0);
        QCOMPARE(FirstWrongRegion(simulator->Memory(), ExpectedMemory(image, groups)), QByteArray());
    }

    // Each item, by caption or by the number of one of its groups, sends exactly its own regions: every
    // image byte is distinct, so a region missing, added or swapped between groups shows. Each row takes
    // about three seconds, as the empty groups are stepped through 150 ms apart.
    void eachItemSendsItsRegions_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("frames");
        QTest::newRow("密码") << QStringLiteral("密码") << QList<int>{0} << 27;
        QTest::newRow("打印机参数") << QStringLiteral("打印机参数") << QList<int>{1} << 5;
        QTest::newRow("中心参数/IC卡") << QStringLiteral("中心参数/IC卡") << QList<int>{2} << 4;
        QTest::newRow("设备属性") << QStringLiteral("设备属性") << QList<int>{3} << 3;
        QTest::newRow("设备名称") << QStringLiteral("设备名称") << QList<int>{4} << 48;
        QTest::newRow("防区类型") << QStringLiteral("防区类型") << QList<int>{5} << 24;
        QTest::newRow("防区名称") << QStringLiteral("防区名称") << QList<int>{6} << 384;
        QTest::newRow("防区联动/语音") << QStringLiteral("防区联动/语音") << QList<int>{7} << 1176;
        QTest::newRow("设备联动显示/提醒") << QStringLiteral("设备联动显示/提醒") << QList<int>{8} << 120;
        QTest::newRow("键盘时间参数") << QStringLiteral("键盘时间参数") << QList<int>{9} << 4;
        QTest::newRow("键盘设备分配") << QStringLiteral("键盘设备分配") << QList<int>{10} << 48;
        QTest::newRow("IP参数配置") << QStringLiteral("IP参数配置") << QList<int>{11, 12} << 4 + 5;
        QTest::newRow("电话/短信号码") << QStringLiteral("电话/短信号码") << QList<int>{13} << 3;
        QTest::newRow("电话中心参数") << QStringLiteral("电话中心参数") << QList<int>{14} << 5;
        QTest::newRow("电话振铃/恢复上报") << QStringLiteral("电话振铃/恢复上报") << QList<int>{15} << 5;
        QTest::newRow("group 12 is the whole IP item") << QStringLiteral("12") << QList<int>{11, 12} << 4 + 5;
        QTest::newRow("two items") << QStringLiteral("设备名称,5") << QList<int>{4, 5} << 48 + 24;
    }
    void eachItemSendsItsRegions()
    {
        QFETCH(QString, items);
        QFETCH(QList<int>, groups);
        QFETCH(int, frames);
        SendGroups::GroupSet expectedGroups;
        for (int g : groups)
            expectedGroups.set(size_t(g));
        SendGroups::GroupSet parsed;
        QVERIFY(SendGroups::ParseItems(items, parsed));
        QCOMPARE(parsed.to_ulong(), expectedGroups.to_ulong());
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        const QByteArray image = FillImage(session.Image());
        QVERIFY(StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::Regions, WriteRequest::Transport::Udp, parsed)),
                 QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), frames);
        QCOMPARE(FirstWrongRegion(simulator->Memory(), ExpectedMemory(image, expectedGroups)), QByteArray());
    }

    void bootTextAndVoiceFile_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<bool>("voice");
        QTest::newRow("boot text over serial") << false << false;
        QTest::newRow("voice file over udp") << true << true;
    }
    void bootTextAndVoiceFile()
    {
        QFETCH(bool, udp);
        QFETCH(bool, voice);
        QByteArray content = CMemoryMap::BootText();
        quint32 address = 0;
        if (voice) {
            content = QByteArray(3001, '\0');
            for (int i = 0; i < content.size(); ++i)
                content[i] = char(i % 253);
            QFile file(QStringLiteral("PanelAlarmAudio.wav"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            address = 480000;
        }
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        const auto mode = voice ? WriteRequest::Mode::VoiceFile : WriteRequest::Mode::BootText;
        QCOMPARE(Run(session, MakeRequest(mode, TransportOf(udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QByteArray expected(0x90000, char(0xFF));
        expected.replace(address, content.size(), content);
        QVERIFY(simulator->Memory() == expected);
    }

    void tenSilencesFail()
    {
        auto simulator = StartSimulator(false, {QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QSignalSpy status(&session, &CTransferSession::StatusTextChanged);
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, WriteRequest::Transport::Serial)), QStringList{Failed});
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("通讯失败!"));
        QVERIFY(!session.Serial().IsOpen());
        QVERIFY(!session.Writer().IsRunning());
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 10);
    }

    void panelMessageIsAcknowledged_data() { transports_data(); }
    void panelMessageIsAcknowledged()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp, {QStringLiteral("--message"), QStringLiteral("1,4")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, TransportOf(udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("acknowledgements"), 2);
        QCOMPARE(simulator->Count("good frames"), 10);
        QCOMPARE(simulator->Count("bad frames"), 0);
    }

    // "停止" during a transfer closes the socket: what follows is lost and the transfer fails by its rules.
    void stoppingUdpDuringTransferFails()
    {
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(StartUdp(session, *simulator));
        connect(&session, &CTransferSession::StatusTextChanged, &session, [&session] {
            if (session.Udp().IsStarted())
                session.Udp().Stop();
        });
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, WriteRequest::Transport::Udp)), QStringList{Failed});
        QVERIFY(!session.Writer().IsRunning());
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 1);
    }

    void strangerIsNotAnAnswer()
    {
        auto simulator = StartSimulator(true, {QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(StartUdp(session, *simulator));
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        QTimer answering;
        connect(&answering, &QTimer::timeout, &stranger, [&] {
            stranger.writeDatagram(QByteArray::fromHex("7f00000300000000ffff0dea11"), QHostAddress::LocalHost,
                                   session.Udp().LocalPort());
        });
        answering.start(10);
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, WriteRequest::Transport::Udp)), QStringList{Failed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 10);
    }

    // Garbage on the line or in datagrams is counted and never answered; a write that follows goes through.
    void simulatorSurvivesGarbage_data() { transports_data(); }
    void simulatorSurvivesGarbage()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        const QList<QByteArray> garbage{QByteArray(), QByteArray::fromHex("ff"), QByteArray::fromHex("ffff05eaff"),
                                        QByteArray::fromHex("7f00000100000000ffff0dea00"), QByteArray(2000, char(0xFF))};
        if (udp) {
            QUdpSocket sender;
            for (const QByteArray& datagram : garbage)
                sender.writeDatagram(datagram, QHostAddress::LocalHost, simulator->UdpPort());
        } else {
            QSerialPort line(m_pty->First());
            QVERIFY(line.open(QIODevice::ReadWrite));
            for (const QByteArray& bytes : garbage)
                line.write(bytes);
            QVERIFY(line.waitForBytesWritten(3000) || line.bytesToWrite() == 0);
            QTest::qWait(200);
        }
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, TransportOf(udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 10);
        QVERIFY(simulator->Count("bad frames") >= 1);
        QByteArray expected(0x90000, char(0xFF));
        expected.replace(0, 1266, CMemoryMap::BootText());
        QVERIFY(simulator->Memory() == expected);
    }

    void commandLineWrite()
    {
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CConfigImage image;
        QVERIFY(!FillImage(image).isEmpty());
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                               QStringLiteral("--sport"), QStringLiteral("0"), QStringLiteral("--dport"),
                                               QString::number(simulator->UdpPort()), QStringLiteral("--items"),
                                               QStringLiteral("IP参数配置,1")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(QString::fromUtf8(cli.readAllStandardOutput()).contains(Completed));
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 9 + 5);
        // The command assembled the store into the image before sending, as the dialog does.
        QByteArray content;
        QVERIFY(image.OpenForRead() && image.Read(0, CConfigImage::ImageSize, content) && image.Close());
        const QByteArray expected = ExpectedMemory(content, SendGroups::GroupSet().set(1).set(11).set(12));
        QCOMPARE(FirstWrongRegion(simulator->Memory(), expected), QByteArray());
    }

    void commandLineFailure()
    {
        QFile ini(QStringLiteral("Tarvex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM5=" + QDir::current().filePath(QStringLiteral("no-such-port")).toUtf8() + "\n");
        ini.close();
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("5"),
                                               QStringLiteral("--boot")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("串口被占用或不存在")));
    }
};

QTEST_GUILESS_MAIN(TestTransferEndToEnd)
#include "test_transfer_e2e.moc"
