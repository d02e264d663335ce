#pragma once

#include "base/result.h"

#include <QStringList>

#include <vector>

// One command of tarvex-cli: its name, its usage line and what runs it (exit code 0 on success). A command
// runs in the site --site names, unless it makes that site itself.
struct CliCommand
{
    const char* name;
    const char* usage;
    int (*run)(const QStringList& arguments);
    bool entersSite = true;
};

// The commands known to tarvex-cli; each command's file registers itself with a static CliRegistrar.
class CCliRegistry
{
public:
    static void Add(const CliCommand& command);
    static const std::vector<CliCommand>& All();
};

struct CliRegistrar
{
    explicit CliRegistrar(const CliCommand& command) { CCliRegistry::Add(command); }
};

// The folder --site named, as given; empty without it.
QString CliSiteFolder();
// A file named on the command line, as the caller meant it: a relative name is taken from the folder the
// program was started in, not from the site --site entered.
QString CliCallerPath(const QString& path);
// Prints a failure to standard error and returns the exit code for it.
int CliFail(const QString& message);
// Prints the messages of a core operation to standard error, in order; returns whether it succeeded.
bool CliPrint(const CResult& result);
// Prints a usage error (a bad or missing argument or setting) to standard error and returns exit code 2.
int CliUsageFail(const QString& message);
// "COMMAND: OPTION needs WHAT, not "VALUE"", the usage error of a bad option value.
QString CliNeedsValue(const QString& command, const QString& option, const QString& what, const QString& value);
// The usage error of a port number that is not decimal digits from lowest to 65535 (never cut to 16
// bits), or empty text when it is one.
QString CliPortProblem(const QString& command, const QString& option, const QString& text, int lowest);
