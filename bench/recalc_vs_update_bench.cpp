// qbtool recalc --all's path right after an import (every indicator column written for the first
// time) against SQLite itself rewriting the same twenty columns of the same rows with one UPDATE
// statement per table, side by side over every history of ../shared/data (68 stocks, 472,602 day
// rows). Each pass starts from the tables as the import leaves them (prices only, no state files, not
// calculated); both run once untimed first, then take turns at going first. Counters: the day rows per
// second of each pass, their ratio, and the ratio of their processor times.
#include <benchmark/benchmark.h>

#include <optional>

#include "imported_stocks.h"
#include "shared_data_support.h"

namespace {

using namespace qb;
using bench::ImportedStocks;
using bench::Seconds;

void BM_RecalculateAllAgainstSqliteUpdate(benchmark::State &state)
{
    if (!bench::haveHistory(state, "asx") || !bench::haveHistory(state, "long"))
        return;
    ImportedStocks stocks;
    // Each pass once untimed, so that the cost of running first after the import falls on neither.
    stocks.restore();
    if (!stocks.recalculateAll()) {
        state.SkipWithError("a recalculation failed");
        return;
    }
    stocks.restore();
    stocks.updateAll();
    Seconds recalculation, update;
    bool recalculationFirst = true;
    for (auto _ : state) {
        // The passes take turns at going first, so that the order favours neither.
        std::optional<Seconds> recalculated;
        Seconds updated;
        for (const bool recalculating : {recalculationFirst, !recalculationFirst}) {
            stocks.restore();
            if (recalculating)
                recalculated = stocks.recalculateAll();
            else
                updated = stocks.updateAll();
        }
        recalculationFirst = !recalculationFirst;
        if (!recalculated) {
            state.SkipWithError("a recalculation failed");
            return;
        }
        recalculation.wall += recalculated->wall;
        recalculation.cpu += recalculated->cpu;
        update.wall += updated.wall;
        update.cpu += updated.cpu;
        state.SetIterationTime(recalculated->wall);
    }
    const double rows = static_cast<double>(stocks.rows())
                        * static_cast<double>(state.iterations());
    state.counters["recalc_rows_per_s"] = rows / recalculation.wall;
    state.counters["update_rows_per_s"] = rows / update.wall;
    state.counters["ratio"] = update.wall / recalculation.wall;
    // The same in processor time, which a busy machine disturbs less.
    state.counters["cpu_ratio"] = update.cpu / recalculation.cpu;
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_RecalculateAllAgainstSqliteUpdate)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace
