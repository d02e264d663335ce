#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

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

// Starts tarvex-cli and kills it with SIGKILL after delayUs, or lets it end when it is quicker. Runs killed
// on purpose are not leak-checked in a sanitizer build: a kill during the checker's own exit work leaves a
// complaint that says nothing of the program.
inline void RunCliKilledAfter(const QStringList& arguments, qint64 delayUs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), options + (options.isEmpty() ? QString() : QStringLiteral(":"))
                                                           + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    if (!process.waitForStarted())
        return;
    QThread::usleep(quint64(delayUs));
    process.kill();
    process.waitForFinished(10000);
}

// How long one undisturbed run takes here, in microseconds, so that kills fall all over a run.
inline qint64 CliRunTimeUs(const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    RunCli(arguments);
    return timer.nsecsElapsed() / 1000;
}
