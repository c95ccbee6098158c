// The graph's data: loading a stock's price table into a GraphDataSet (the last ten years of BHP,
// 2,520 rows, every indicator column filled as a recalculation leaves it) against a plain "SELECT *"
// of the same rows into vectors, in the same run; and the weekly window placed over the longest
// history of the shared data (IBM, 56 years). Items are rows. The histories come from ../shared/data;
// without it the benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph_support.h"
#include "platform/database.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "price_table_support.h"

namespace {

using namespace qb;
using bench::haveHistory;
using bench::PriceTable;
using bench::QuietHost;

constexpr std::size_t kTenYears = 2520;

void BM_LoadGraphDataSet(benchmark::State &state)
{
    if (!haveHistory(state, "asx/BHP.csv"))
        return;
    const PriceTable table("asx/BHP.csv", kTenYears);
    Database db(table.file());
    GraphDataSet data;
    for (auto _ : state) {
        data.loadStockPriceTable(db);
        benchmark::DoNotOptimize(data.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_LoadGraphDataSet)->Unit(benchmark::kMicrosecond);

// The yardstick: every column of every row into vectors, straight from SQLite.
void BM_PlainSelectIntoVectors(benchmark::State &state)
{
    if (!haveHistory(state, "asx/BHP.csv"))
        return;
    const PriceTable table("asx/BHP.csv", kTenYears);
    Database db(table.file());
    std::vector<std::vector<double>> columns(kStockPriceFieldCount);
    for (auto _ : state) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db.handle(), "SELECT * FROM data", -1, &select, nullptr);
        for (auto &column : columns)
            column.clear();
        while (sqlite3_step(select) == SQLITE_ROW)
            for (int i = 0; i < kStockPriceFieldCount; ++i)
                columns[static_cast<std::size_t>(i)].push_back(sqlite3_column_double(select, i));
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(columns.front().size());
    }
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_PlainSelectIntoVectors)->Unit(benchmark::kMicrosecond);

// The weekly window over every week of the history (the count walks back to the first record).
void BM_WeeklyFirstVisibleDate(benchmark::State &state)
{
    if (!haveHistory(state, "long/IBM.csv"))
        return;
    const PriceTable table("long/IBM.csv", 0);
    Database db(table.file());
    GraphDataSet data;
    data.loadStockPriceTable(db);
    const bench::TempDirectory dir;
    Registry registry(dir / "registry.db");
    RecordingNotifier notifier;
    QuietHost host;
    TqGraph graph(GraphEnvironment{registry, notifier, {}, host});
    graph.SetDataSource(&data);
    graph.SetTimeBase(1);
    graph.XStep = 4;
    for (auto _ : state) {
        data.Last();
        benchmark::DoNotOptimize(graph.SetFirstVisibleDate(1800));
    }
    state.SetItemsProcessed(state.iterations() * table.rows());
}
BENCHMARK(BM_WeeklyFirstVisibleDate)->Unit(benchmark::kMicrosecond);

} // namespace
