// tarvex-cli write: sends the configuration to the panel as the write dialog does.
#include "cli_command.h"

#include "assembly/image_assembly.h"
#include "base/app_settings.h"
#include "store/config_database.h"
#include "store/config_store.h"
#include "transfer/transfer_session.h"

#include <QEventLoop>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The strings start as null, which means the option was not given. ParseOne stores non-null empty
// text for an option without a value, and the target checks depend on that difference.
struct WriteOptions
{
    WriteRequest request;
    bool chosenMode = false;
    IPanelLink::Kind linkKind = IPanelLink::Kind::Serial;
    int portNumber = 1;
    QString address;
    QString sourcePort;
    QString destinationPort;
    QString tcpPort;
};

// Accepts one mode for the whole command line. A second one returns false, even when it repeats
// the first, and ParseOne then reports it as a bad option.
bool ChooseMode(WriteOptions& options, WriteRequest::Kind kind, SendGroups::GroupSet selected = {})
{
    if (options.chosenMode)
        return false;
    options.chosenMode = true;
    options.request = WriteRequest::Of(kind, selected);
    return true;
}

const QString Command = QStringLiteral("write");

QString NeedsValue(const QString& option, const QString& what, const QString& value)
{
    return CliNeedsValue(Command, option, what, value);
}

// The UDP target as given in full; the link would read 999.0.0.1 as 231.0.0.1, a missing --dport as port 0
// and a [Network] LocalAddress that is no address as 0.0.0.0.
QString CheckUdpTarget(const WriteOptions& options)
{
    // The parsed address serves the check alone; SetUpLink later hands the link the text as given.
    QHostAddress address;
    if (!ParseIpv4(options.address, address))
        return NeedsValue(QStringLiteral("--udp"), QStringLiteral("an IPv4 address such as 10.0.0.20"), options.address);
    if (options.sourcePort.isNull())
        return QStringLiteral("write: --udp needs --sport");
    if (options.destinationPort.isNull())
        return QStringLiteral("write: --udp needs --dport");
    // The source port may be 0 while the destination port must be at least 1. An option given
    // without its value is not null, so it passes the checks above and is reported here.
    if (const QString problem = CliPortProblem(Command, QStringLiteral("--sport"), options.sourcePort, 0); !problem.isEmpty())
        return problem;
    if (const QString problem = CliPortProblem(Command, QStringLiteral("--dport"), options.destinationPort, 1); !problem.isEmpty())
        return problem;
    if (QHostAddress local; !CUdpLink::ChooseLocalAddress(local))
        return QStringLiteral("write: [Network] LocalAddress=%1 in %2 is not an IPv4 address")
            .arg(AppSettings::LocalAddress().trimmed(), AppSettings::SettingsPath());
    return {};
}

QString CheckTcpTarget(const WriteOptions& options)
{
    if (!IsTcpHost(options.address))
        return NeedsValue(QStringLiteral("--tcp"), QStringLiteral("a host name or IPv4 address"), options.address);
    if (options.tcpPort.isNull())
        return QStringLiteral("write: --tcp needs --port");
    return CliPortProblem(Command, QStringLiteral("--port"), options.tcpPort, 1);
}

// Runs after the whole line is parsed because the ports may come before or after the address. The
// serial number needs no check here, since ParseOne has already held it to 1 to 9.
QString CheckTarget(const WriteOptions& options)
{
    switch (options.linkKind) {
    case IPanelLink::Kind::Serial:
        return {};
    case IPanelLink::Kind::Udp:
        return CheckUdpTarget(options);
    case IPanelLink::Kind::Tcp:
        return CheckTcpTarget(options);
    }
    return {};
}

// The link of the checked target made ready for the session's request.
CResult SetUpLink(const WriteOptions& options, CTransferSession& session)
{
    // Expects options that CheckTarget accepted: the TCP port is then known to lie in 1 to 65535,
    // so the cast to quint16 loses nothing. The UDP case passes on the result of Start, which can
    // fail.
    switch (options.linkKind) {
    case IPanelLink::Kind::Serial:
        session.Serial().SetPortNumber(options.portNumber);
        return {};
    case IPanelLink::Kind::Udp:
        return session.Udp().Start(options.address, options.sourcePort, options.destinationPort);
    case IPanelLink::Kind::Tcp:
        session.Tcp().SetTarget(options.address, quint16(options.tcpPort.toUInt()));
        return {};
    }
    return {};
}

// Takes one option and its value, if it has one, off the front of the list, which must not be
// empty. An empty return means success.
QString ParseOne(QStringList& arguments, WriteOptions& options)
{
    const QString option = arguments.takeFirst();
    // A missing value reads as empty text, so an option given without its value is told from one not given.
    const auto value = [&arguments]() { return arguments.isEmpty() ? QStringLiteral("") : arguments.takeFirst(); };
    bool ok = true;
    if (option == QLatin1String("--serial")) {
        options.linkKind = IPanelLink::Kind::Serial;
        options.portNumber = value().toInt(&ok);
        ok = ok && options.portNumber >= 1 && options.portNumber <= 9;
    } else if (option == QLatin1String("--udp")) {
        // When several transports are given the last one decides, and its address replaces the
        // earlier one.
        options.linkKind = IPanelLink::Kind::Udp;
        options.address = value();
    } else if (option == QLatin1String("--tcp")) {
        options.linkKind = IPanelLink::Kind::Tcp;
        options.address = value();
    } else if (option == QLatin1String("--port")) {
        options.tcpPort = value();
    } else if (option == QLatin1String("--sport")) {
        options.sourcePort = value();
    } else if (option == QLatin1String("--dport")) {
        options.destinationPort = value();
    } else if (option == QLatin1String("--all")) {
        ok = ChooseMode(options, WriteRequest::Kind::All);
    } else if (option == QLatin1String("--changed")) {
        ok = ChooseMode(options, WriteRequest::Kind::Changed);
    } else if (option == QLatin1String("--names")) {
        ok = ChooseMode(options, WriteRequest::Kind::Names);
    } else if (option == QLatin1String("--boot")) {
        ok = ChooseMode(options, WriteRequest::Kind::BootText);
    } else if (option == QLatin1String("--voice")) {
        ok = ChooseMode(options, WriteRequest::Kind::VoiceFile);
    } else if (option == QLatin1String("--items")) {
        SendGroups::GroupSet groups;
        // The list is parsed before the mode is chosen, so a list that does not parse leaves no
        // mode set.
        ok = SendGroups::ParseItems(value(), groups) && ChooseMode(options, WriteRequest::Kind::SelectedItems, groups);
    } else {
        ok = false;
    }
    return ok ? QString() : QStringLiteral("write: bad option %1").arg(option);
}

// Takes the list by value because ParseOne consumes it.
QString ParseOptions(QStringList arguments, WriteOptions& options)
{
    bool transport = false;
    while (!arguments.isEmpty()) {
        // Has to look at the first argument before ParseOne removes it. The flag is needed because
        // linkKind starts as Serial and cannot tell a chosen serial link from none.
        transport = transport || arguments.first() == QLatin1String("--serial")
                    || arguments.first() == QLatin1String("--udp") || arguments.first() == QLatin1String("--tcp");
        if (const QString problem = ParseOne(arguments, options); !problem.isEmpty())
            return problem;
    }
    if (!transport || !options.chosenMode)
        return QStringLiteral("write: give --serial N, --udp IP --sport P --dport P or --tcp HOST --port P, and one of "
                              "--all, --changed, --names, --boot, --voice, --items LIST");
    return CheckTarget(options);
}

// The image as the write dialog would send it: made when missing, and with the store read from the
// database when the write sends the store.
CResult PrepareImage(const WriteRequest& request, CConfigImage& image)
{
    CResult prepared;
    // The image has to be there for a write in Regions mode; other modes go on without making it.
    // On failure the image's own messages become the result.
    if (request.mode == WriteRequest::Mode::Regions && !image.EnsureExists())
        return prepared.Add(image.TakeMessages()).Fail();
    // A missing image made anew is nothing to report: the open that found it missing says "打开文件失败!".
    image.TakeMessages();
    CConfigStore store;
    // A failed load marks the store, and the assembly then refuses it with its own message.
    if (request.sendsStore)
        prepared.Add(CConfigDatabase(store).LoadAll());
    return prepared.Add(AssembleBeforeWrite(request.sendsStore, store, image));
}

// Decides between the redrawn bar and plain lines, and whether RunWrite must end the bar with a
// line break.
bool OutputIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout));
#else
    return isatty(fileno(stdout));
#endif
}

// A bar redrawn in place on a terminal; in a log or a pipe one line for every tenth of the way. Both show
// the frames sent and the time left.
void PrintProgress(const TransferProgress& progress)
{
    constexpr int Width = 40;
    // Kept between calls so that a line is printed when the tenth changes. Starting at -1 lets 0%
    // print; 21% to 29% all fall in tenth 2 and give one line.
    static int lastTenth = -1;
    // A total of zero counts as done, which also avoids dividing by zero. With 300 of 1200 bytes
    // sent, percent is 25 and the bar shows 25 * 40 / 100 = 10 marks.
    const int percent = progress.totalBytes > 0 ? int(progress.sentBytes * 100 / progress.totalBytes) : 100;
    const QByteArray text = ProgressText(progress).toUtf8();
    if (OutputIsTerminal()) {
        const int filled = percent * Width / 100;
        // The trailing spaces wipe what a longer line drawn before left behind.
        std::fprintf(stdout, "\r[%s%s] %3d%% %s   ", QByteArray(filled, '#').constData(),
                     QByteArray(Width - filled, ' ').constData(), percent, text.constData());
    } else if (percent / 10 != lastTenth) {
        lastTenth = percent / 10;
        std::fprintf(stdout, "%3d%% %s\n", percent, text.constData());
    }
    // The bar ends without a line break, so buffered output could hold it back if it were not
    // flushed.
    std::fflush(stdout);
}

void PrintMessages(const QStringList& messages, FILE* stream)
{
    for (const QString& message : messages)
        std::fprintf(stream, "%s\n", message.toUtf8().constData());
}

int RunWrite(const QStringList& arguments)
{
    WriteOptions options;
    if (const QString problem = ParseOptions(arguments, options); !problem.isEmpty())
        return CliUsageFail(problem);
    CTransferSession session;
    // The messages wait until the outcome decides where they belong.
    QStringList messages;
    // Connected before any preparation, so messages the session sends while the image or link is
    // made ready are collected too.
    QObject::connect(&session, &CTransferSession::MessageToShow,
                     [&messages](const QString& text) { messages << text; });
    CResult prepared = PrepareImage(options.request, session.Image());
    // The link is set up after the image is ready, so a failed preparation does not start the UDP
    // link.
    if (prepared)
        prepared.Add(SetUpLink(options, session));
    messages << prepared.Texts();
    if (prepared) {
        QEventLoop loop;
        QObject::connect(&session, &CTransferSession::ProgressChanged, &loop, &PrintProgress);
        // The queued connection matters when the signal comes from inside Request: quit on a loop
        // that is not running yet has no effect, while a queued call waits until exec handles it.
        QObject::connect(&session, &CTransferSession::WriteControlsEnabled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Status texts are dropped apart from this one, which joins the messages printed at the
        // end.
        QObject::connect(&session, &CTransferSession::StatusTextChanged, &loop, [&messages](const QString& text) {
            if (text == CTransferSession::NoPanelCopyText())
                messages << text;
        });
        WriteRequest request = options.request;
        // The link belongs to the session, so the pointer stays good while the loop runs.
        request.link = &session.Link(options.linkKind);
        session.Request(request);
        loop.exec();
        // Moves off the line of the redrawn bar, or the first message would be printed right
        // behind it.
        if (OutputIsTerminal())
            std::fprintf(stdout, "\n");
    }
    const CPanelWriter::Outcome outcome = session.Writer().LastOutcome();
    if (outcome == CPanelWriter::Outcome::Unchanged)
        messages << QStringLiteral("没有改动");
    // Finding nothing to change counts as success, with exit code 0 and the messages on stdout.
    // Other outcomes send the messages to stderr and return 1.
    const bool completed = outcome == CPanelWriter::Outcome::Completed || outcome == CPanelWriter::Outcome::Unchanged;
    if (const QString ignored = session.Writer().IgnoredMessagesText(); !ignored.isEmpty())
        messages.prepend(ignored);
    PrintMessages(messages, completed ? stdout : stderr);
    return completed ? 0 : 1;
}

const CliRegistrar registrar{CliCommand{"write",
                                        "write (--serial N | --udp IP --sport P --dport P | --tcp HOST --port P) "
                                        "(--all | --changed | --names | --boot | --voice | --items LIST)",
                                        &RunWrite}};

} // namespace
