// The load of a full-capacity database against reading the same rows with one SELECT per table.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include "store/config_database.h"
#include "store/config_store.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Compares building the whole object store from the database with a plain pass over its tables
// that only adds up values. Each pass starts afresh, with a new store on one side and a new
// connection on the other, so their setup and teardown are timed too. The database is filled and
// checked once before the runs.
FullDatabaseFolder* g_folder = nullptr;

void BM_LoadAll(benchmark::State& state)
{
    for (auto _ : state) {
        CConfigStore store;
        const bool loaded = CConfigDatabase(store).LoadAll().Ok();
        // Looks at the last of the three communicators, which must have its full 128 devices.
        if (!loaded || store.Communicator(2).devices.size() != 128) {
            state.SkipWithError("the load failed or lost devices");
            break;
        }
    }
}

long long ReadTable(QSqlDatabase db, const QString& table)
{
    QSqlQuery query(db);
    // Must be set before exec(); it lets the driver hand rows over without caching them for
    // backward moves.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + table))
        return -1;
    const int columns = query.record().count();
    long long sum = 0;
    // Every value is fetched and converted. Text that is no number adds 0, and the sum must not be
    // negative, since -1 reports a failed query.
    while (query.next())
        for (int i = 0; i < columns; ++i)
            sum += query.value(i).toLongLong();
    return sum;
}

void BM_SelectPerTable(benchmark::State& state)
{
    for (auto _ : state) {
        CDbConnection connection;
        if (!CConfigDatabase::Connect(connection)) {
            state.SkipWithError("no connection");
            break;
        }
        long long sum = 0;
        for (const char* table : {"tb_Ter", "tb_Zone", "tb_Link", "tb_LinkFeng"}) {
            const long long tableSum = ReadTable(connection.Database(), QString::fromLatin1(table));
            if (tableSum < 0)
                state.SkipWithError("a table cannot be read");
            sum += tableSum;
        }
        // Keeps the compiler from dropping the sums as unused.
        benchmark::DoNotOptimize(sum);
        // SkipWithError does not leave the loop over the tables, so the error is picked up here to
        // end the run.
        if (state.error_occurred())
            break;
    }
}

} // namespace

BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPerTable)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FullDatabaseFolder folder;
    g_folder = &folder;
    if (!FixtureHolds(FullDatabaseFolder::Holds(), "the database lacks rows"))
        return 1;
    return RunWithRatios(argc, argv, {{"BM_LoadAll", "BM_SelectPerTable", 3.0}});
}
