// The full recalculation of one stock through the data module, as the recalculation of all stocks runs
// it: open the stock's price table, read every day row, feed the twenty calculators, write the twenty
// indicator columns, the state files and the stock's summary row. Real histories: BHP (13 years) and GE
// (56 years). "fresh" makes the stock's table anew with its prices alone and no state files before each
// run, as an import leaves a stock; "again" finds the values and states of the run before, as a second recalculation
// with the same parameters does. Items are day rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "shared_data_support.h"

namespace {

using namespace qb;

class Stock
{
public:
    explicit Stock(std::vector<PriceFileRow> days)
        : days_(std::move(days))
    {
        key_ = days_.front().abbreviation + "ASX";
        qb_ = *stockFilePath(dm().sDataDirectory, "ASX", key_, ".qb");
        table_ = *stockFilePath(dm().sDataDirectory, "ASX", key_, ".db");
        Table &mainPfo = dm().MainPFOTable;
        mainPfo.Append();
        mainPfo.FieldByName("ABBREVPFO").setString(key_);
        mainPfo.FieldByName("PFOCODE").setString("ASX");
        mainPfo.Post();
        import();
    }

    bool recalculate()
    {
        return dm().OpenStock1(table_.string()) && dm().RecalculateStock1(key_, qb_.string());
    }
    // A new table of the prices alone and no state files, as an import leaves a stock.
    void import()
    {
        std::filesystem::remove(qb_);
        dm().CreateStockTable(table_.string());
        writePriceRows(dm().Stock1.database(), days_);
        dm().Stock1.Close();
    }
    std::int64_t rows() const { return static_cast<std::int64_t>(days_.size()); }

private:
    TQuillbarrowDataModule &dm() { return *module_.dm; }

    bench::BenchDataModule module_{45000};
    std::string key_;
    std::filesystem::path qb_, table_;
    std::vector<PriceFileRow> days_;
};

void BM_RecalculateStock(benchmark::State &state, const char *history, bool fresh)
{
    std::optional<std::vector<PriceFileRow>> days = bench::sharedHistory(state, history);
    if (!days)
        return;
    Stock stock(std::move(*days));
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            stock.import();
            state.ResumeTiming();
        }
        if (!stock.recalculate())
            state.SkipWithError("the recalculation failed");
    }
    state.SetItemsProcessed(state.iterations() * stock.rows());
}
BENCHMARK_CAPTURE(BM_RecalculateStock, BHP_fresh, "asx/BHP.csv", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecalculateStock, BHP_again, "asx/BHP.csv", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecalculateStock, GE_fresh, "long/GE.csv", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecalculateStock, GE_again, "long/GE.csv", false)->Unit(benchmark::kMillisecond);

} // namespace
