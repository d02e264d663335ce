// The programming report of a full-capacity installation against printing the same store with show,
// both as the installer runs them: one tarvex-cli process each.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

bool RunCli(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString PdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every zone row and every linkage row of the installation stands in the report, and so do the page
// numbers of its last page.
bool ReportIsWhole(const QString& path)
{
    const QString text = PdfText(path);
    const qsizetype zones = text.count(QStringLiteral("防区名称"));
    const qsizetype targets = text.count(QRegularExpression(QStringLiteral("通讯机 ?\\d ?/ ?\\d+:设备")));
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("第 ?(\\d+) ?页 ?/ ?共 ?(\\d+) ?页\\s*\\f?\\s*$")).match(text);
    return zones == 3072 && targets == 24576 + 3072 && last.hasMatch() && last.captured(1) == last.captured(2);
}

void BM_Show(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunCli({QStringLiteral("show")}))
            state.SkipWithError("show failed");
}

void BM_Report(benchmark::State& state)
{
    const QString path = QStringLiteral("report.pdf");
    for (auto _ : state)
        if (!RunCli({QStringLiteral("report"), path}))
            state.SkipWithError("the report failed");
    if (!ReportIsWhole(path))
        state.SkipWithError("the report lacks rows or page numbers");
}

} // namespace

BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const FullDatabaseFolder folder;
    if (!FixtureHolds(FullDatabaseFolder::Holds(), "the database lacks rows"))
        return 1;
    return RunWithRatios(argc, argv, {{"BM_Report", "BM_Show", 20.0}});
}
