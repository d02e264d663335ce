// tarvex-panel-sim: stands in for the panel so the write protocol can be tried and tested without one.
#include "panel_simulator.h"

#include "base/app_settings.h"
#include "tarvex_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// The handlers do nothing but set these flags, as writing files or printing is not allowed inside
// a signal handler. The serving loops look at them between waits and do the work there.
volatile std::sig_atomic_t g_stopRequested = 0;
volatile std::sig_atomic_t g_saveRequested = 0;

void RequestStop(int)
{
    g_stopRequested = 1;
}

void RequestSave(int)
{
    g_saveRequested = 1;
}

// After ReadOptions succeeds, exactly one of a non-empty serialDevice, udp and tcp is chosen;
// address and port matter only for the two network forms.
struct Options
{
    QString serialDevice;
    bool udp = false;
    bool tcp = false;
    QHostAddress address;
    quint16 port = 0;
    // Empty when no memory file was asked for; nothing is then written on exit.
    QString memoryFile;
    SimulatorBehaviour behaviour;
};

int Fail(const QString& message)
{
    std::fprintf(stderr, "tarvex-panel-sim: %s\n", message.toUtf8().constData());
    return 2;
}

void AddOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Answers the write protocol as the panel does."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("serial"), QStringLiteral("Listen on a serial device."), QStringLiteral("device")},
        {QStringLiteral("udp"), QStringLiteral("Listen on a UDP port (0 picks a free one)."), QStringLiteral("port")},
        {QStringLiteral("tcp"),
         QStringLiteral("Serve the line on a TCP port, as a serial device server (0 picks a free one)."),
         QStringLiteral("port")},
        {QStringLiteral("drop-at"), QStringLiteral("Over TCP: close the connection when this frame arrives."),
         QStringLiteral("frame")},
        {QStringLiteral("bind"), QStringLiteral("Address of the UDP or TCP socket (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("silent"), QStringLiteral("Frames to ignore, counting from 1: \"3,5-9\" or \"all\"."),
         QStringLiteral("frames")},
        {QStringLiteral("message"), QStringLiteral("Frames before whose answer a panel message 0xE2 is sent."),
         QStringLiteral("frames")},
        {QStringLiteral("late"), QStringLiteral("Answer frames this many milliseconds late."), QStringLiteral("ms")},
        {QStringLiteral("late-frames"), QStringLiteral("The frames --late delays (default \"all\")."),
         QStringLiteral("frames")},
        {QStringLiteral("baud"), QStringLiteral("Pace the serial line at this baud rate."), QStringLiteral("rate")},
        {QStringLiteral("memory"), QStringLiteral("Write the panel memory to this file on exit and on SIGUSR1."),
         QStringLiteral("file")},
        {QStringLiteral("report-stored"), QStringLiteral("Print \"stored N\" as the Nth frame is stored.")},
        {QStringLiteral("guard"), QStringLiteral("Write guard code (default: [Panel] GuardCode of Tarvex.ini)."),
         QStringLiteral("code")},
    });
}

// Returns the text of the first problem, or an empty string when all options were taken. After a
// problem, options is only partly filled and must not be used.
QString ReadOptions(const QCommandLineParser& parser, Options& options)
{
    options.serialDevice = parser.value(QStringLiteral("serial"));
    options.udp = parser.isSet(QStringLiteral("udp"));
    options.tcp = parser.isSet(QStringLiteral("tcp"));
    // Counts the chosen lines: none gives 0, --udp with --tcp gives 2, and both are refused. An
    // empty device name counts as no --serial.
    if (int(!options.serialDevice.isEmpty()) + int(options.udp) + int(options.tcp) != 1)
        return QStringLiteral("give one of --serial DEVICE, --udp PORT, --tcp PORT");
    bool ok = true;
    const QString network = options.tcp ? QStringLiteral("tcp") : QStringLiteral("udp");
    options.port = quint16(parser.value(network).toUInt(&ok));
    // With --serial the value read above is empty and ok is false, so the result counts only for a
    // network line.
    if ((options.udp || options.tcp) && !ok)
        return QStringLiteral("--%1 needs a port number").arg(network);
    if (!options.address.setAddress(parser.value(QStringLiteral("bind"))))
        return QStringLiteral("--bind needs an IPv4 address");
    SimulatorBehaviour& behaviour = options.behaviour;
    if (parser.isSet(QStringLiteral("silent")) && !behaviour.silentFrames.Parse(parser.value(QStringLiteral("silent"))))
        return QStringLiteral("--silent needs a list of frame numbers");
    if (parser.isSet(QStringLiteral("message")) && !behaviour.messageFrames.Parse(parser.value(QStringLiteral("message"))))
        return QStringLiteral("--message needs a list of frame numbers");
    const QString lateFrames = parser.value(QStringLiteral("late-frames"));
    // The set is filled even without --late. That delays nothing, because the simulator looks at
    // the delay first and answers at once when it is 0.
    if (!behaviour.lateFrames.Parse(lateFrames.isEmpty() ? QStringLiteral("all") : lateFrames))
        return QStringLiteral("--late-frames needs a list of frame numbers");
    behaviour.answerDelayMs = parser.value(QStringLiteral("late")).toInt();
    // A late answer on a line without datagrams waits on a QTimer, which needs the Qt event loop.
    // ServeTcp runs its own poll loop, so such an answer would not be sent; UDP keeps its own
    // queue of due times.
    if (options.tcp && behaviour.answerDelayMs > 0)
        return QStringLiteral("--late is not served over --tcp");
    // Left out, the rate is 0 and the line is not paced.
    behaviour.baudRate = parser.value(QStringLiteral("baud")).toInt();
    // The simulator compares a slice of fixed length from each frame with this code, so a code of
    // another length would never match. A given code is cut or filled with zero bytes to six: "AB"
    // becomes A, B and four zero bytes.
    behaviour.guardCode = parser.isSet(QStringLiteral("guard"))
                              ? parser.value(QStringLiteral("guard")).toLatin1().left(6).leftJustified(6, '\0')
                              : AppSettings::GuardCode();
    behaviour.reportStored = parser.isSet(QStringLiteral("report-stored"));
    // Left out, this is 0, which matches no frame, as frames count from 1.
    behaviour.dropAtFrame = parser.value(QStringLiteral("drop-at")).toInt();
    options.memoryFile = parser.value(QStringLiteral("memory"));
    return {};
}

// Opening for writing alone empties an existing file, so each save replaces the last one. A short
// write counts as failure.
bool SaveMemory(const QString& path, const QByteArray& memory)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(memory) == memory.size();
}

// A test reads the memory of a simulator that goes on running: SIGUSR1 writes it and says so.
void SaveWhenAsked(const QString& path, const CPanelSimulator& simulator)
{
    if (!g_saveRequested)
        return;
    // Cleared before the save, so that a signal arriving during the write asks for another save
    // instead of being lost.
    g_saveRequested = 0;
    // Without a memory file the request is still answered, with "memory not saved", so whoever
    // sent the signal is not left waiting for a line.
    const bool saved = !path.isEmpty() && SaveMemory(path, simulator.Memory());
    std::printf(saved ? "memory saved\n" : "memory not saved\n");
    // Output to a pipe is held in a buffer; without the flush the reader would not see the line
    // while the simulator runs on.
    std::fflush(stdout);
}

// The serial line works through Qt signals and timers and so needs the event loop. A handler
// cannot safely call quit, so a timer looks at the flags every 20 ms.
void RunEventLoop(QCoreApplication& app, const QString& memoryFile, const CPanelSimulator& simulator)
{
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [&] {
        // A save asked for together with a stop is done before the loop ends.
        SaveWhenAsked(memoryFile, simulator);
        if (g_stopRequested)
            app.quit();
    });
    stopPoll.start(20);
    app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Must come before process, which prints this version for --version.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(TarvexVersion));
    QCommandLineParser parser;
    AddOptions(parser);
    // Ends the program by itself for --help, --version and options it does not know.
    parser.process(app);
    Options options;
    if (const QString problem = ReadOptions(parser, options); !problem.isEmpty())
        return Fail(problem);

    CPanelSimulator simulator(options.behaviour);
    if (options.udp) {
        if (!simulator.ListenUdp(options.address, options.port))
            return Fail(QStringLiteral("cannot bind UDP port %1").arg(options.port));
        // Prints the port really bound, not the one asked for: with port 0 the system picks one,
        // and this line is where the caller learns it.
        std::printf("listening udp %u\n", simulator.UdpPort());
    } else if (options.tcp) {
        if (!simulator.ListenTcp(options.address, options.port))
            return Fail(QStringLiteral("cannot listen on TCP port %1").arg(options.port));
        std::printf("listening tcp %u\n", simulator.TcpPort());
    } else {
        if (!simulator.ListenSerial(options.serialDevice))
            return Fail(QStringLiteral("cannot open %1").arg(options.serialDevice));
        std::printf("listening serial %s\n", options.serialDevice.toUtf8().constData());
    }
    // Lets a program reading through a pipe know that the line is open before it sends its first
    // frame.
    std::fflush(stdout);

    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGUSR1, RequestSave);
    // ServeUdp and ServeTcp call this before each pass, which does for them what the timer does in
    // RunEventLoop.
    const auto keepServing = [&] {
        SaveWhenAsked(options.memoryFile, simulator);
        return !g_stopRequested;
    };
    if (options.udp)
        simulator.ServeUdp(keepServing);
    else if (options.tcp)
        simulator.ServeTcp(keepServing);
    else
        RunEventLoop(app, options.memoryFile, simulator);

    // The final save comes before the counters, so when it fails the program ends with status 2
    // and prints none of them.
    if (!options.memoryFile.isEmpty() && !SaveMemory(options.memoryFile, simulator.Memory()))
        return Fail(QStringLiteral("cannot write %1").arg(options.memoryFile));
    // On a serial or TCP line, a run of garbage bytes adds one bad frame, not one for each byte.
    std::printf("good frames %d\nbad frames %d\nacknowledgements %d\n", simulator.GoodFrames(), simulator.BadFrames(),
                simulator.Acknowledgements());
    return 0;
}
