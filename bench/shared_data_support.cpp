// Reading the shared histories for the benchmarks.
#include "shared_data_support.h"

#include <string>

namespace qb::bench {

std::filesystem::path history(const char *name)
{
    return std::filesystem::path(QB_SHARED_DATA_DIR) / name;
}

bool haveHistory(benchmark::State &state, const char *name)
{
    if (std::filesystem::exists(history(name)))
        return true;
    state.SkipWithError(("no " + history(name).string() + ": the shared data is absent").c_str());
    return false;
}

std::optional<std::vector<PriceFileRow>> sharedHistory(benchmark::State &state, const char *name)
{
    if (!haveHistory(state, name))
        return std::nullopt;
    return readPriceFile(history(name));
}

} // namespace qb::bench
