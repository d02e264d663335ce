// tarvex-cli: scripting and support commands over the program folder in the working directory.
#include "cli_command.h"

#include "tarvex_version.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::vector<CliCommand>& Commands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

int Usage()
{
    std::fprintf(stderr, "usage: tarvex-cli COMMAND [ARGUMENTS]\n");
    for (const CliCommand& command : Commands())
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

// The report lays out text, which needs the fonts a GUI application brings; it opens no window, so it
// runs without a display too.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "report") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

void CCliRegistry::Add(const CliCommand& command)
{
    Commands().push_back(command);
}

const std::vector<CliCommand>& CCliRegistry::All()
{
    return Commands();
}

int CliFail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

bool CliPrint(const CResult& result)
{
    for (const QString& text : result.Texts())
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    return result.Ok();
}

int CliUsageFail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 2;
}

QString CliNeedsValue(const QString& command, const QString& option, const QString& what, const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("%1: %2 needs %3").arg(command, option, what);
    return QStringLiteral("%1: %2 needs %3, not \"%4\"").arg(command, option, what, value);
}

QString CliPortProblem(const QString& command, const QString& option, const QString& text, int lowest)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,5}")));
    if (digits.match(text).hasMatch() && text.toInt() >= lowest && text.toInt() <= 65535)
        return {};
    return CliNeedsValue(command, option, QStringLiteral("a port number from %1 to 65535").arg(lowest), text);
}

int main(int argc, char* argv[])
{
    if (PrintVersionWhenAsked(argc, argv, "tarvex-cli"))
        return 0;
    const auto app = MakeApplication(argc, argv);
    QStringList arguments = app->arguments().mid(1);
    if (arguments.isEmpty())
        return Usage();
    const QString name = arguments.takeFirst();
    for (const CliCommand& command : CCliRegistry::All())
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    return Usage();
}
