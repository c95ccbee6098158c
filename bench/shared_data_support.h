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

// The history's file under ../shared/data ("asx/BHP.csv").
std::filesystem::path history(const char *name);

// True when the history is there; otherwise the benchmark is skipped saying that the shared data is
// absent.
bool haveHistory(benchmark::State &state, const char *name);

// The history's rows; nullopt, with the benchmark skipped as above, when it is not there.
std::optional<std::vector<PriceFileRow>> sharedHistory(benchmark::State &state, const char *name);

} // namespace qb::bench
