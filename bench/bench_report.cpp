// The programming report of a full-capacity installation against printing the same store with show,
// both as the installer runs them: one tarvex-cli process each.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

void RunCli(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    process.waitForFinished(-1);
}

void BM_Show(benchmark::State& state)
{
    for (auto _ : state)
        RunCli({QStringLiteral("show")});
}

void BM_Report(benchmark::State& state)
{
    for (auto _ : state)
        RunCli({QStringLiteral("report"), QStringLiteral("report.pdf")});
}

} // namespace

BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const FullDatabaseFolder folder;
    return RunWithRatios(argc, argv, {{"BM_Report", "BM_Show", 20.0}});
}
