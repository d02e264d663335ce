// The load of a full-capacity database against reading the same rows with one SELECT per table.
#include "full_store_fixture.h"
#include "ratio_reporter.h"

#include "store/config_database.h"
#include "store/config_store.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

FullDatabaseFolder* g_folder = nullptr;

void BM_LoadAll(benchmark::State& state)
{
    for (auto _ : state) {
        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        benchmark::DoNotOptimize(store.Communicator(2).devices.size());
    }
}

long long ReadTable(QSqlDatabase db, const QString& table)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT * FROM ") + table);
    const int columns = query.record().count();
    long long sum = 0;
    while (query.next())
        for (int i = 0; i < columns; ++i)
            sum += query.value(i).toLongLong();
    return sum;
}

void BM_SelectPerTable(benchmark::State& state)
{
    for (auto _ : state) {
        CDbConnection connection;
        CConfigDatabase::Connect(connection);
        long long sum = 0;
        for (const char* table : {"tb_Ter", "tb_Zone", "tb_Link", "tb_LinkFeng"})
            sum += ReadTable(connection.Database(), QString::fromLatin1(table));
        benchmark::DoNotOptimize(sum);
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
    return RunWithRatios(argc, argv, {{"BM_LoadAll", "BM_SelectPerTable", 3.0}});
}
