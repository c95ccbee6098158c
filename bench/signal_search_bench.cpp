// The moving-average signal search over a stock list of 2,000 stocks, with no hit, 1 % and 10 % of
// the stocks hit (each hit is logged, added to the selection portfolio and to the tree), against the
// search's own statement prepared and stepped through plain sqlite3 with every column read and no
// test made. Aim: under 20 ms with no hit and with 1 %, within 3x the plain statement; the ratios
// and the cost of one hit are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "analysis/packed_value.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "platform/database.h"
#include "view/search_candidates.h"
#include "view/signal_search.h"

#include "data_module_support.h"
#include "ratio_reporter.h"

namespace {

using namespace qb;

constexpr int kStocks = 2000;

// The search window and the tree with nothing to draw.
class SilentWindow final : public SearchProgress
{
public:
    void SetCaption(const std::string &) override {}
    void SetButtonCaption(const std::string &) override {}
    void AddLine(const std::string &) override { ++lines; }
    void Scroll() override {}
    void Pump() override {}
    int lines = 0;
};

class SilentTree final : public SelectionTree
{
public:
    void AddSelectionRun(const std::string &, std::int64_t) override {}
    void AddSelectionStock(const std::string &) override {}
    void LoadLastSelection() override {}
};

constexpr SignalCode code(char signal, char trend)
{
    return static_cast<SignalCode>(static_cast<unsigned char>(signal)
                                   | static_cast<unsigned char>(trend) << 8);
}

// A data directory whose 2,000 stocks all have a short-term volume above the minimum and two rising
// moving averages 10.0 and 10.4 under a price of 11; which of them the search finds is chosen by the
// trend of the second average.
class Installation
{
public:
    Installation()
    {
        Database &db = module.db();
        Transaction transaction(db);
        Statement stock(db,
                        "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, fVaShort, "
                        "fMa1Short, fMa2Short, iMa1Short, iMa2Short) VALUES(:k, 'ASX', :a, :d, 11, "
                        ":v, :m1, :m2, :c, :c)");
        for (int i = 0; i < kStocks; ++i) {
            std::string abbrev = "S";
            abbrev += std::to_string(1000 + i);
            stock.bind("k", Value(abbrev + "ASX"))
                .bind("a", Value(abbrev))
                .bind("d", Value("Stock number " + abbrev))
                .bind("v", Value(PackValuePair(50000.0f, 0)))
                .bind("m1", Value(PackValuePair(10.0f, 0.5f)))
                .bind("m2", Value(PackValuePair(10.4f, 0.5f)))
                .bind("c", Value(code('B', 'U')))
                .run();
        }
        transaction.commit();
    }

    // Every n-th stock's second average rising, so that the search finds it; the others falling;
    // n = 0: none rising.
    void riseEvery(int n)
    {
        Statement(module.db(),
                  "UPDATE mainPFO SET iMa2Short = CASE WHEN :n > 0 AND rowid % :n = 0 THEN :up "
                  "ELSE :down END")
            .bind("n", Value(n))
            .bind("up", Value(code('B', 'U')))
            .bind("down", Value(code('B', 'D')))
            .run();
    }

    bench::BenchDataModule module{45000};
};

Installation &installation()
{
    static Installation instance;
    return instance;
}

// One stock in `every` is found; 0: none.
void BM_MovingAverageSearch(benchmark::State &state, int every)
{
    Installation &inst = installation();
    inst.riseEvery(every);
    SilentWindow window;
    SilentTree tree;
    SignalSearch search(*inst.module.dm, window);
    const SearchCandidates candidates = SearchCandidates::allStocks();
    for (auto _ : state) {
        window.lines = 0;
        search.SelectTechnique(SignalTechnique::MovingAverage, candidates, tree, true, 1000, true, 5);
        state.PauseTiming();
        inst.module.dm->DeleteSelectionPortfolios();
        state.ResumeTiming();
    }
    const int hits = every > 0 ? kStocks / every : 0;
    // The hits, the summary lines when there are any, and "Complete".
    if (window.lines != hits + (hits > 0 ? 2 : 0) + 1)
        state.SkipWithError("the search found other stocks");
    state.counters["hits"] = hits;
}
BENCHMARK_CAPTURE(BM_MovingAverageSearch, NoHit, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MovingAverageSearch, OnePercent, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MovingAverageSearch, TenPercent, 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The search's statement prepared, stepped and every column read, nothing tested.
void BM_PlainStatement(benchmark::State &state)
{
    Installation &inst = installation();
    const std::string sql = SearchCandidates::allStocks().sql();
    sqlite3 *db = nullptr;
    sqlite3_open_v2((inst.module.dir() / kMainDatabaseFile).c_str(),
                    &db,
                    SQLITE_OPEN_READONLY,
                    nullptr);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            for (int i = 1; i < sqlite3_column_count(statement); ++i)
                benchmark::DoNotOptimize(sqlite3_column_double(statement, i));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (rows != kStocks)
        state.SkipWithError("plain sqlite3 read other rows");
}
BENCHMARK(BM_PlainStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.seconds["BM_PlainStatement"];
    const double none = reporter.seconds["BM_MovingAverageSearch/NoHit"];
    const double tenth = reporter.seconds["BM_MovingAverageSearch/TenPercent"];
    for (const char *run : {"BM_MovingAverageSearch/NoHit", "BM_MovingAverageSearch/OnePercent"})
        if (plain > 0 && reporter.seconds[run] > 0)
            std::printf("%-32s %8.2f ms against %6.2f ms: ratio %.2f\n",
                        run,
                        reporter.seconds[run] * 1e3,
                        plain * 1e3,
                        reporter.seconds[run] / plain);
    if (none > 0 && tenth > 0)
        std::printf("cost of one hit: %.1f us\n", (tenth - none) / (kStocks / 10) * 1e6);
    benchmark::Shutdown();
    return 0;
}
