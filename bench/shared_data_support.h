// The real price histories of ../shared/data for the benchmarks, read by the one reader of the price
// file format. The shared data lies beside the project, not in it: without it a benchmark says so and
// skips.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/price_file.h"

namespace qb::bench {

// "<shared data>/<relativePath>", e.g. "asx/BHP.csv".
std::filesystem::path sharedDataFile(const char *relativePath);

// The history's rows; nullopt, with the benchmark skipped and told why, when the file is absent.
std::optional<std::vector<PriceFileRow>> sharedHistory(benchmark::State &state,
                                                       const char *relativePath);

} // namespace qb::bench
