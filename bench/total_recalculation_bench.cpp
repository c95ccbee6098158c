// The loader's recalculation of every stock over every history of ../shared/data (68 stocks, about
// 470,000 day rows), on one thread and on eight, beside qbtool recalc --all's path and SQLite
// rewriting the same twenty columns of the same rows. Each pass starts from the tables as the import
// leaves them (prices only, no state files, not calculated). Counters: the day rows per second of each
// pass; eight threads against one; one thread against recalc --all; eight threads and recalc --all
// against the SQLite update. The state files of one and eight threads must be equal byte for byte.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <thread>

#include "imported_stocks.h"
#include "received/load_stock_table.h"

namespace {

using namespace qb;
using bench::ImportedStocks;
using bench::PassTimer;
using bench::Seconds;

// The loader's whole job (the copy of the stock list, the recalculation, the copy back) on the
// threads given; its calls into the main thread run inline on this one.
Seconds totalRecalculation(ImportedStocks &stocks, unsigned threads)
{
    LoadStockTable loader(stocks.dm(), nullptr, "", false, false);
    loader.iThreads = threads;
    const PassTimer timer;
    loader.Execute(std::stop_token());
    return timer.elapsed();
}

std::vector<std::vector<std::uint8_t>> stateFiles(const ImportedStocks &stocks)
{
    std::vector<std::vector<std::uint8_t>> all;
    for (const StockFiles &files : stocks.files()) {
        std::ifstream in(files.tdf, std::ios::binary);
        all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

void BM_TotalRecalculation(benchmark::State &state)
{
    if (!bench::haveHistory(state, "asx") || !bench::haveHistory(state, "long"))
        return;
    ImportedStocks stocks;
    Seconds one, eight, all, update;
    for (auto _ : state) {
        stocks.restore();
        const std::optional<Seconds> recalculated = stocks.recalculateAll();
        if (!recalculated) {
            state.SkipWithError("a recalculation failed");
            return;
        }
        all.wall += recalculated->wall;
        stocks.restore();
        update.wall += stocks.updateAll().wall;
        stocks.restore();
        one.wall += totalRecalculation(stocks, 1).wall;
        const std::vector<std::vector<std::uint8_t>> files = stateFiles(stocks);
        stocks.restore();
        const Seconds pass = totalRecalculation(stocks, 8);
        eight.wall += pass.wall;
        if (stateFiles(stocks) != files) {
            state.SkipWithError("one and eight threads left different state files");
            return;
        }
        state.SetIterationTime(pass.wall);
    }
    const double rows = static_cast<double>(stocks.rows())
                        * static_cast<double>(state.iterations());
    state.counters["one_thread_rows_per_s"] = rows / one.wall;
    state.counters["eight_threads_rows_per_s"] = rows / eight.wall;
    state.counters["recalc_all_rows_per_s"] = rows / all.wall;
    state.counters["update_rows_per_s"] = rows / update.wall;
    state.counters["eight_vs_one"] = one.wall / eight.wall;
    state.counters["one_vs_recalc_all"] = all.wall / one.wall;
    state.counters["eight_vs_update"] = update.wall / eight.wall;
    state.counters["recalc_all_vs_update"] = update.wall / all.wall;
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_TotalRecalculation)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
