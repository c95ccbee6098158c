// Price tables for the benchmarks: a history of ../shared/data made into a stock's price table and
// recalculated with the default parameters, in a temporary directory that goes with the object.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "shared_data_support.h"
#include "temp_directory.h"

namespace qb::bench {

class PriceTable
{
public:
    // The history's last `days` days (all of them when 0).
    PriceTable(const char *name, std::size_t days);
    PriceTable(const PriceTable &) = delete;
    PriceTable &operator=(const PriceTable &) = delete;
    const std::filesystem::path &file() const { return file_; }
    std::int64_t rows() const { return rows_; }

private:
    TempDirectory dir_;
    std::filesystem::path file_;
    std::int64_t rows_ = 0;
};

} // namespace qb::bench
