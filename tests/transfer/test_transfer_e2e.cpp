/*
 * Runs panel transfers end to end: each test starts a simulated panel on a serial pair or a UDP
 * port, sends to it through a session, a bare writer or the command line program, and then
 * compares what the simulator counted and stored with what should have arrived. The expected
 * memory starts as all 0xFF and receives only the regions of the groups sent, so a stray write
 * shows as well as a lost one. The fixture gives every test a fresh folder, serial pair and
 * warning sink, and the settings file it writes ties COM1 to one end of that pair. Tests run a
 * request to its end first, then stop the simulator, and only then read its final counts and
 * memory. Later tests do the same with the panel copy on disk, which decides what a write of the
 * changes sends and must hold true after failures, aborts and kills.
 */
#include "cli_run.h"
#include "file_bytes.h"
#include "panel_contract.h"
#include "recording_sink.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "store_builder.h"
#include "work_folder.h"

#include "base/gbk_text.h"
#include "image/memory_map.h"
#include "transfer/send_groups.h"
#include "store/config_database.h"
#include "transfer/panel_copy.h"
#include "transfer/transfer_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

// Compared letter for letter with what the session or program reports, so a change to the wording
// there must be made here too.
const QString Completed = QStringLiteral("写完成!");
const QString Failed = QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!");

// Every image byte differs from its neighbours, so a frame landing at a wrong address shows.
QByteArray FillImage(CConfigImage& image)
{
    // An empty result stands for failure, so callers check the size or isEmpty() before trusting a
    // comparison with it.
    if (!image.EnsureExists() || !image.OpenForWrite())
        return {};
    // 31 per byte separates neighbours, and the address / 251 part separates places 256 apart,
    // where the first part repeats: address 0 gives 0, address 1 gives 31, and address 256 gives
    // 7936 + 1, which is 1 as a byte instead of 0 again.
    for (quint32 address = 0; address < quint32(CConfigImage::ImageSize); ++address)
        image.Fill(address, 1, char(address * 31 + address / 251));
    // The content is read back rather than collected while filling, so the tests compare against
    // what the image itself returns.
    QByteArray content;
    image.Read(0, CConfigImage::ImageSize, content);
    image.Close();
    return content;
}

// tarvex-cli write to the simulator's line or port, without the choice of what to send.
QStringList WriteArguments(bool udp, const CSimulatorProcess& simulator)
{
    // The 1 selects COM1 of the settings file, which init() points at the first end of the serial
    // pair. The simulator holds the second end.
    if (!udp)
        return {QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1")};
    // The local port is 0, so the system picks a free one, while the target port is the one the
    // simulator reports.
    return {QStringLiteral("write"),
            QStringLiteral("--udp"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("--sport"),
            QStringLiteral("0"),
            QStringLiteral("--dport"),
            QString::number(simulator.UdpPort())};
}

using PanelContract::GroupRegions;
using PanelContract::SentRegion;

// The panel memory after the given region groups are sent from the image: untouched bytes hold 0xFF.
QByteArray ExpectedMemory(const QByteArray& image, const SendGroups::GroupSet& groups)
{
    // 0x90000 is 589824 bytes, enough for the voice file at 480000 as well as the configuration
    // regions.
    QByteArray memory(0x90000, char(0xFF));
    // The position in GroupRegions is also the bit number in the group set, so both must keep the
    // same order.
    for (size_t g = 0; g < GroupRegions.size(); ++g) {
        if (!groups.test(g))
            continue;
        // Both spans are equal, so the memory keeps its size. This needs an image that reaches the
        // end of the region: a shorter piece from mid() would shrink the memory and shift all that
        // follows.
        for (const SentRegion& region : GroupRegions[g])
            memory.replace(region.address, region.Span(), image.mid(region.address, region.Span()));
    }
    return memory;
}

// The first region whose bytes in the panel memory differ from the expected ones, for the failure text.
QByteArray FirstWrongRegion(const QByteArray& memory, const QByteArray& expected)
{
    // Regions are compared in group order, so with several wrong ones the name returned is the
    // first in that order, not the lowest address.
    for (const PanelContract::GroupOfRegions& group : GroupRegions) {
        for (const SentRegion& region : group) {
            if (memory.mid(region.address, region.Span()) != expected.mid(region.address, region.Span()))
                return region.name;
        }
    }
    // An empty name means full equality. The whole memory is compared once more because a frame
    // may have landed between regions, or the sizes may differ, while each region alone looks
    // right.
    return memory == expected ? QByteArray() : QByteArray("bytes outside every region");
}

// The frames of a group as a write cuts them: the address and length of each, in sending order.
std::vector<std::pair<quint32, int>> FramesOf(int group)
{
    std::vector<std::pair<quint32, int>> frames;
    for (const SentRegion& region : GroupRegions[size_t(group)]) {
        // Every region is cut from its own start, so no frame spans two regions and the last one
        // takes the remainder. With frames of 128 bytes, a region of 300 bytes gives 128, 128 and
        // 44.
        for (int offset = 0; offset < region.Span(); offset += PanelContract::FrameBytes)
            frames.emplace_back(region.address + quint32(offset),
                                std::min(PanelContract::FrameBytes, region.Span() - offset));
    }
    return frames;
}

// Keeps only a pointer to the link, so the link must outlive the request and the transfer made
// from it. The groups may stay empty for the modes that send boot text or the voice file.
WriteRequest MakeRequest(WriteRequest::Mode mode, IPanelLink& link, SendGroups::GroupSet groups = {})
{
    WriteRequest request;
    request.mode = mode;
    request.link = &link;
    request.groups = groups;
    return request;
}

// The window side of a transfer with a real one-shot timer, keeping every wait the writer arms.
class CArmRecordingHost : public IWriterHost
{
public:
    CArmRecordingHost() { m_timer.setSingleShot(true); }
    QTimer& Timer() { return m_timer; }
    void ArmTimer(int milliseconds) override
    {
        // Noted before the timer starts, and noted again when a running timer is armed anew, so
        // the list counts calls to ArmTimer and not timeouts.
        arms.push_back(milliseconds);
        m_timer.start(milliseconds);
    }
    void CancelTimer() override { m_timer.stop(); }
    void SetStatusText(const QString& text) override { statuses << text; }
    void EnableWriteControls() override { ++enables; }
    void ShowProgress(const TransferProgress&) override {}
    void ShowMessage(const QString& text) override { messages << text; }
    void FrameAccepted(int, quint32, const QByteArray&) override {}

    // The first entry is the delay after the request, and each later one belongs to a frame
    // waiting for its answer.
    std::vector<int> arms;
    QStringList statuses;
    QStringList messages;
    // Goes above zero once the writer gives the controls back, which the test takes as the end of
    // the transfer.
    int enables = 0;

private:
    QTimer m_timer;
};

} // namespace

// One QTest class whose tests share nothing but the three fixture members, rebuilt by init()
// around every test and every data row. Simulators and sessions are locals of the tests, so their
// destruction comes before cleanup() releases the serial pair and the folder.
class TestTransferEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    // The first end goes into the settings as COM1 for the program, and the second end goes to the
    // simulator.
    std::unique_ptr<CSerialPair> m_pty;
    // Collects the warnings raised during a transfer. Run() clears it before each request, so the
    // warnings it returns belong to that request alone.
    std::unique_ptr<CRecordingSink> m_sink;

    // Adds the transport after the caller's options. UDP asks for port 0 and the tests read the
    // real one from UdpPort(). Readiness is not checked here, so each caller tests IsReady()
    // before it sends anything.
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
        // Both spies must exist before the request, or signals sent during it would go unrecorded.
        QSignalSpy ended(&session, &CTransferSession::WriteControlsEnabled);
        QSignalSpy shown(&session, &CTransferSession::MessageToShow);
        m_sink->Clear();
        session.Request(request);
        // wait() runs the event loop that drives the transfer and counts only signals that come
        // after it is called, so a request has to end from the loop and not inside Request(). On a
        // timeout the text returned matches no expected message, and the caller's comparison fails
        // with it.
        if (!ended.wait(120000))
            return {QStringLiteral("the transfer did not end")};
        // What the session reports for the window to show; it shows nothing itself.
        QStringList messages = m_sink->warnings;
        for (const QList<QVariant>& arguments : shown)
            messages << arguments.at(0).toString();
        return messages;
    }
    static IPanelLink& LinkOf(CTransferSession& session, bool udp)
    {
        // The cast gives both branches the common interface type. The two link classes have no
        // common type that the conditional operator could find by itself.
        return udp ? static_cast<IPanelLink&>(session.Udp()) : session.Serial();
    }

private slots:
    void init()
    {
        // The folder comes first, as Tarvex.ini below is written under a relative name.
        m_folder = std::make_unique<CWorkFolder>();
        m_pty = std::make_unique<CSerialPair>();
        QVERIFY(m_pty->IsReady());
        m_sink = std::make_unique<CRecordingSink>();
        // The file is closed and written out when this local goes out of scope at the end of
        // init(), before the test body reads any settings.
        QFile ini(QStringLiteral("Tarvex.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM1=" + m_pty->First().toUtf8() + "\n[Network]\nLocalAddress=127.0.0.1\n[Panel]\nGuardCode=7x9K2q\n");
    }
    void cleanup()
    {
        // Released in the reverse of the order in which init() made them, with the folder last.
        m_sink.reset();
        m_pty.reset();
        m_folder.reset();
    }

    // Shared rows for the tests that run on both transports; their own _data slots just call it.
    // The _data ending keeps QTest from running it as a test.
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
        // Catches a failed FillImage(), whose empty result would otherwise make the later memory
        // comparison meaningless.
        QCOMPARE(image.size(), CConfigImage::ImageSize);
        // Only the UDP link is started by hand. For the serial rows the left side is already true
        // and StartUdp() is not called.
        QVERIFY(!udp || StartUdp(session, *simulator));
        const auto groups = SendGroups::AllRegionGroups();
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::Regions, LinkOf(session, udp), groups)),
                 QStringList{Completed});
        // The transfer must give the serial port back when it ends. On the UDP row this holds
        // because the port was not needed.
        QVERIFY(!session.Serial().IsOpen());
        QVERIFY(simulator->Stop());
        // The exact number also rules out repeated frames, which the memory comparison could not
        // show because a repetition stores the same bytes.
        QCOMPARE(simulator->Count("good frames"), PanelContract::FullWriteFrames);
        QCOMPARE(simulator->Count("bad frames"), 0);
        QCOMPARE(FirstWrongRegion(simulator->Memory(), ExpectedMemory(image, groups)), QByteArray());
    }

    // Each item, by caption or by the number of one of its groups, sends exactly its own regions: every
    // image byte is distinct, so a region missing, added or swapped between groups shows. Each row takes
    // about three seconds, as the empty groups are stepped through 150 ms apart.
    void eachItemSendsItsRegions_data()
    {
        // The text is what a user would type, while the groups and the frame count are written
        // down independently of the parser, so a wrong reading of the text cannot confirm itself.
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("frames");
        QTest::newRow("密码") << QStringLiteral("密码") << QList<int>{0} << PanelContract::FramesOfGroups({0});
        QTest::newRow("打印机参数") << QStringLiteral("打印机参数") << QList<int>{1}
                                    << PanelContract::FramesOfGroups({1});
        QTest::newRow("中心参数/IC卡") << QStringLiteral("中心参数/IC卡") << QList<int>{2}
                                       << PanelContract::FramesOfGroups({2});
        QTest::newRow("设备属性") << QStringLiteral("设备属性") << QList<int>{3} << PanelContract::FramesOfGroups({3});
        QTest::newRow("设备名称") << QStringLiteral("设备名称") << QList<int>{4} << PanelContract::FramesOfGroups({4});
        QTest::newRow("防区类型") << QStringLiteral("防区类型") << QList<int>{5} << PanelContract::FramesOfGroups({5});
        QTest::newRow("防区名称") << QStringLiteral("防区名称") << QList<int>{6} << PanelContract::FramesOfGroups({6});
        QTest::newRow("防区联动/语音") << QStringLiteral("防区联动/语音") << QList<int>{7}
                                       << PanelContract::FramesOfGroups({7});
        QTest::newRow("设备联动显示/提醒")
            << QStringLiteral("设备联动显示/提醒") << QList<int>{8} << PanelContract::FramesOfGroups({8});
        QTest::newRow("键盘时间参数") << QStringLiteral("键盘时间参数") << QList<int>{9}
                                      << PanelContract::FramesOfGroups({9});
        QTest::newRow("键盘设备分配") << QStringLiteral("键盘设备分配") << QList<int>{10}
                                      << PanelContract::FramesOfGroups({10});
        // One caption that covers two groups, 11 and 12. Both are sent, and the frame count is the
        // sum for both.
        QTest::newRow("IP参数配置") << QStringLiteral("IP参数配置") << QList<int>{11, 12}
                                    << PanelContract::FramesOfGroups({11, 12});
        QTest::newRow("电话/短信号码") << QStringLiteral("电话/短信号码") << QList<int>{13}
                                       << PanelContract::FramesOfGroups({13});
        QTest::newRow("电话中心参数") << QStringLiteral("电话中心参数") << QList<int>{14}
                                      << PanelContract::FramesOfGroups({14});
        QTest::newRow("电话振铃/恢复上报")
            << QStringLiteral("电话振铃/恢复上报") << QList<int>{15} << PanelContract::FramesOfGroups({15});
        // The number 12 alone must also bring in group 11, since a number stands for the whole
        // item its group belongs to.
        QTest::newRow("group 12 is the whole IP item")
            << QStringLiteral("12") << QList<int>{11, 12} << PanelContract::FramesOfGroups({11, 12});
        // A caption and a number may be mixed in one list, separated by a comma.
        QTest::newRow("two items") << QStringLiteral("设备名称,5") << QList<int>{4, 5}
                                   << PanelContract::FramesOfGroups({4, 5});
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
        // Checked before anything is sent, so an error in reading the items is told apart from an
        // error in the transfer. As numbers, groups 11 and 12 are 2048 + 4096 = 6144, which a
        // failure can print.
        QCOMPARE(parsed.to_ulong(), expectedGroups.to_ulong());
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        const QByteArray image = FillImage(session.Image());
        QVERIFY(StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::Regions, session.Udp(), parsed)), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), frames);
        // Built from the groups of the data row and not from the parsed set, so the memory is
        // judged by the table alone.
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
            // 3001 bytes do not divide evenly into frames, so the last one is short: 23 frames of
            // 128 bytes leave 57. The pattern repeats every 253 bytes, out of step with the
            // frames, so two swapped frames would show.
            content = QByteArray(3001, '\0');
            for (int i = 0; i < content.size(); ++i)
                content[i] = char(i % 253);
            // The file object ends with this block, which closes the file and puts all its bytes
            // on disk before the transfer reads it.
            QFile file(QStringLiteral("PanelAlarmAudio.wav"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            // The voice file's place in the panel memory. With 3001 bytes it ends at 483001, well
            // inside the 589824 bytes compared.
            address = 480000;
        }
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        const auto mode = voice ? WriteRequest::Mode::VoiceFile : WriteRequest::Mode::BootText;
        QCOMPARE(Run(session, MakeRequest(mode, LinkOf(session, udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        // Only the bytes sent may differ from 0xFF, so writing anything of the configuration along
        // with them would fail the test.
        QByteArray expected(0x90000, char(0xFF));
        expected.replace(address, content.size(), content);
        QVERIFY(simulator->Memory() == expected);
    }

    // The real links against the simulator: every timer wait after the request's is a frame's answer
    // wait, so nothing ticked ends in the first step and one item sends its frames back to back.
    void onlyAnswerWaits_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("frames");
        // A group of -1 leaves the set empty. The transfer must then finish with no frames and
        // with the request's delay as its only wait.
        QTest::newRow("nothing ticked, serial") << false << -1 << 0;
        QTest::newRow("nothing ticked, udp") << true << -1 << 0;
        QTest::newRow("passwords, serial") << false << 0 << PanelContract::GroupFrames[0];
        QTest::newRow("printer, udp") << true << 1 << PanelContract::GroupFrames[1];
    }
    void onlyAnswerWaits()
    {
        QFETCH(bool, udp);
        QFETCH(int, group);
        QFETCH(int, frames);
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        // The writer is built here from its parts, without a session, because only a host of the
        // test's own can see every timer it arms.
        CArmRecordingHost host;
        CConfigImage image;
        QVERIFY(!FillImage(image).isEmpty());
        CSerialLink serial;
        CUdpLink link;
        CPanelWriter writer(host, image);
        // The three sources that move the writer on are a timeout, serial bytes and a datagram.
        // The lambdas hold the writer by reference, so it must live as long as events are
        // processed, and without any one of these connections the writer would not hear of that
        // event.
        connect(&host.Timer(), &QTimer::timeout, &host.Timer(), [&writer] { writer.Step(CPanelWriter::StepSource::Timer); });
        connect(&serial, &CSerialLink::BytesArrived, &host.Timer(), [&writer] { writer.Step(CPanelWriter::StepSource::SerialData); });
        connect(&link, &CUdpLink::DatagramReceived, &host.Timer(),
                [&writer](const QByteArray& datagram) { writer.Step(CPanelWriter::StepSource::Datagram, datagram); });
        QVERIFY(!udp || link.Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(simulator->UdpPort())).Ok());
        SendGroups::GroupSet groups;
        if (group >= 0)
            groups.set(size_t(group));
        writer.Request(MakeRequest(WriteRequest::Mode::Regions, udp ? static_cast<IPanelLink&>(link) : serial, groups));
        // Waiting on the counter rather than on a signal also works if the transfer is over before
        // the wait begins.
        QVERIFY(QTest::qWaitFor([&host] { return host.enables > 0; }, 60000));
        QCOMPARE(host.messages, QStringList{Completed});
        QCOMPARE(host.statuses.last(), QStringLiteral("写完毕!"));
        QCOMPARE(host.arms.front(), CPanelWriter::RequestDelayMs);
        QVERIFY(simulator->Stop());
        // One wait per frame on the line (a slow answer's repetition included), none between them.
        const int framesOnLine = simulator->Count("good frames");
        // The panel may see more frames than the group has, as a slow answer makes the writer
        // repeat one, but not fewer.
        QVERIFY(framesOnLine >= frames);
        // The 1 is the delay after the request. Three frames on the line make 4 waits, and with
        // nothing ticked there is exactly 1. A pause between frames or between empty groups would
        // make the list longer.
        QCOMPARE(int(host.arms.size()), 1 + framesOnLine);
    }

    // The panel copy holds exactly the frames the panel accepted, however the transfer ended.
    void panelCopyKeepsWhatWasAccepted_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<int>("silentFrom");
        QTest::addColumn<bool>("interrupt");
        QTest::addColumn<int>("accepted");
        QTest::newRow("completed over udp") << true << 0 << false << PanelContract::GroupFrames[0];
        // Silence from frame 4 on leaves frames 1 to 3 answered, so 3 are accepted although the
        // fourth was sent.
        QTest::newRow("failed over serial") << false << 4 << false << 3;
        QTest::newRow("interrupted over udp") << true << 4 << true << 3;
    }
    void panelCopyKeepsWhatWasAccepted()
    {
        QFETCH(bool, udp);
        QFETCH(int, silentFrom);
        QFETCH(bool, interrupt);
        QFETCH(int, accepted);
        QStringList options;
        // Turns the first silent frame into a range, for example 4-1000. A value of 0 leaves the
        // option out, and the panel answers everything.
        if (silentFrom > 0)
            options << QStringLiteral("--silent") << QStringLiteral("%1-1000").arg(silentFrom);
        auto simulator = StartSimulator(udp, options);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        const QByteArray image = FillImage(session.Image());
        QVERIFY(!udp || StartUdp(session, *simulator));
        if (interrupt)
            connect(&session, &CTransferSession::ProgressChanged, &session, [&session, silentFrom](const TransferProgress& progress) {
                // Fires when the first unanswered frame has gone out. The queued connection lets
                // the writer finish its current step before Abort() runs, instead of aborting from
                // inside the signal it is sending.
                if (progress.sentFrames == silentFrom)
                    session.Abort();
            }, Qt::QueuedConnection);
        QSignalSpy ended(&session, &CTransferSession::WriteControlsEnabled);
        session.Request(MakeRequest(WriteRequest::Mode::Regions, LinkOf(session, udp), SendGroups::GroupSet().set(0)));
        // An aborted transfer is also accepted as ended once the writer is idle, without waiting
        // for the signal. IsRequested() is needed because between the request and the first step
        // the writer is not running yet, and the wait would otherwise end at once.
        QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty() || (interrupt && !session.Writer().IsRunning() && !session.Writer().IsRequested()); }, 30000));
        const QString path = session.PanelCopyPath();
        // Each panel has its own copy: over UDP the name is made of the address and the port, over
        // serial of the port's name.
        QCOMPARE(path, udp ? QStringLiteral("panels/127.0.0.1_%1.pel").arg(simulator->UdpPort())
                           : CPanelCopy::PathFor(m_pty->First()));
        // The size is the same however few frames were accepted, so it says nothing about how much
        // of the copy is known.
        QCOMPARE(QFileInfo(path).size(), qint64(CPanelCopy::FileSize));
        CPanelCopy copy;
        QVERIFY(copy.Load(path));
        const auto frames = FramesOf(0);
        for (int i = 0; i < int(frames.size()); ++i) {
            const auto [address, length] = frames[size_t(i)];
            // With 3 accepted, frames 0 to 2 must be held and frame 3 onwards must not, even
            // though frame 3 was sent. The index in the failure text tells which frame broke the
            // rule.
            QVERIFY2(copy.Holds(address, image.mid(address, length)) == (i < accepted), qPrintable(QString::number(i)));
        }
        // Nothing of another group was written, so nothing of it is known.
        const auto [otherAddress, otherLength] = FramesOf(1).front();
        QVERIFY(!copy.Holds(otherAddress, image.mid(otherAddress, otherLength)));
    }

    // Without a panel copy the write of the changes sends everything; after one zone name changes it sends
    // the one frame holding it; with nothing changed it sends nothing. The panel ends equal to the image.
    void changedSendsOnlyTheDifference_data() { transports_data(); }
    void changedSendsOnlyTheDifference()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QByteArray image = FillImage(session.Image());
        QVERIFY(!udp || StartUdp(session, *simulator));
        WriteRequest changed = MakeRequest(WriteRequest::Mode::Regions, LinkOf(session, udp),
                                           SendGroups::AllRegionGroups());
        // All groups are asked for, and this flag alone narrows them to the frames that differ
        // from the panel copy.
        changed.changedOnly = true;
        QSignalSpy status(&session, &CTransferSession::StatusTextChanged);
        QCOMPARE(Run(session, changed), QStringList{Completed});
        // The very first status text explains why everything is sent. The spy is cleared before
        // the later runs, so first() and last() then refer to the run just made.
        QCOMPARE(status.first().at(0).toString(), CTransferSession::NoPanelCopyText());
        QCOMPARE(session.Writer().Progress().sentFrames, PanelContract::FullWriteFrames);

        MemoryRegion zoneNames;
        QVERIFY(CMemoryMap::Find(QStringLiteral("ZONE-NAME"), zoneNames));
        // Names are 16 bytes apart, so this is byte 2 of the name at index 300, offset 4802 in the
        // region. The three bytes 4802 to 4804 lie inside one 128-byte frame, the one from 4736 to
        // 4863, hence exactly one frame below.
        const quint32 zoneName = zoneNames.address + 16 * 300 + 2;
        QVERIFY(session.Image().OpenForWrite() && session.Image().Fill(zoneName, 3, 'N') && session.Image().Close());
        // The local image follows the same change, because the final comparison is made against
        // it.
        image.replace(zoneName, 3, "NNN");
        status.clear();
        QCOMPARE(Run(session, changed), QStringList{Completed});
        QCOMPARE(session.Writer().Progress().sentFrames, 1);
        QCOMPARE(session.Writer().Progress().totalFrames, 1);

        status.clear();
        // With nothing to send the run still ends with the usual signal, but shows no message; the
        // outcome and the status text tell what happened.
        QVERIFY(Run(session, changed).isEmpty());
        QCOMPARE(session.Writer().LastOutcome(), CPanelWriter::Outcome::Unchanged);
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("没有改动"));
        QVERIFY(!session.Serial().IsOpen());

        QVERIFY(simulator->Stop());
        // The full write, the single changed frame and nothing for the third run.
        QCOMPARE(simulator->Count("good frames"), PanelContract::FullWriteFrames + 1);
        QVERIFY(simulator->Memory() == ExpectedMemory(image, SendGroups::AllRegionGroups()));
    }

    void tenSilencesFail()
    {
        auto simulator = StartSimulator(false, {QStringLiteral("--silent"), QStringLiteral("all")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QSignalSpy status(&session, &CTransferSession::StatusTextChanged);
        std::vector<TransferProgress> shown;
        connect(&session, &CTransferSession::ProgressChanged, &session,
                [&shown](const TransferProgress& progress) { shown.push_back(progress); });
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, session.Serial())), QStringList{Failed});
        // Three seconds of silence after the first frame: the progress is shown anew every second.
        QVERIFY(shown.size() >= 4);
        // Repetitions of an unanswered frame do not raise this number. It stays at 1 while the
        // simulator counts every attempt as a good frame.
        QCOMPARE(shown.back().sentFrames, 1);
        QCOMPARE(shown.back().totalFrames, PanelContract::BootTextFrames);
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("通讯失败!"));
        // A failed transfer has to let go of the port just as a completed one does, or the next
        // write could not open it.
        QVERIFY(!session.Serial().IsOpen());
        QVERIFY(!session.Writer().IsRunning());
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), PanelContract::SilencesBeforeGivingUp);
    }

    void panelMessageIsAcknowledged_data() { transports_data(); }
    void panelMessageIsAcknowledged()
    {
        QFETCH(bool, udp);
        // The option names two places at which the panel sends a message of its own, which is why
        // two acknowledgements are expected below.
        auto simulator = StartSimulator(udp, {QStringLiteral("--message"), QStringLiteral("1,4")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, LinkOf(session, udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("acknowledgements"), 2);
        // The panel's messages must not be taken for answers or cause a repetition, so the number
        // of frames is the same as without them.
        QCOMPARE(simulator->Count("good frames"), PanelContract::BootTextFrames);
        QCOMPARE(simulator->Count("bad frames"), 0);
    }

    // Answers held back for less than the frame wait still count; each frame waits for its own.
    void lateAnswersAreTaken_data() { transports_data(); }
    void lateAnswersAreTaken()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp, {QStringLiteral("--late"), QStringLiteral("40")});
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, LinkOf(session, udp))), QStringList{Completed});
        // A lower bound of ten answers held back 40 ms each, 400 ms together. A writer that sent
        // on without waiting for each answer would be done sooner.
        QVERIFY(clock.elapsed() >= 10 * 40);
        QVERIFY(simulator->Stop());
        // An exact match shows that no late answer led to a repeated frame.
        QCOMPARE(simulator->Count("good frames"), PanelContract::BootTextFrames);
        QCOMPARE(simulator->Count("bad frames"), 0);
        const QByteArray bootText = CMemoryMap::BootText();
        QCOMPARE(simulator->Memory().left(bootText.size()), bootText);
    }

    // "停止" during a transfer closes the socket: what follows is lost and the transfer fails by its rules.
    void stoppingUdpDuringTransferFails()
    {
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        QVERIFY(StartUdp(session, *simulator));
        connect(&session, &CTransferSession::StatusTextChanged, &session, [&session] {
            // Only the first status change with the link started stops it. Later status changes,
            // such as the one for the failure, find it stopped already and do nothing.
            if (session.Udp().IsStarted())
                session.Udp().Stop();
        });
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, session.Udp())), QStringList{Failed});
        QVERIFY(!session.Writer().IsRunning());
        QVERIFY(simulator->Stop());
        // One frame got through before the socket closed. The repetitions that followed went
        // nowhere, and running out of them is what ends the transfer.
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
            // Sent every 10 ms straight to the session's port, which is asked for anew on each
            // tick, so datagrams keep arriving during the waits for an answer.
            stranger.writeDatagram(QByteArray::fromHex("7f00000300000000ffff0dea11"), QHostAddress::LocalHost,
                                   session.Udp().LocalPort());
        });
        answering.start(10);
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, session.Udp())), QStringList{Failed});
        QVERIFY(simulator->Stop());
        // The same count as with a completely silent panel: the stranger's datagrams neither
        // confirmed a frame nor cut short the attempts.
        QCOMPARE(simulator->Count("good frames"), PanelContract::SilencesBeforeGivingUp);
    }

    // Garbage on the line or in datagrams is counted and never answered; a write that follows goes through.
    void simulatorSurvivesGarbage_data() { transports_data(); }
    void simulatorSurvivesGarbage()
    {
        QFETCH(bool, udp);
        auto simulator = StartSimulator(udp);
        QVERIFY(simulator->IsReady());
        // Ranges from nothing at all through short and broken pieces to 2000 bytes in one go, so
        // both the lower and the upper end of the input length are tried.
        const QList<QByteArray> garbage{QByteArray(), QByteArray::fromHex("ff"), QByteArray::fromHex("ffff05eaff"),
                                        QByteArray::fromHex("7f00000100000000ffff0dea00"), QByteArray(2000, char(0xFF))};
        if (udp) {
            QUdpSocket sender;
            for (const QByteArray& datagram : garbage)
                sender.writeDatagram(datagram, QHostAddress::LocalHost, simulator->UdpPort());
        } else {
            // The port object lives only in this block. It must be closed before the session opens
            // the same end of the pair for the write.
            QSerialPort line(m_pty->First());
            QVERIFY(line.open(QIODevice::ReadWrite));
            for (const QByteArray& bytes : garbage)
                line.write(bytes);
            // waitForBytesWritten() also returns false when nothing is left to write, so an empty
            // buffer counts as success too.
            QVERIFY(line.waitForBytesWritten(3000) || line.bytesToWrite() == 0);
            // Gives the simulator time to read the garbage, so that it is not still in the line
            // when the real frames begin.
            QTest::qWait(200);
        }
        CTransferSession session;
        QVERIFY(!udp || StartUdp(session, *simulator));
        QCOMPARE(Run(session, MakeRequest(WriteRequest::Mode::BootText, LinkOf(session, udp))), QStringList{Completed});
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), PanelContract::BootTextFrames);
        // Only a lower bound, as a serial line has no message boundaries and the same garbage need
        // not split into as many bad frames as it does in datagrams.
        QVERIFY(simulator->Count("bad frames") >= 1);
        QByteArray expected(0x90000, char(0xFF));
        expected.replace(0, PanelContract::BootTextBytes, CMemoryMap::BootText());
        QVERIFY(simulator->Memory() == expected);
    }

    void commandLineWrite()
    {
        // The command reads the configuration from this database, so it must exist even when it
        // holds no records.
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        CConfigImage image;
        QVERIFY(!FillImage(image).isEmpty());
        QProcess cli;
        // Two items, one by caption and one by number, which together stand for groups 11, 12 and
        // 1.
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                               QStringLiteral("--sport"), QStringLiteral("0"), QStringLiteral("--dport"),
                                               QString::number(simulator->UdpPort()), QStringLiteral("--items"),
                                               QStringLiteral("IP参数配置,1")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QString output = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY(output.contains(Completed));
        // The progress line at the end: 14 of 14 frames, matching the 9 + 5 good frames counted
        // below, and no time left.
        QVERIFY2(output.contains(QStringLiteral("100% 14/14帧 剩余0:00\n")), qPrintable(output));
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 9 + 5);
        // The command assembled the store into the image before sending, as the dialog does.
        QByteArray content;
        // The image is read again because the command changed it. What FillImage() returned at the
        // start is no longer what was sent.
        QVERIFY(image.OpenForRead() && image.Read(0, CConfigImage::ImageSize, content) && image.Close());
        const QByteArray expected = ExpectedMemory(content, SendGroups::GroupSet().set(1).set(11).set(12));
        QCOMPARE(FirstWrongRegion(simulator->Memory(), expected), QByteArray());
    }

    void commandLineWritesChanges()
    {
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        // Both runs use the same arguments, including the port. The port is part of the panel
        // copy's name, so the second run finds the copy that the first one left on disk.
        const QStringList arguments{QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--sport"), QStringLiteral("0"), QStringLiteral("--dport"),
                                    QString::number(simulator->UdpPort()), QStringLiteral("--changed")};
        QProcess first;
        first.start(QStringLiteral(TARVEX_CLI), arguments);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        const QString firstOutput = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY(firstOutput.contains(CTransferSession::NoPanelCopyText()));
        QVERIFY(firstOutput.contains(Completed));
        QProcess second;
        second.start(QStringLiteral(TARVEX_CLI), arguments);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        // The whole output is compared, so a progress line or a completion message would fail the
        // test as well.
        QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed(), QStringLiteral("没有改动"));
        QVERIFY(simulator->Stop());
        // Every region and the boot text; without a voice file there is none to send.
        QCOMPARE(simulator->Count("good frames"), PanelContract::FullWriteWithBootTextFrames);
    }

    // A zone name changed in the database, a keyboard password and a system setting in the image, as their
    // dialogs save them: changes names each by its item, record and field, write --changed sends the three
    // frames holding them, and afterwards nothing differs.
    void commandLineListsChanges()
    {
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        CConfigStore store;
        DeviceRecord& device = StoreBuilder::AddSavedDevice(store, 0, 3, {QStringLiteral("前厅")});
        ZoneRecord& zone = StoreBuilder::AddSavedZone(store, device, 2, {QStringLiteral("大门")});
        CConfigImage image;
        QVERIFY(image.EnsureExists());
        auto simulator = StartSimulator(true);
        QVERIFY(simulator->IsReady());
        const QString port = QString::number(simulator->UdpPort());
        const QStringList changes{QStringLiteral("changes"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("--dport"), port};
        const QStringList write{QStringLiteral("write"), QStringLiteral("--udp"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--sport"), QStringLiteral("0"), QStringLiteral("--dport"), port,
                                QStringLiteral("--changed")};
        // A failed command yields its exit code as text, so the comparison shows the code rather
        // than just an empty list.
        const auto listed = [&changes] {
            const CliResult result = RunCli(changes);
            return result.code == 0 ? QString::fromUtf8(result.out) : QStringLiteral("exit %1").arg(result.code);
        };
        // Before the first write there is no copy to compare with, and the command says so instead
        // of listing everything as changed.
        QCOMPARE(listed(), QStringLiteral("没有主机记录\n"));
        QCOMPARE(RunCli(write).code, 0);
        QCOMPARE(listed(), QStringLiteral("没有改动\n"));

        // The record is a reference into the store. Changing it alone stays in memory, and
        // SaveZone() is what carries the name into the database the command reads.
        zone.ZoneName = QStringLiteral("后门");
        QVERIFY(CConfigDatabase(store).SaveZone(zone, true).Ok());
        QVERIFY(image.OpenForWrite() && image.Write(Region::PPwu, {1, 2}, QStringLiteral("2468"))
                && image.Write(Region::PrnEnable, {}, 1) && image.Close());
        // Grouped by item in group order, whatever the order of the edits. The indices {1, 2} of
        // the password appear as keyboard 1 and password 3, as the second index counts from 0.
        QCOMPARE(listed(), QStringLiteral("密码\n  从键盘1 操作密码3\n打印机参数\n  打印机允许\n防区名称\n  通讯机1 设备3 防区2 名称\n"));
        const CliResult sent = RunCli(write);
        QCOMPARE(sent.code, 0);
        // Each of the three changes lies in a frame of its own, so 3 frames go out.
        QVERIFY2(sent.out.contains("3/3帧"), sent.out.constData());
        QCOMPARE(listed(), QStringLiteral("没有改动\n"));

        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), PanelContract::FullWriteWithBootTextFrames + 3);
        // Device 3 starts at name 3 * 8 = 24, and zone 2 is the second of its eight, so the index
        // is 25 and the address 25000 + 25 * 16 = 25400. Zones count from 1, devices here from 0.
        const quint32 zoneName = 25000 + ((0 * 128 + 3) * 8 + 2 - 1) * 16;
        // Two characters take four bytes in GBK, and the fifth compared is the zero that ends the
        // name.
        QCOMPARE(simulator->Memory().mid(zoneName, 5), Gbk::Encode(QStringLiteral("后门")) + '\0');
        // Passwords are 6 bytes apart, so this one is at 4100 + 10 * 6 = 4160. The length 5 is
        // given explicitly, as the text would otherwise end before its zero byte.
        QCOMPARE(simulator->Memory().mid(4100 + (1 * 8 + 2) * 6, 5), QByteArray("2468\0", 5));
    }

    // The boot text and the voice file have copies of their own: a write of the changes sends them while
    // their copies lack them, and then only a changed voice file again.
    void changedSendsBootTextAndVoiceFileWhenTheyDiffer()
    {
        auto simulator = StartSimulator(false);
        QVERIFY(simulator->IsReady());
        CTransferSession session;
        const QByteArray image = FillImage(session.Image());
        const QString copyPath = CPanelCopy::PathFor(m_pty->First());
        // The panel holds the image already: only the boot text and the voice file are left to send.
        CPanelCopy held;
        // Records the whole image as accepted without sending it. The simulator's own memory is
        // still empty, so the test compares only the boot text and the voice file in the end.
        held.Record(0, image);
        QVERIFY(held.Save(copyPath));
        QByteArray voice(300, '\0');
        for (int i = 0; i < voice.size(); ++i)
            voice[i] = char(i * 7);
        // Holds the voice data by reference, so a later call writes the bytes as they are then.
        // The file is closed when the lambda returns.
        const auto writeVoice = [&voice] {
            QFile file(QStringLiteral("PanelAlarmAudio.wav"));
            return file.open(QIODevice::WriteOnly) && file.write(voice) == voice.size();
        };
        QVERIFY(writeVoice());
        WriteRequest changed = WriteRequest::Of(WriteRequest::Kind::Changed);
        QCOMPARE(Run(session, changed), QStringList{Completed});
        // The 300 bytes of the voice file make 3 frames: 128, 128 and 44.
        QCOMPARE(session.Writer().Progress().sentFrames, PanelContract::BootTextFrames + 3);
        CPanelCopy bootText(CPanelCopy::Content::BootText);
        // These copies are separate files kept beside the one for the image, and their paths are
        // derived from its path.
        QVERIFY(bootText.Load(CPanelCopy::Beside(copyPath, CPanelCopy::Content::BootText)));
        QVERIFY(bootText.Holds(0, CMemoryMap::BootText()));
        CPanelCopy voiceCopy(CPanelCopy::Content::VoiceFile);
        QVERIFY(voiceCopy.Load(CPanelCopy::Beside(copyPath, CPanelCopy::Content::VoiceFile)));
        QVERIFY(voiceCopy.Holds(480000, voice));

        QVERIFY(Run(session, changed).isEmpty());
        QCOMPARE(session.Writer().LastOutcome(), CPanelWriter::Outcome::Unchanged);

        // Byte 200 was 200 * 7 = 1400, which is 120 or 'x' as a byte, so 'v' is a real change.
        voice[200] = 'v';
        QVERIFY(writeVoice());
        QCOMPARE(Run(session, changed), QStringList{Completed});
        // One changed byte sends all 3 frames again: the voice file goes as a whole, while the
        // boot text, being unchanged, stays out.
        QCOMPARE(session.Writer().Progress().sentFrames, 3);
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), PanelContract::BootTextFrames + 3 + 3);
        QCOMPARE(simulator->Memory().mid(0, PanelContract::BootTextBytes), CMemoryMap::BootText());
        QCOMPARE(simulator->Memory().mid(480000, 300), voice);
    }

    // A write killed outright leaves the panel copy whole and claiming nothing the panel lacks: the frames
    // it was about to send are unknown until accepted, so the bytes of the write before it are not believed.
    void panelCopySurvivesKill()
    {
        const QStringList arguments{QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1"), QStringLiteral("--names")};
        CConfigImage image;
        QByteArray content = FillImage(image);
        QVERIFY(!content.isEmpty());
        const QString path = CPanelCopy::PathFor(m_pty->First());
        {
            auto simulator = StartSimulator(false);
            QVERIFY(simulator->IsReady());
            QProcess first;
            first.start(QStringLiteral(TARVEX_CLI), arguments);
            QVERIFY(first.waitForFinished(60000));
            QCOMPARE(first.exitCode(), 0);
        }
        MemoryRegion names;
        QVERIFY(CMemoryMap::Find(QStringLiteral("ZDSB-NAME"), names));
        // The bytes the copy holds after the first write, taken before the image changes. They
        // serve below to show that the copy no longer claims them.
        const QByteArray firstFrameBefore = content.mid(names.address, 128);
        QVERIFY(image.OpenForWrite() && image.Fill(names.address, 16, 'K') && image.Close());
        content.replace(names.address, 16, QByteArray(16, 'K'));
        // Answers 19 frames and then falls silent, so the command is still waiting for an answer
        // when it is killed.
        auto simulator = StartSimulator(false, {QStringLiteral("--silent"), QStringLiteral("20-1000")});
        QVERIFY(simulator->IsReady());
        QProcess second;
        second.start(QStringLiteral(TARVEX_CLI), arguments);
        QVERIFY(second.waitForStarted());
        // The first line of output shows that the command has got going. An early exit also ends
        // the wait, and the exit status checked below then tells it apart from a kill.
        QVERIFY(QTest::qWaitFor([&second] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 10000));
        // Lets some frames be accepted. It stays well below the seconds of silence after which the
        // command would give up by itself.
        QTest::qWait(500);
        second.kill();
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::CrashExit);
        CPanelCopy copy;
        QVERIFY(copy.Load(path));
        // The panel has been sent new bytes for this frame, so the old ones must not be believed,
        // whether or not the new ones were accepted.
        QVERIFY(!copy.Holds(names.address, firstFrameBefore));
        QVERIFY(simulator->Stop());
        // Checks one direction only: what the copy claims must be in the panel, while a frame the
        // panel has may be unknown to the copy. As this simulator started empty, claims left over
        // from the first write would fail here from the first silent frame on.
        for (int group : {4, 6})
            for (const auto& [address, length] : FramesOf(group))
                if (copy.Holds(address, content.mid(address, length)))
                    QCOMPARE(simulator->Memory().mid(address, length), content.mid(address, length));
    }

    // tarvex-cli write --changed killed by SIGKILL after a seeded number of frames, the database put back as
    // it was before, and the write of the changes run again: the panel then holds exactly the image, as
    // the killed write's frames were never believed to be in the panel before their acceptance.
    void killedWriteIsSentAgain_data() { transports_data(); }
    void killedWriteIsSentAgain()
    {
        QFETCH(bool, udp);
        // Each device has 8 names of 16 bytes, 128 in all, so zones 1 and 5 of one device share a
        // frame. Renaming them all changes 24 frames, one for each device.
        constexpr int Devices = 24;
        constexpr int AllFrames = PanelContract::FullWriteFrames;
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath()));
        CConfigStore store;
        // Points into the store's own records, so the store must keep them in place while more are
        // added and must outlive this list.
        std::vector<ZoneRecord*> zones;
        for (int d = 0; d < Devices; ++d) {
            DeviceRecord& device = StoreBuilder::AddSavedDevice(store, 0, d, {QStringLiteral("设备%1").arg(d)});
            for (int z : {1, 5})
                zones.push_back(&StoreBuilder::AddSavedZone(store, device, z, {QStringLiteral("旧%1").arg(d * 8 + z)}));
        }
        // A byte copy of the database with the old names, written back after every kill.
        const QByteArray databaseBefore = FileBytes::Read(CConfigDatabase::DatabasePath());
        // The fixed seed gives the same three kill points each time, and the same ones for both
        // transports, so a failure can be repeated.
        QRandomGenerator seeds(20261219);
        for (int run = 0; run < 3; ++run) {
            // The upper bound is excluded, which gives 1 to 23. With 24 name frames changed, the
            // awaited line comes while at least one of them is not yet stored.
            const int killAfter = int(seeds.bounded(1, Devices));
            // Each run's simulator is a new panel: nothing of what the last one was sent is known.
            QVERIFY(QDir(QStringLiteral("panels")).removeRecursively());
            // The whole configuration goes at once; the frames of the write that is killed come slowly, so
            // that the kill finds it part-way.
            auto simulator = StartSimulator(udp, {QStringLiteral("--report-stored"), QStringLiteral("--late"),
                                                  QStringLiteral("20"), QStringLiteral("--late-frames"),
                                                  QStringLiteral("%1-1000000").arg(AllFrames + 1)});
            QVERIFY(simulator->IsReady());
            const QStringList write = WriteArguments(udp, *simulator);
            QCOMPARE(RunCli(write + QStringList{QStringLiteral("--all")}).code, 0);

            for (ZoneRecord* zone : zones)
                zone->ZoneName = QStringLiteral("新%1").arg(run);
            for (ZoneRecord* zone : zones)
                QVERIFY(CConfigDatabase(store).SaveZone(*zone, true).Ok());
            QProcess killed;
            killed.start(QStringLiteral(TARVEX_CLI), write + QStringList{QStringLiteral("--changed")});
            // Waits for the panel to report the frame as stored, not for the command's output, so
            // the kill comes after a known number of frames.
            QVERIFY(simulator->WaitForLine("stored " + QByteArray::number(AllFrames + killAfter), 30000));
            killed.kill();
            QVERIFY(killed.waitForFinished(10000));
            QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
            // Fetches the memory while the simulator keeps running, as the same panel must receive
            // the second write.
            QVERIFY(simulator->Snapshot());
            const QByteArray killedMemory = simulator->Memory();

            // The image goes back to the old names while some panel frames already hold new ones.
            // If the copy still claimed the old names for those frames, the next write of the
            // changes would skip them and leave the new names in the panel.
            QVERIFY(FileBytes::Write(CConfigDatabase::DatabasePath(), databaseBefore));
            const CliResult again = RunCli(write + QStringList{QStringLiteral("--changed")});
            QVERIFY2(again.code == 0, again.err.constData());
            QVERIFY(simulator->Stop());
            const QByteArray image = FileBytes::Read(QStringLiteral("PanelCfgV30.pel"));
            QByteArray expected = ExpectedMemory(image, SendGroups::AllRegionGroups());
            // The write of the changes also sends the boot text, which is not part of the region
            // groups.
            expected.replace(0, CMemoryMap::BootText().size(), CMemoryMap::BootText());
            // Guards the test itself: if the panel already matched after the kill, the second
            // write would have nothing to prove.
            QVERIFY2(killedMemory != expected, "the killed write changed nothing");
            QCOMPARE(FirstWrongRegion(simulator->Memory(), expected), QByteArray());
            QVERIFY(simulator->Memory() == expected);
            // The first name is device 0, zone 1, and its number is 0 * 8 + 1. One GBK character
            // of two bytes and one digit make the 3 bytes compared, showing that the old names
            // really are back in the image.
            QCOMPARE(image.mid(25000, 3), Gbk::Encode(QStringLiteral("旧1")));
            // Brings the records in memory in line with the restored database, so the next run
            // starts from the same state.
            for (ZoneRecord* zone : zones)
                zone->ZoneName = QStringLiteral("旧%1").arg(zone->ZoneID);
        }
    }

    void commandLineFailure()
    {
        QFile ini(QStringLiteral("Tarvex.ini"));
        // Opening for writing empties the file, so the COM1 entry written by init() is gone and
        // only COM5 remains.
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM5=" + QDir::current().filePath(QStringLiteral("no-such-port")).toUtf8() + "\n");
        // Closed by hand because the object lives on to the end of the test, while the command
        // must find the text on disk.
        ini.close();
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("5"),
                                               QStringLiteral("--boot")});
        QVERIFY(cli.waitForFinished(60000));
        // A port that cannot be opened ends the command with code 1 and a reason on the error
        // stream, not among the normal output.
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("串口被占用或不存在")));
    }
};

// No window is needed, so the event loop comes from the core application. The class is declared in
// this source file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestTransferEndToEnd)
#include "test_transfer_e2e.moc"
