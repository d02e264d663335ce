#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// What one run of tarvex-cli ended with. The test program names the program as TARVEX_CLI.
struct CliResult
{
    int code;
    QByteArray out, err;
};

inline CliResult RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
