// The copies between the common price table "Stock" and the stocks' own tables against a plain
// prepared INSERT of the same rows. 200 stocks of 20 years of daily rows, cut from the long real
// histories and renamed, listed as calculated (a ".qb" and CALCD), so that no recalculation runs.
// "plain insert into own tables" writes each stock's rows into its empty table with one prepared INSERT
// and one transaction per stock; "copy to own tables" is the maintenance copy of "Stock" into the same
// empty tables; "... again" finds every row there already. The same three for the common table, where
// the copy reads the own tables. Items are day rows; the program prints the ratios at its end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "maintenance/table_copies.h"
#include "platform/database.h"
#include "ratio_reporter.h"
#include "shared_data_support.h"

namespace {

using namespace qb;

constexpr int kStocks = 200;
// 20 years of 252 trading days is 5,040 rows per stock. Over 200 stocks, rows() reports 1,008,000
// rows per pass.
constexpr std::size_t kDays = 20 * 252;

struct BenchStock
{
    std::string abbrev, key;
    std::filesystem::path table, qb;
    std::vector<PriceFileRow> rows;
};

// Holds one data module for the whole run. The constructor lists each stock in mainPFO and creates
// its empty own table. The other methods move the same rows between the own tables and "Stock".
class Stocks
{
public:
    Stocks()
    {
        for (bench::RenamedHistory &cut : bench::renamedLongHistories(kStocks, kDays)) {
            BenchStock stock;
            stock.abbrev = cut.abbrev;
            // Keys are the abbreviation with "ASX" appended: "ABC" becomes "ABCASX".
            stock.key = stock.abbrev + "ASX";
            stock.rows = std::move(cut.rows);
            stock.table = *stockFilePath(dm().sDataDirectory, "ASX", stock.key, ".db");
            stock.qb = *stockFilePath(dm().sDataDirectory, "ASX", stock.key, ".qb");
            Statement(main(),
                      "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV) VALUES(?1, 'ASX', ?2)")
                .bind(1, Value(stock.key))
                .bind(2, Value(stock.abbrev))
                .run();
            dm().CreateStockTable(stock.table.string());
            stocks_.push_back(std::move(stock));
        }
        // Closed once every table exists, so the module keeps no own table open when the
        // benchmarks begin.
        dm().Stock1.Close();
    }

    bool present() const { return !stocks_.empty(); }
    const std::vector<BenchStock> &all() const { return stocks_; }
    TQuillbarrowDataModule &dm() { return *module_.dm; }
    Database &main() { return module_.db(); }
    // Counts kStocks times kDays, not the rows actually cut, so item rates assume every history
    // yielded 5,040 rows.
    std::int64_t rows() const { return static_cast<std::int64_t>(kStocks * kDays); }

    // Every stock calculated and its own table empty.
    void emptyOwnTables()
    {
        // An empty .qb next to each table plus CALCD = 1 keeps every stock listed as calculated.
        dm().Stock1.Close();
        for (const BenchStock &stock : stocks_) {
            Database(stock.table).exec("DELETE FROM data");
            // The ofstream creates the file or truncates it to zero bytes.
            std::ofstream(stock.qb) << "";
        }
        main().exec("UPDATE mainPFO SET CALCD = 1");
    }
    void fillOwnTables()
    {
        // Starts from emptied tables, so each stock ends with exactly its own rows and no
        // duplicates.
        emptyOwnTables();
        for (const BenchStock &stock : stocks_) {
            Database db(stock.table);
            writePriceRows(db, stock.rows);
        }
    }
    void emptyCommonTable() { main().exec("DELETE FROM Stock"); }
    // Every stock's rows into "Stock", one prepared INSERT and one transaction per stock.
    void fillCommonTable()
    {
        // Prepared once and re-bound for each row. Each stock's 5,040 rows share one transaction.
        Statement insert(main(),
                         "INSERT INTO Stock(PFOCODE, ABBREV, ABBREVPFO, STKDATE, OPEN, LOW, HIGH, "
                         "CLOSE, VOLUME) VALUES('ASX', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const BenchStock &stock : stocks_) {
            Transaction t(main());
            for (const PriceFileRow &row : stock.rows) {
                insert.bind(1, Value(stock.abbrev))
                    .bind(2, Value(stock.key))
                    .bind(3, Value(row.date))
                    .bind(4, Value(row.open))
                    .bind(5, Value(row.low))
                    .bind(6, Value(row.high))
                    .bind(7, Value(row.close))
                    .bind(8, Value(std::int64_t{row.volume}))
                    .run();
            }
            t.commit();
        }
    }

private:
    bench::BenchDataModule module_{45000};
    std::vector<BenchStock> stocks_;
};

Stocks &stocks()
{
    // Built on first call and shared by every benchmark. Each benchmark therefore starts from
    // whatever tables the one before it left.
    static Stocks instance;
    return instance;
}

bool skipWithoutData(benchmark::State &state)
{
    // Returns true after marking the benchmark skipped, so the caller returns at once.
    if (stocks().present())
        return false;
    state.SkipWithError("../shared/data/long is absent: no histories to copy");
    return true;
}

bench::QuietProgressSink sink;

void BM_PlainInsertOwn(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (auto _ : state) {
        // Emptying happens with the clock paused, so only the inserts are timed.
        state.PauseTiming();
        stocks().emptyOwnTables();
        state.ResumeTiming();
        for (const BenchStock &stock : stocks().all()) {
            Database db(stock.table);
            writePriceRows(db, stock.rows);
        }
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
// Iterations(2) fixes two passes, each over all 200 stocks.
BENCHMARK(BM_PlainInsertOwn)
    ->Name("plain insert into own tables")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_CopyToOwn(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    // Filled before the loop, so the copy's source costs nothing in the timing.
    stocks().emptyCommonTable();
    stocks().fillCommonTable();
    for (auto _ : state) {
        state.PauseTiming();
        stocks().emptyOwnTables();
        state.ResumeTiming();
        // The written count goes to DoNotOptimize so the copy's result is used.
        benchmark::DoNotOptimize(CopyAllStockData(stocks().dm(), sink).written);
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CopyToOwn)->Name("copy to own tables")->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyToOwnAgain(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    // Nothing is emptied here: the rows the previous benchmark copied are still there, so each
    // pass finds them in place.
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyAllStockData(stocks().dm(), sink).unchanged);
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CopyToOwnAgain)
    ->Name("copy to own tables again")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_PlainInsertCommon(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        stocks().emptyCommonTable();
        state.ResumeTiming();
        stocks().fillCommonTable();
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_PlainInsertCommon)
    ->Name("plain insert into the common table")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_CopyToCommon(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    // The own tables are filled once as the source. Each iteration empties only the common table.
    stocks().fillOwnTables();
    for (auto _ : state) {
        state.PauseTiming();
        stocks().emptyCommonTable();
        state.ResumeTiming();
        benchmark::DoNotOptimize(CopyFromMultipleToSingle(stocks().dm(), sink, 0, 0).written);
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CopyToCommon)
    ->Name("copy to the common table")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_CopyToCommonAgain(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    // Like the own-table case, this relies on "Stock" still holding the rows copied by the
    // benchmark before.
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyFromMultipleToSingle(stocks().dm(), sink, 0, 0).unchanged);
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CopyToCommonAgain)
    ->Name("copy to the common table again")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The reporter collects seconds under each benchmark's name, so the ratios can be printed
    // after every run ends.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints plain over copy only when both ran and the copy's time is positive: 3.0 s and 1.5 s
    // print "2.00x". When a filter left one out, nothing is printed.
    auto ratio = [&](const char *plain, const char *copy) {
        if (reporter.seconds.count(plain) && reporter.seconds.count(copy)
            && reporter.seconds[copy] > 0)
            std::printf("%s / %s: %.2fx\n",
                        plain,
                        copy,
                        reporter.seconds[plain] / reporter.seconds[copy]);
    };
    ratio("plain insert into own tables", "copy to own tables");
    ratio("copy to own tables", "copy to own tables again");
    ratio("plain insert into the common table", "copy to the common table");
    ratio("copy to the common table", "copy to the common table again");
    benchmark::Shutdown();
    return 0;
}
