// Write protocol speed: a full write over UDP against the panel simulator compared with a bare
// request/reply loop; writes over a pseudo-terminal pair against the simulator pacing a serial line at
// 9600 baud, compared with the line time of their frames and answers; the change of one zone name sent
// with tarvex-cli write --changed; and a write of the changes that finds none, at full capacity, against
// the assembly alone. Each ratio is printed with its goal after the table.
//
// A full write over TCP against the simulator serving its line on a loopback port, compared with a bare
// request/reply loop over TCP, and the same write with the line behind the port paced at 9600 baud.
//
// The full serial write and the paced TCP write take about five minutes each:
// --benchmark_filter='-BM_SerialFullWrite|BM_TcpPacedFullWrite' runs the rest without them,
// --benchmark_filter=BM_SerialFullWrite runs one alone.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include "assembly/image_assembly.h"
#include "image/config_image.h"
#include "image/memory_map.h"
#include "store/config_store.h"
#include "transfer/panel_copy.h"
#include "transfer/panel_frames.h"
#include "transfer/panel_writer.h"
#include "transfer/serial_link.h"
#include "transfer/tcp_link.h"
#include "transfer/transfer_session.h"
#include "transfer/udp_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <memory>

namespace {

// The ratios measured inside a benchmark with their goals, printed after the table.
std::vector<std::string> g_verdicts;

void Judge(benchmark::State& state, const std::string& what, double value, double goal, const char* unit = "",
           const std::string& figures = {})
{
    state.counters["ratio"] = value;
    char line[256];
    std::snprintf(line, sizeof line, "%s = %.3f%s (goal <= %.2f%s) %s%s", what.c_str(), value, unit, goal, unit,
                  value <= goal ? "met" : "MISSED", figures.c_str());
    g_verdicts.emplace_back(line);
}

QString SimulatorPath()
{
    const QByteArray configured = qgetenv("TARVEX_PANEL_SIM");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/panel_sim/tarvex-panel-sim");
}

// A program folder with a filled image and the settings the runs need.
class CBenchFolder
{
public:
    explicit CBenchFolder(const QByteArray& settings)
    {
        QDir::setCurrent(m_dir.path());
        QFile ini(QStringLiteral("Tarvex.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(settings);
        ini.close();
        CConfigImage image;
        image.EnsureExists();
        image.OpenForWrite();
        for (quint32 address = 0; address < quint32(CConfigImage::ImageSize); ++address)
            image.Fill(address, 1, char(address * 13));
        image.Close();
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

class CSimulator
{
public:
    explicit CSimulator(const QStringList& arguments)
    {
        m_process.start(SimulatorPath(), arguments);
        m_process.waitForStarted();
        while (!m_output.contains('\n') && m_process.waitForReadyRead(5000))
            m_output += m_process.readAllStandardOutput();
    }
    ~CSimulator()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // The UDP or TCP port it serves, from "listening udp N" or "listening tcp N".
    quint16 Port() const { return m_output.split(' ').value(2).trimmed().toUShort(); }
    bool IsReady() const { return m_output.startsWith("listening"); }

private:
    QProcess m_process;
    QByteArray m_output;
};

class CPtyPair
{
public:
    explicit CPtyPair(const QString& folder) : m_first(folder + QStringLiteral("/a")), m_second(folder + QStringLiteral("/b"))
    {
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + m_first,
                                                QStringLiteral("pty,raw,echo=0,link=") + m_second});
        m_socat.waitForStarted();
        for (int i = 0; i < 500 && !(QFileInfo::exists(m_first) && QFileInfo::exists(m_second)); ++i)
            QThread::msleep(10);
    }
    ~CPtyPair()
    {
        m_socat.terminate();
        m_socat.waitForFinished(3000);
    }
    const QString& First() const { return m_first; }
    const QString& Second() const { return m_second; }

private:
    QString m_first;
    QString m_second;
    QProcess m_socat;
};

// Runs one request with a real timer and counts how long it took from its start to its end.
class CTimedHost : public IWriterHost
{
public:
    CTimedHost()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    QTimer& Timer() { return m_timer; }
    void ArmTimer(int milliseconds) override { m_timer.start(milliseconds); }
    void CancelTimer() override { m_timer.stop(); }
    void SetStatusText(const QString&) override {}
    void EnableWriteControls() override { m_loop.quit(); }
    void ShowProgress(const TransferProgress& progress) override
    {
        if (progress.sentBytes == 0)
            m_clock.start();
    }
    void ShowMessage(const QString& text) override { m_message = text; }
    void FrameAccepted(int, quint32, const QByteArray&) override {}

    // Seconds from the transfer's start (after the request delay) to its end.
    double Run(CPanelWriter& writer, const WriteRequest& request)
    {
        writer.Request(request);
        m_loop.exec();
        return double(m_clock.nsecsElapsed()) / 1e9;
    }
    const QString& Message() const { return m_message; }

private:
    QTimer m_timer;
    QEventLoop m_loop;
    QElapsedTimer m_clock;
    QString m_message;
};

// The serial link as the protocol first used it: the answer is looked for only when the timer fires,
// and the wait counts from the hand-over of the frame to the port.
class CPolledSerial : public IPanelLink
{
public:
    explicit CPolledSerial(CSerialLink& link) : m_link(link) {}
    CResult Open(int lineBaudRate) override { return m_link.Open(lineBaudRate); }
    void Close() override { m_link.Close(); }
    Framing MessageFraming() const override { return Framing::Stream; }
    QByteArray Framed(const QByteArray& message) const override { return message; }
    bool Send(const QByteArray& bytes) override { return m_link.Send(bytes); }
    int Read(char* buffer, int maxCount) override { return m_link.Read(buffer, maxCount); }
    int BytesWaiting() const override { return m_link.BytesWaiting(); }
    int LineTimeMs(int) const override { return 0; }
    QString PanelCopyKey() const override { return m_link.PanelCopyKey(); }

private:
    CSerialLink& m_link;
};

struct RequestSize
{
    qint64 frames = 0;
    qint64 lineBytes = 0;
};

RequestSize SizeOf(const SendGroups::GroupSet& groups)
{
    RequestSize size;
    for (int g = 0; g < SendGroups::RegionGroupCount; ++g)
        for (const QString& name : groups.test(size_t(g)) ? SendGroups::Regions(g) : QStringList()) {
            MemoryRegion region;
            CMemoryMap::Find(name, region);
            const qint64 frames = (region.Span() + 127) / 128;
            size.frames += frames;
            size.lineBytes += region.Span() + frames * (PanelFrames::FrameOverhead + 5);
        }
    return size;
}

std::vector<int> FrameSizes(const SendGroups::GroupSet& groups)
{
    std::vector<int> sizes;
    for (int g = 0; g < SendGroups::RegionGroupCount; ++g)
        for (const QString& name : groups.test(size_t(g)) ? SendGroups::Regions(g) : QStringList()) {
            MemoryRegion region;
            CMemoryMap::Find(name, region);
            for (quint32 sent = 0; sent < region.Span(); sent += 128)
                sizes.push_back(int(std::min<quint32>(128, region.Span() - sent)) + PanelFrames::FrameOverhead
                                + PanelFrames::EnvelopeSize);
        }
    return sizes;
}

// The same datagrams and 13-byte replies with nothing but the sockets in between. The replying end is a
// process of its own, as the simulator is, so both loops pay the same switches between address spaces.
double BareLoopSeconds(const std::vector<int>& sizes)
{
    const int server = socket(AF_INET, SOCK_DGRAM, 0);
    const int client = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const pid_t echo = fork();
    if (echo == 0) {
        char buffer[256];
        for (size_t i = 0; i < sizes.size(); ++i) {
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
            sendto(server, buffer, 13, 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
        }
        _exit(0);
    }
    close(server);
    QElapsedTimer clock;
    clock.start();
    char frame[256] = {};
    char reply[256];
    size_t replies = 0;
    for (int size : sizes) {
        sendto(client, frame, size_t(size), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
        replies += recv(client, reply, sizeof reply, 0) == 13;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    int status = 0;
    waitpid(echo, &status, 0);
    close(client);
    return replies == sizes.size() && WIFEXITED(status) ? seconds : std::numeric_limits<double>::max();
}

// Reads exactly count bytes; false when the stream ends first.
bool ReadFully(int socket, char* buffer, size_t count)
{
    for (size_t done = 0; done < count;) {
        const ssize_t got = recv(socket, buffer + done, count - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

void SetNoDelay(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The same frames and 5-byte answers over one TCP connection on loopback with nothing but the sockets in
// between; the answering end is a process of its own, as the simulator is.
double BareTcpLoopSeconds(const std::vector<int>& sizes)
{
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(server, 1);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const pid_t echo = fork();
    if (echo == 0) {
        const int peer = accept(server, nullptr, nullptr);
        SetNoDelay(peer);
        char buffer[256];
        for (int size : sizes)
            if (!ReadFully(peer, buffer, size_t(size)) || send(peer, buffer, 5, 0) != 5)
                _exit(1);
        _exit(0);
    }
    close(server);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    SetNoDelay(client);
    QElapsedTimer clock;
    clock.start();
    char frame[256] = {};
    char reply[5];
    size_t replies = 0;
    for (size_t i = 0; connected && i < sizes.size(); ++i) {
        send(client, frame, size_t(sizes[i]), 0);
        replies += ReadFully(client, reply, sizeof reply);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    close(client);
    int status = 0;
    waitpid(echo, &status, 0);
    return replies == sizes.size() && WIFEXITED(status) ? seconds : std::numeric_limits<double>::max();
}

WriteRequest RegionRequest(SendGroups::GroupSet groups, IPanelLink& link)
{
    WriteRequest request;
    request.groups = groups;
    request.link = &link;
    return request;
}

void BM_UdpFullWriteVersusBareLoop(benchmark::State& state)
{
    CBenchFolder folder("[Network]\nLocalAddress=127.0.0.1\n");
    CSimulator simulator({QStringLiteral("--udp"), QStringLiteral("0")});
    if (!simulator.IsReady()) {
        state.SkipWithError("tarvex-panel-sim did not start");
        return;
    }
    const auto groups = SendGroups::AllRegionGroups();
    const std::vector<int> sizes = FrameSizes(groups);
    // Both sides share the machine with whatever else runs on it: the best of each is compared.
    double bestWrite = std::numeric_limits<double>::max(), bestBare = bestWrite;
    for (auto _ : state) {
        CTimedHost host;
        CConfigImage image;
        CUdpLink udp;
        CPanelWriter writer(host, image);
        QObject::connect(&host.Timer(), &QTimer::timeout, [&writer] { writer.Step(CPanelWriter::StepSource::Timer); });
        QObject::connect(&udp, &CUdpLink::DatagramReceived,
                         [&writer](const QByteArray& datagram) { writer.Step(CPanelWriter::StepSource::Datagram, datagram); });
        udp.Start(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(simulator.Port()));
        const double write = host.Run(writer, RegionRequest(groups, udp));
        if (host.Message() != QStringLiteral("写完成!")) {
            state.SkipWithError("the write failed");
            return;
        }
        state.SetIterationTime(write);
        bestWrite = std::min(bestWrite, write);
        for (int run = 0; run < 3; ++run)
            bestBare = std::min(bestBare, BareLoopSeconds(sizes));
    }
    if (bestBare == std::numeric_limits<double>::max()) {
        state.SkipWithError("the bare loop lost replies");
        return;
    }
    state.counters["write_s"] = bestWrite;
    state.counters["bare_s"] = bestBare;
    Judge(state, "UDP full write / bare request-reply loop (best of each)", bestWrite / bestBare, 2.0, "",
          " (write " + std::to_string(bestWrite) + " s, bare loop " + std::to_string(bestBare) + " s)");
}

// The TCP link as the session drives it, towards the simulator serving its line on a loopback port.
class CTcpRun
{
public:
    CTcpRun(const CSimulator& simulator, CTimedHost& host, CConfigImage& image) : m_writer(host, image)
    {
        m_link.SetTarget(QStringLiteral("127.0.0.1"), simulator.Port());
        QObject::connect(&host.Timer(), &QTimer::timeout, [this] { m_writer.Step(CPanelWriter::StepSource::Timer); });
        QObject::connect(&m_link, &IPanelLink::BytesArrived,
                         [this] { m_writer.Step(CPanelWriter::StepSource::SerialData); });
        QObject::connect(&m_link, &IPanelLink::LinkLost, [this](const QString& text) { m_writer.LoseLink(text); });
    }
    double Run(CTimedHost& host, const SendGroups::GroupSet& groups)
    {
        return host.Run(m_writer, RegionRequest(groups, m_link));
    }

private:
    CTcpLink m_link;
    CPanelWriter m_writer;
};

// Frame sizes of the serial form: those of the datagrams without their envelope.
std::vector<int> SerialFrameSizes(const SendGroups::GroupSet& groups)
{
    std::vector<int> sizes = FrameSizes(groups);
    for (int& size : sizes)
        size -= PanelFrames::EnvelopeSize;
    return sizes;
}

void BM_TcpFullWriteVersusBareLoop(benchmark::State& state)
{
    CBenchFolder folder("");
    CSimulator simulator({QStringLiteral("--tcp"), QStringLiteral("0")});
    if (!simulator.IsReady()) {
        state.SkipWithError("tarvex-panel-sim did not start");
        return;
    }
    const auto groups = SendGroups::AllRegionGroups();
    const std::vector<int> sizes = SerialFrameSizes(groups);
    double bestWrite = std::numeric_limits<double>::max(), bestBare = bestWrite;
    for (auto _ : state) {
        CTimedHost host;
        CConfigImage image;
        CTcpRun run(simulator, host, image);
        const double write = run.Run(host, groups);
        if (host.Message() != QStringLiteral("写完成!")) {
            state.SkipWithError("the write failed");
            return;
        }
        state.SetIterationTime(write);
        bestWrite = std::min(bestWrite, write);
        for (int bare = 0; bare < 3; ++bare)
            bestBare = std::min(bestBare, BareTcpLoopSeconds(sizes));
    }
    if (bestBare == std::numeric_limits<double>::max()) {
        state.SkipWithError("the bare loop lost replies");
        return;
    }
    state.counters["write_s"] = bestWrite;
    state.counters["bare_s"] = bestBare;
    Judge(state, "TCP full write / bare request-reply loop (best of each)", bestWrite / bestBare, 2.0, "",
          " (write " + std::to_string(bestWrite) + " s, bare loop " + std::to_string(bestBare) + " s)");
}

// A serial device server in front of a 9600-baud line: the simulator paces the line behind its port.
void BM_TcpPacedFullWrite(benchmark::State& state)
{
    const int baud = int(state.range(0));
    CBenchFolder folder("");
    CSimulator simulator(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--baud"), QString::number(baud)});
    if (!simulator.IsReady()) {
        state.SkipWithError("tarvex-panel-sim did not start");
        return;
    }
    const auto groups = SendGroups::AllRegionGroups();
    const RequestSize size = SizeOf(groups);
    const double lineTime = double(size.lineBytes) * 10 / baud;
    for (auto _ : state) {
        CTimedHost host;
        CConfigImage image;
        CTcpRun run(simulator, host, image);
        const double write = run.Run(host, groups);
        state.SetIterationTime(write);
        state.counters["write_s"] = write;
        state.counters["line_s"] = lineTime;
        if (host.Message() != QStringLiteral("写完成!")) {
            state.SkipWithError("the write failed");
            return;
        }
        Judge(state, "TCP full write to a 9600-baud line / line time", write / lineTime, 1.02, "",
              " (write " + std::to_string(write) + " s, line " + std::to_string(lineTime) + " s)");
    }
}

// Serial runs: the tool at its line settings over a pseudo-terminal pair, the simulator pacing the line.
void RunSerial(benchmark::State& state, SendGroups::GroupSet groups, bool polledOnly, const char* what, double goal)
{
    const int baud = int(state.range(0));
    CBenchFolder folder("");
    CPtyPair pty(folder.Path());
    QFile ini(QStringLiteral("Tarvex.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Serial]\nCOM1=" + pty.First().toUtf8() + "\n");
    ini.close();
    CSimulator simulator({QStringLiteral("--serial"), pty.Second(), QStringLiteral("--baud"), QString::number(baud)});
    if (!simulator.IsReady()) {
        state.SkipWithError("tarvex-panel-sim did not start");
        return;
    }
    const RequestSize size = SizeOf(groups);
    const double lineTime = double(size.lineBytes) * 10 / baud;
    for (auto _ : state) {
        CTimedHost host;
        CConfigImage image;
        CSerialLink link;
        CPolledSerial polled(link);
        CPanelWriter writer(host, image);
        QObject::connect(&host.Timer(), &QTimer::timeout, [&writer] { writer.Step(CPanelWriter::StepSource::Timer); });
        if (!polledOnly)
            QObject::connect(&link, &CSerialLink::BytesArrived, &link,
                             [&writer] { writer.Step(CPanelWriter::StepSource::SerialData); });
        IPanelLink& paced = polledOnly ? static_cast<IPanelLink&>(polled) : link;
        const double write = host.Run(writer, RegionRequest(groups, paced));
        state.SetIterationTime(write);
        state.counters["frames"] = double(size.frames);
        state.counters["write_s"] = write;
        state.counters["line_s"] = lineTime;
        if (host.Message() != QStringLiteral("写完成!")) {
            state.SkipWithError("the write failed");
            return;
        }
        if (what)
            Judge(state, what, write / lineTime, goal, "",
                  " (write " + std::to_string(write) + " s, line " + std::to_string(lineTime) + " s)");
    }
}

void BM_SerialFullWrite(benchmark::State& state)
{
    RunSerial(state, SendGroups::AllRegionGroups(), false, "serial full write / line time", 1.02);
}

void BM_SerialPasswordsVersusLineTime(benchmark::State& state)
{
    RunSerial(state, SendGroups::GroupSet().set(0), false, "serial \"密码\" / line time", 1.10);
}

void BM_SerialDeviceNamesAnswerOnArrival(benchmark::State& state)
{
    RunSerial(state, SendGroups::GroupSet().set(4), false, nullptr, 0);
}

void BM_SerialDeviceNamesPolledByTimer(benchmark::State& state)
{
    RunSerial(state, SendGroups::GroupSet().set(4), true, nullptr, 0);
}

// The installation at full capacity, loaded and assembled once, and a panel that holds all of it: the
// panel copies of the image and the boot text for serial port 1.
class CFullPanel
{
public:
    static CFullPanel& Get()
    {
        static CFullPanel panel;
        return panel;
    }
    // Makes the fixture's folder the working directory again; false when the fixture is not as meant.
    bool Enter(const QByteArray& settings)
    {
        QDir::setCurrent(m_folder.Path());
        QFile ini(QStringLiteral("Tarvex.ini"));
        return m_holds && ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size();
    }
    CConfigStore& Store() { return m_store; }
    // Saves the copies of a panel that holds the assembled image and the boot text.
    bool SaveHeldCopies() const
    {
        CPanelCopy image;
        image.Record(0, m_image);
        CPanelCopy bootText(CPanelCopy::Content::BootText);
        bootText.Record(0, CMemoryMap::BootText());
        const QString path = CTransferSession::SerialCopyPath(1);
        return image.Save(path) && bootText.Save(CPanelCopy::Beside(path, CPanelCopy::Content::BootText));
    }

private:
    CFullPanel()
    {
        CConfigImage image;
        m_holds = FullDatabaseFolder::Holds() && CConfigDatabase(m_store).LoadAll().Ok() && image.EnsureExists()
                  && AssembleImage(m_store, image).Ok() && image.OpenForRead()
                  && image.Read(0, CConfigImage::ImageSize, m_image) && image.Close();
    }

    FullDatabaseFolder m_folder;
    CConfigStore m_store;
    QByteArray m_image;
    bool m_holds = false;
};

void BM_AssembleAlone(benchmark::State& state)
{
    CFullPanel& panel = CFullPanel::Get();
    if (!FixtureHolds(panel.Enter(""), "the full-capacity installation")) {
        state.SkipWithError("broken fixture");
        return;
    }
    CConfigImage image;
    for (auto _ : state)
        if (!AssembleImage(panel.Store(), image).Ok())
            state.SkipWithError("the assembly failed");
}

// "写入改动" with nothing changed: the assembly, the comparison with the panel copies, and the end.
void BM_ChangedWithoutChange(benchmark::State& state)
{
    CFullPanel& panel = CFullPanel::Get();
    if (!FixtureHolds(panel.Enter("") && panel.SaveHeldCopies(), "the full-capacity installation and its panel copies")) {
        state.SkipWithError("broken fixture");
        return;
    }
    CTransferSession session;
    QEventLoop loop;
    QObject::connect(&session, &CTransferSession::WriteControlsEnabled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    WriteRequest request = WriteRequest::Of(WriteRequest::Kind::Changed);
    for (auto _ : state) {
        if (!AssembleBeforeWrite(request.sendsStore, panel.Store(), session.Image()).Ok())
            state.SkipWithError("the assembly failed");
        session.Request(request);
        loop.exec();
        if (session.Writer().LastOutcome() != CPanelWriter::Outcome::Unchanged)
            state.SkipWithError("the write of the changes found changes");
    }
}

// One zone name changed in the full-capacity database, sent with tarvex-cli write --changed over a
// 9600 baud line: the whole command, from start to exit.
void BM_SerialChangedZoneName(benchmark::State& state)
{
    CFullPanel& panel = CFullPanel::Get();
    QTemporaryDir ptyFolder;
    CPtyPair pty(ptyFolder.path());
    const bool entered = panel.Enter("[Serial]\nCOM1=" + pty.First().toUtf8() + "\n") && panel.SaveHeldCopies();
    CSimulator simulator({QStringLiteral("--serial"), pty.Second(), QStringLiteral("--baud"), QStringLiteral("9600")});
    if (!FixtureHolds(entered && simulator.IsReady(), "the full-capacity panel on a paced line")) {
        state.SkipWithError("broken fixture");
        return;
    }
    int renamed = 0;
    for (auto _ : state) {
        {
            CDbConnection connection;
            if (!CConfigDatabase::Connect(connection)
                || !CConfigDatabase::Execute(connection, QStringLiteral("UPDATE tb_Zone SET ZoneName=? WHERE CommID=1 AND TerID=5 AND ZoneID=3"),
                                             {QStringLiteral("改名%1").arg(++renamed)}))
                state.SkipWithError("the zone was not renamed");
        }
        QElapsedTimer clock;
        clock.start();
        QProcess cli;
        cli.start(QStringLiteral(TARVEX_CLI), {QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1"),
                                               QStringLiteral("--changed")});
        const bool finished = cli.waitForFinished(30000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        const QByteArray output = cli.readAllStandardOutput();
        if (!finished || cli.exitCode() != 0 || !output.contains("1/1帧") || !output.contains("写完成!")) {
            state.SkipWithError("the write of the changes did not send the one frame");
            return;
        }
        Judge(state, "serial write --changed of one zone name", seconds, 1.5, " s");
    }
}

} // namespace

BENCHMARK(BM_UdpFullWriteVersusBareLoop)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialPasswordsVersusLineTime)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialDeviceNamesAnswerOnArrival)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialDeviceNamesPolledByTimer)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialChangedZoneName)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedWithoutChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialFullWrite)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpFullWriteVersusBareLoop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpPacedFullWrite)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ChangedWithoutChange", "BM_AssembleAlone", 1.5}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    for (const std::string& verdict : g_verdicts)
        std::printf("ratio %s\n", verdict.c_str());
    benchmark::Shutdown();
    return 0;
}
