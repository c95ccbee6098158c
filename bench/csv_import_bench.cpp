// The price CSV import against a plain insert. 200 stocks of 20 years of daily rows each, cut from the
// long real histories and renamed, written as CSV files with a title row and dd/mm/yyyy dates.
// "plain insert" writes the same rows, parsed beforehand, into the stocks' empty price tables with one
// prepared INSERT and one transaction per stock; "csv import" reads each file and upserts its rows into
// the same empty tables (reading the table's rows first, as every import does); "csv import again"
// finds every row there already. "whole command" is ReadCSVFile: the stock's table brought up to date,
// the import, the full recalculation and the reconciliation. Items are day rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "maintenance/price_csv_file.h"
#include "maintenance/price_csv_import.h"
#include "platform/database.h"
#include "platform/number_format.h"
#include "shared_data_support.h"

namespace {

using namespace qb;

constexpr int kStocks = 200;
constexpr std::size_t kDays = 20 * 252;

struct CsvStock
{
    std::string key;
    std::filesystem::path csv, table, qb;
    std::vector<PriceFileRow> rows;
};

class Stocks
{
public:
    Stocks()
    {
        for (bench::RenamedHistory &cut : bench::renamedLongHistories(kStocks, kDays)) {
            CsvStock stock;
            stock.key = cut.abbrev + "ASX";
            stock.rows = std::move(cut.rows);
            stock.csv = csvDir_ / (cut.abbrev + ".csv");
            stock.table = *stockFilePath(dm().sDataDirectory, "ASX", stock.key, ".db");
            stock.qb = *stockFilePath(dm().sDataDirectory, "ASX", stock.key, ".qb");
            writeCsv(stock);
            Table &mainPfo = dm().MainPFOTable;
            mainPfo.Append();
            mainPfo.FieldByName("ABBREVPFO").setString(stock.key);
            mainPfo.FieldByName("PFOCODE").setString("ASX");
            mainPfo.FieldByName("ABBREV").setString(cut.abbrev);
            mainPfo.Post();
            dm().CreateStockTable(stock.table.string());
            stocks_.push_back(std::move(stock));
        }
        dm().Stock1.Close();
    }

    bool present() const { return !stocks_.empty(); }
    const std::vector<CsvStock> &all() const { return stocks_; }
    TQuillbarrowDataModule &dm() { return *module_.dm; }
    std::int64_t rows() const { return static_cast<std::int64_t>(kStocks * kDays); }

    static void empty(const CsvStock &stock) { Database(stock.table).exec("DELETE FROM data"); }

private:
    static void writeCsv(const CsvStock &stock)
    {
        std::FILE *file = std::fopen(stock.csv.c_str(), "wb");
        std::fputs("Date,Open,High,Low,Close,Volume\r\n", file);
        for (const PriceFileRow &row : stock.rows) {
            const CalendarDate d = dateFromDayNumber(row.date);
            std::fprintf(file,
                         "%02d/%02d/%04d,%s,%s,%s,%s,%d\r\n",
                         d.day,
                         d.month,
                         d.year,
                         formatGeneral(row.open, 7).c_str(),
                         formatGeneral(row.high, 7).c_str(),
                         formatGeneral(row.low, 7).c_str(),
                         formatGeneral(row.close, 7).c_str(),
                         row.volume);
        }
        std::fclose(file);
    }

    bench::BenchDataModule module_{45000};
    bench::TempDirectory csvDir_;
    std::vector<CsvStock> stocks_;
};

Stocks &stocks()
{
    static Stocks instance;
    return instance;
}

bool skipWithoutData(benchmark::State &state)
{
    if (stocks().present())
        return false;
    state.SkipWithError("../shared/data/long is absent: no histories to import");
    return true;
}

void importCsv(const CsvStock &stock)
{
    Database db(stock.table);
    std::FILE *file = std::fopen(stock.csv.c_str(), "rb");
    const PriceCsvImport imported = importPriceCsv(db, file, LocaleFormat{}, 2024);
    std::fclose(file);
    benchmark::DoNotOptimize(imported.appended);
}

void BM_PlainInsert(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (auto _ : state) {
        for (const CsvStock &stock : stocks().all()) {
            state.PauseTiming();
            Stocks::empty(stock);
            state.ResumeTiming();
            Database db(stock.table);
            writePriceRows(db, stock.rows);
        }
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_PlainInsert)->Name("plain insert")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvImport(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (auto _ : state) {
        for (const CsvStock &stock : stocks().all()) {
            state.PauseTiming();
            Stocks::empty(stock);
            state.ResumeTiming();
            importCsv(stock);
        }
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CsvImport)->Name("csv import")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvImportAgain(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (const CsvStock &stock : stocks().all())
        importCsv(stock);
    for (auto _ : state)
        for (const CsvStock &stock : stocks().all())
            importCsv(stock);
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_CsvImportAgain)->Name("csv import again")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadCsvFile(benchmark::State &state)
{
    if (skipWithoutData(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        for (const CsvStock &stock : stocks().all())
            Stocks::empty(stock);
        state.ResumeTiming();
        for (const CsvStock &stock : stocks().all())
            ReadCSVFile(stocks().dm(), stock.key, stock.csv.string());
    }
    state.SetItemsProcessed(state.iterations() * stocks().rows());
}
BENCHMARK(BM_ReadCsvFile)->Name("whole command")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
