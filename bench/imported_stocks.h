// Every history of ../shared/data imported into the price tables of a data module, with a copy of each
// table as the import left it (prices only, no state files, not calculated), and the passes that the
// recalculation benchmarks time over them: qbtool recalc --all's, and SQLite itself rewriting the same
// twenty columns of the same rows.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "data_module_support.h"
#include "shared_data_support.h"

namespace qb::bench {

using Clock = std::chrono::steady_clock;

// Wall and processor seconds of a pass.
struct Seconds
{
    double wall = 0, cpu = 0;
};

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class PassTimer
{
public:
    Seconds elapsed() const
    {
        return {std::chrono::duration<double>(Clock::now() - wall_).count(), cpuSeconds() - cpu_};
    }

private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = cpuSeconds();
};

// Every shared history imported into a data directory, with a copy of each price table as the import
// left it.
class ImportedStocks
{
public:
    ImportedStocks()
    {
        std::filesystem::create_directories(imported());
        for (const char *folder : {"asx", "long"})
            for (const auto &entry : std::filesystem::directory_iterator(history(folder)))
                if (entry.path().extension() == ".csv")
                    import(readPriceFile(entry.path()));
    }

    std::int64_t rows() const { return rows_; }

    // Back to the tables as the import left them.
    void restore()
    {
        dm().Stock1.Close();
        for (const Stock &stock : stocks_) {
            for (const char *side : {"-wal", "-shm"})
                std::filesystem::remove(stock.files.table.string() + side);
            std::filesystem::copy_file(stock.imported,
                                       stock.files.table,
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove(stock.files.qb);
            std::filesystem::remove(stock.files.tdf);
        }
        module_.db().exec("UPDATE mainPFO SET CALCD = 0");
    }

    // What qbtool recalc --all does: every stock of the main stock list recalculated in full. The last
    // stock's table is closed within the pass, as each update's connection is, so that its checkpoint
    // counts too.
    std::optional<Seconds> recalculateAll()
    {
        const PassTimer timer;
        for (const Stock &stock : stocks_)
            if (!dm().RecalculateStock1(stock.key, stock.files.qb.string()))
                return std::nullopt;
        dm().Stock1.Close();
        return timer.elapsed();
    }

    // The same twenty columns of the same rows rewritten by SQLite, one UPDATE per table, with
    // fractional values as the calculators give.
    Seconds updateAll()
    {
        std::string sql = "UPDATE " + quoteName(kFileTableName) + " SET ";
        for (std::size_t i = 0; i < kIndicatorColumns.size(); ++i)
            sql += std::string(i ? ", " : "")
                   + quoteName(stockPriceTableDef()
                                   .fields[static_cast<std::size_t>(kIndicatorColumns[i])]
                                   .name)
                   + " = CLOSE * " + std::to_string(1.001 + 0.0137 * static_cast<double>(i));
        const PassTimer timer;
        for (const Stock &stock : stocks_)
            Database(stock.files.table).exec(sql);
        return timer.elapsed();
    }

    TQuillbarrowDataModule &dm() { return *module_.dm; }
    // Each stock's files, in the order of the main stock list's keys.
    std::vector<StockFiles> files() const
    {
        std::vector<StockFiles> all;
        for (const Stock &stock : stocks_)
            all.push_back(stock.files);
        return all;
    }

private:
    struct Stock
    {
        std::string key;
        StockFiles files;
        std::filesystem::path imported;
    };

    std::filesystem::path imported() const { return module_.dir() / "imported"; }

    void import(const std::vector<PriceFileRow> &rows)
    {
        const std::string key = rows.front().abbreviation + "ASX";
        Stock stock{key,
                    stockFilesOf(*stockFilePath(dm().sDataDirectory, "ASX", key, ".qb"), key),
                    imported() / (key + ".db")};
        Table &mainPfo = dm().MainPFOTable;
        mainPfo.Append();
        mainPfo.FieldByName("ABBREVPFO").setString(key);
        mainPfo.FieldByName("PFOCODE").setString("ASX");
        mainPfo.FieldByName("CALCD").setBool(false);
        mainPfo.Post();
        dm().CreateStockTable(stock.files.table.string());
        writePriceRows(dm().Stock1.database(), rows);
        dm().Stock1.Close();
        std::filesystem::copy_file(stock.files.table, stock.imported);
        stocks_.push_back(std::move(stock));
        rows_ += static_cast<std::int64_t>(rows.size());
    }

    BenchDataModule module_{45000};
    std::vector<Stock> stocks_;
    std::int64_t rows_ = 0;
};

} // namespace qb::bench
