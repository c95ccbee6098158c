// The real price histories of ../shared/data for the benchmarks, read by the one reader of the price
// file format. The shared data lies beside the project, not in it: without it a benchmark says so and
// skips.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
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

// The history's last `days` rows (all of them when 0).
std::vector<PriceFileRow> recentHistory(const char *name, std::size_t days);

// A stock made of a slice of a long history, under a name of its own.
struct RenamedHistory
{
    std::string abbrev;
    std::vector<PriceFileRow> rows;
};

// `count` stocks "S000", "S001", ... of `days` rows each, cut from the long histories in turn (each
// round through them 800 days further on); none when the long histories are absent.
std::vector<RenamedHistory> renamedLongHistories(int count, std::size_t days);

} // namespace qb::bench
