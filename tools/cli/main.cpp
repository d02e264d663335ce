// tarvex-cli: scripting and support commands over a site: the one --site names, or the working directory.
#include "cli_command.h"

#include "site/site_folder.h"
#include "tarvex_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A local static is built on first use, so a registrar in another source file can add its command
// during static initialization whatever order the files are initialized in.
std::vector<CliCommand>& Commands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

int Usage()
{
    std::fprintf(stderr, "usage: tarvex-cli COMMAND [ARGUMENTS]\n");
    std::fprintf(stderr, "       tarvex-cli --site DIR COMMAND [ARGUMENTS]   the same on the site in folder DIR\n");
    for (const CliCommand& command : Commands())
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

// The report lays out text, which needs the fonts a GUI application brings; it opens no window, so it
// runs without a display too.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[])
{
    // Reads argv directly because the application object, which would supply the arguments, is
    // what is being chosen. In "tarvex-cli --site D report x.pdf" argc is 5 and the command is
    // argv[3]; without --site it is argv[1].
    const int command = argc > 3 && std::strcmp(argv[1], "--site") == 0 ? 3 : 1;
    if (argc <= command || std::strcmp(argv[command], "report") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    // A platform the user has set is kept. The variable must be in place before QGuiApplication is
    // constructed, since it loads the platform plugin then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

QString& SiteFolder()
{
    static QString folder;
    return folder;
}

QString& CallerFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString CliSiteFolder()
{
    return SiteFolder();
}

// Resolves a path against the folder the program was started in, because entering a site can
// change the working directory. An absolute path keeps its place, and an empty one stays empty
// instead of turning into the caller's folder.
QString CliCallerPath(const QString& path)
{
    return path.isEmpty() ? path : QDir(CallerFolder()).absoluteFilePath(path);
}

void CCliRegistry::Add(const CliCommand& command)
{
    Commands().push_back(command);
}

const std::vector<CliCommand>& CCliRegistry::All()
{
    return Commands();
}

// Gives exit code 1, as commands do when their work fails; CliUsageFail gives 2, the same as
// Usage.
int CliFail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

// Prints the texts of a good result as well, so notes reach the user on stderr, and returns
// whether the work may go on.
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
    // Digits alone are allowed, which rules out the signs and spaces toInt would accept. Five
    // digits cannot overflow an int: 70000 matches the pattern and then fails the upper bound.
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
    // Must be saved before Site::Enter runs, as CliCallerPath builds on it.
    CallerFolder() = QDir::currentPath();
    // A lone --site has no folder after it, so it is left in place, matches no command and ends in
    // the usage text.
    if (arguments.size() > 1 && arguments.first() == u"--site") {
        SiteFolder() = arguments.at(1);
        arguments.remove(0, 2);
    }
    if (arguments.isEmpty())
        return Usage();
    const QString name = arguments.takeFirst();
    for (const CliCommand& command : CCliRegistry::All()) {
        if (name != QLatin1String(command.name))
            continue;
        // The site is entered once the command is known, so a mistyped name gets the usage text
        // without touching the site. A command with entersSite false reads the folder through
        // CliSiteFolder.
        if (!SiteFolder().isEmpty() && command.entersSite && !CliPrint(Site::Enter(SiteFolder())))
            return 1;
        return command.run(arguments);
    }
    return Usage();
}
