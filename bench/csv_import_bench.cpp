// The price CSV import against a plain insert. 200 stocks of 20 years of daily rows each, cut from the
// long real histories and renamed, written as CSV files with a title row and dd/mm/yyyy dates.
// "plain insert" writes the same rows, parsed beforehand, into the stocks' empty price tables with one
// prepared INSERT and one transaction per stock; "csv import" reads each file and upserts its rows into
// the same empty tables (reading the table's rows first, as every import does); "csv import again"
// finds every row there already. "whole command" is ReadCSVFile: the stock's table brought up to date,
// the import, the full recalculation and the reconciliation. Items are day rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "maintenance/price_csv_file.h"
#include "maintenance/price_csv_import.h"
#include "platform/clock.h"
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
        const std::filesystem::path source = bench::history("long");
        if (!std::filesystem::is_directory(source))
            return;
        std::vector<std::filesystem::path> histories;
        for (const auto &entry : std::filesystem::directory_iterator(source))
            histories.push_back(entry.path());
        std::sort(histories.begin(), histories.end());
        std::string pattern = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(dir_ / "data");
        std::filesystem::create_directories(dir_ / "csv");
        registry_ = std::make_unique<Registry>(dir_ / "registry.db");
        dm_ = std::make_unique<TQuillbarrowDataModule>(
            DataModuleEnvironment{dir_ / "data", notifier_, clock_, *registry_, mainThread_, {}});
        dm_->QuillbarrowDataModuleCreate();
        std::vector<std::vector<PriceFileRow>> read;
        for (const std::filesystem::path &history : histories)
            read.push_back(readPriceFile(history));
        for (int i = 0; i < kStocks; ++i) {
            const std::vector<PriceFileRow> &all = read[static_cast<std::size_t>(i) % read.size()];
            const std::size_t offset = std::min(static_cast<std::size_t>(i) / read.size() * 800,
                                                all.size() - kDays);
            CsvStock stock;
            char name[16];
            std::snprintf(name, sizeof name, "S%03d", i);
            stock.key = std::string(name) + "ASX";
            stock.rows.assign(all.begin() + static_cast<std::ptrdiff_t>(offset),
                              all.begin() + static_cast<std::ptrdiff_t>(offset + kDays));
            stock.csv = dir_ / "csv" / (std::string(name) + ".csv");
            stock.table = *stockFilePath(dm_->sDataDirectory, "ASX", stock.key, ".db");
            stock.qb = *stockFilePath(dm_->sDataDirectory, "ASX", stock.key, ".qb");
            writeCsv(stock);
            Table &mainPfo = dm_->MainPFOTable;
            mainPfo.Append();
            mainPfo.FieldByName("ABBREVPFO").setString(stock.key);
            mainPfo.FieldByName("PFOCODE").setString("ASX");
            mainPfo.FieldByName("ABBREV").setString(name);
            mainPfo.Post();
            dm_->CreateStockTable(stock.table.string());
            stocks_.push_back(std::move(stock));
        }
        dm_->Stock1.Close();
    }
    ~Stocks()
    {
        if (dir_.empty())
            return;
        dm_.reset();
        std::filesystem::remove_all(dir_);
    }

    bool present() const { return !stocks_.empty(); }
    const std::vector<CsvStock> &all() const { return stocks_; }
    TQuillbarrowDataModule &dm() { return *dm_; }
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

    std::filesystem::path dir_;
    RecordingNotifier notifier_;
    FixedClock clock_{45000};
    MainThread mainThread_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<TQuillbarrowDataModule> dm_;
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
