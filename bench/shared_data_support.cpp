// Reading the shared histories for the benchmarks.
#include "shared_data_support.h"

#include <string>

namespace qb::bench {

std::filesystem::path sharedDataFile(const char *relativePath)
{
    return std::filesystem::path(QB_SHARED_DATA_DIR) / relativePath;
}

std::optional<std::vector<PriceFileRow>> sharedHistory(benchmark::State &state,
                                                       const char *relativePath)
{
    const std::filesystem::path file = sharedDataFile(relativePath);
    if (!std::filesystem::exists(file)) {
        state.SkipWithError(
            ("no " + file.string() + ": the shared data beside the project is absent").c_str());
        return std::nullopt;
    }
    return readPriceFile(file);
}

} // namespace qb::bench
