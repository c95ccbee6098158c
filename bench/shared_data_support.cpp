// Reading the shared histories for the benchmarks.
#include "shared_data_support.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace qb::bench {

std::filesystem::path history(const char *name)
{
    // Names are taken relative to the `QB_SHARED_DATA_DIR` directory.
    return std::filesystem::path(QB_SHARED_DATA_DIR) / name;
}

bool haveHistory(benchmark::State &state, const char *name)
{
    if (std::filesystem::exists(history(name)))
        return true;
    // The benchmark is marked skipped here; callers still have to return at once on false.
    state.SkipWithError(("no " + history(name).string() + ": the shared data is absent").c_str());
    return false;
}

std::optional<std::vector<PriceFileRow>> sharedHistory(benchmark::State &state, const char *name)
{
    // An empty result means only that the file is absent; reading itself is left to
    // `readPriceFile`.
    if (!haveHistory(state, name))
        return std::nullopt;
    return readPriceFile(history(name));
}

std::vector<PriceFileRow> recentHistory(const char *name, std::size_t days)
{
    std::vector<PriceFileRow> rows = readPriceFile(history(name));
    // Keeps the last `days` rows: 3000 rows with `days` 60 lose their first 2940, while `days` 0
    // or a shorter history keeps everything.
    if (days != 0 && rows.size() > days)
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(days));
    return rows;
}

// Makes `count` stocks from the files of `long`, taking the files in turn; each full round over
// them moves the window 800 rows later, capped so it ends at the last row.
std::vector<RenamedHistory> renamedLongHistories(int count, std::size_t days)
{
    const std::filesystem::path source = history("long");
    if (!std::filesystem::is_directory(source))
        return {};
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(source))
        files.push_back(entry.path());
    // Sorted so that the stock given to each index doesn't depend on the directory's listing
    // order.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<PriceFileRow>> read;
    for (const std::filesystem::path &file : files)
        read.push_back(readPriceFile(file));
    std::vector<RenamedHistory> stocks;
    for (int i = 0; i < count; ++i) {
        const std::vector<PriceFileRow> &all = read[static_cast<std::size_t>(i) % read.size()];
        // With ten files, stock 23 takes the fourth file at offset min(2 × 800, size − days).
        const std::size_t offset = std::min(static_cast<std::size_t>(i) / read.size() * 800,
                                            all.size() - days);
        char name[16];
        // Names are zero-padded to three digits: stock 7 becomes S007.
        std::snprintf(name, sizeof name, "S%03d", i);
        stocks.push_back({name,
                          {all.begin() + static_cast<std::ptrdiff_t>(offset),
                           all.begin() + static_cast<std::ptrdiff_t>(offset + days)}});
    }
    return stocks;
}

} // namespace qb::bench
