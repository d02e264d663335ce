// tarvex-cli changes: what a write of the changes would send to a target, in the words of the dialogs.
#include "cli_command.h"

#include "assembly/image_assembly.h"
#include "base/app_settings.h"
#include "store/config_database.h"
#include "store/config_store.h"
#include "transfer/panel_changes.h"
#include "transfer/transfer_session.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString Command = QStringLiteral("changes");

// The file of the target's panel copy, or a usage error.
QString ParseTarget(QStringList arguments, QString& copyPath)
{
    const auto value = [&arguments]() { return arguments.isEmpty() ? QStringLiteral("") : arguments.takeFirst(); };
    const QString option = value();
    if (option == QLatin1String("--serial") && arguments.size() == 1) {
        const QString port = value();
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 9)
            return CliNeedsValue(Command, option, QStringLiteral("a port number from 1 to 9"), port);
        copyPath = CTransferSession::SerialCopyPath(number);
        return {};
    }
    if (option == QLatin1String("--udp") && arguments.size() == 3 && arguments.at(1) == QLatin1String("--dport")) {
        const QString text = value();
        QHostAddress address;
        if (!ParseIpv4(text, address))
            return CliNeedsValue(Command, option, QStringLiteral("an IPv4 address such as 10.0.0.20"), text);
        value();
        const QString port = value();
        if (const QString problem = CliPortProblem(Command, QStringLiteral("--dport"), port, 1); !problem.isEmpty())
            return problem;
        copyPath = CTransferSession::UdpCopyPath(address, quint16(port.toInt()));
        return {};
    }
    if (option == QLatin1String("--tcp") && arguments.size() == 3 && arguments.at(1) == QLatin1String("--port")) {
        const QString host = value();
        if (!IsTcpHost(host))
            return CliNeedsValue(Command, option, QStringLiteral("a host name or IPv4 address"), host);
        value();
        const QString port = value();
        if (const QString problem = CliPortProblem(Command, QStringLiteral("--port"), port, 1); !problem.isEmpty())
            return problem;
        copyPath = CTransferSession::TcpCopyPath(host, quint16(port.toInt()));
        return {};
    }
    return QStringLiteral("changes: give --serial N, --udp IP --dport P or --tcp HOST --port P");
}

// The regions against the panel copy, then the boot text and the voice file where their copies differ. A
// copy refused is named on the standard error.
QStringList Changes(const QByteArray& image, const QString& copyPath)
{
    WriteRequest request = WriteRequest::Of(WriteRequest::Kind::Changed);
    const CResult narrowed = CTransferSession::NarrowToChanges(request, copyPath);
    for (const QString& text : narrowed.Texts())
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    if (!narrowed)
        return {QStringLiteral("没有主机记录")};
    QStringList lines = PanelChanges::Describe(image, *request.panelCopy);
    if (request.withBootText)
        lines << QStringLiteral("引导文件");
    if (request.withVoiceFile && QFileInfo(SendGroups::VoiceFileName()).size() > 0)
        lines << QStringLiteral("声音文件");
    return lines.isEmpty() ? QStringList{QStringLiteral("没有改动")} : lines;
}

int RunChanges(const QStringList& arguments)
{
    QString copyPath;
    if (const QString problem = ParseTarget(arguments, copyPath); !problem.isEmpty())
        return CliUsageFail(problem);
    CConfigStore store;
    // A failed load marks the store, and the assembly then refuses it with its own message.
    CResult assembled = CConfigDatabase(store).LoadAll();
    QByteArray image;
    assembled.Add(AssembledImage(store, CConfigImage().Path(), image));
    if (!CliPrint(assembled))
        return 1;
    for (const QString& line : Changes(image, copyPath))
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    return 0;
}

const CliRegistrar registrar{
    CliCommand{"changes", "changes (--serial N | --udp IP --dport P | --tcp HOST --port P)", &RunChanges}};

} // namespace
