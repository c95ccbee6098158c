// Price tables for the benchmarks: a history of ../shared/data made into a stock's price table and
// recalculated with the default parameters, in a temporary directory that goes with the object.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qb::bench {

// The history's file under ../shared/data.
std::filesystem::path history(const char *name);

// True when the history is there; otherwise the benchmark is skipped saying that the shared data is
// absent.
bool haveHistory(benchmark::State &state, const char *name);

class PriceTable
{
public:
    // The history's last `days` days (all of them when 0).
    PriceTable(const char *name, std::size_t days);
    ~PriceTable();
    PriceTable(const PriceTable &) = delete;
    PriceTable &operator=(const PriceTable &) = delete;
    const std::filesystem::path &file() const { return file_; }
    std::int64_t rows() const { return rows_; }

private:
    std::filesystem::path dir_, file_;
    std::int64_t rows_ = 0;
};

} // namespace qb::bench
