// Import of a full-capacity installation with replace, and its export to .xls, .xlsx and a CSV set, each
// against loading the same installation from the database.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include "exchange/installation_sheets.h"
#include "store/config_store.h"

#include <QCoreApplication>

namespace {

FullDatabaseFolder* g_folder = nullptr;

// The full installation written once per format, so the import reads a file the export made.
QString SheetPath(const QString& ending)
{
    return g_folder->Path() + QStringLiteral("/full.") + ending;
}

void BM_LoadAll(benchmark::State& state)
{
    for (auto _ : state) {
        CConfigStore store;
        if (!CConfigDatabase(store).LoadAll()) {
            state.SkipWithError("the database cannot be loaded");
            break;
        }
    }
}

void Export(benchmark::State& state, const QString& ending)
{
    CConfigStore store;
    CConfigDatabase(store).LoadAll();
    for (auto _ : state) {
        if (!InstallationSheets::Export(store, SheetPath(ending))) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}

void BM_ExportXls(benchmark::State& state)
{
    Export(state, QStringLiteral("xls"));
}
void BM_ExportXlsx(benchmark::State& state)
{
    Export(state, QStringLiteral("xlsx"));
}
void BM_ExportCsv(benchmark::State& state)
{
    Export(state, QStringLiteral("csv"));
}

// The fixture's buzzer linkages sound devices of every type; the import takes only display devices as
// their targets, so the workbook makes every device one.
void BM_ImportReplacingXls(benchmark::State& state)
{
    CConfigStore store;
    CConfigDatabase(store).LoadAll();
    store.ForEachDevice(
        [&](const DeviceRecord& device) { store.FindDevice(device.CommID(), device.TerID)->TerType = 3; });
    InstallationSheets::Export(store, SheetPath(QStringLiteral("xls")));
    for (auto _ : state) {
        CConfigStore imported;
        const CResult result = InstallationSheets::Import(imported, SheetPath(QStringLiteral("xls")), true);
        if (!result || !FullDatabaseFolder::Holds()) {
            state.SkipWithError(result.Texts().join(u'\n').toUtf8().constData());
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportReplacingXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FullDatabaseFolder folder;
    g_folder = &folder;
    if (!FixtureHolds(FullDatabaseFolder::Holds(), "the full database"))
        return 1;
    return RunWithRatios(argc, argv,
                         {{"BM_ImportReplacingXls", "BM_LoadAll", 8.0},
                          {"BM_ExportXls", "BM_LoadAll", 5.0},
                          {"BM_ExportXlsx", "BM_LoadAll", 5.0},
                          {"BM_ExportCsv", "BM_LoadAll", 5.0}});
}
