// The movie's speed in the settings store.
#include "view/movie_time.h"

#include <algorithm>
#include <charconv>

#include "database/registry_keys.h"
#include "platform/errors.h"

namespace qb {
namespace {

// The name of the value under the settings key. The load and the save both use it, so if it is
// renamed, a speed stored under the old name is no longer read.
constexpr std::string_view kMovieTime = "MovieTime";

// Takes a long long so that a parsed value above the int range is clamped rather than wrapped. For
// example, 0 gives 1 and 3000000 gives 2147483, which is the largest count of whole seconds whose
// milliseconds still fit in an int.
int held(long long seconds)
{
    return static_cast<int>(std::clamp<long long>(seconds, 1, kMaxMovieSeconds));
}

} // namespace

int LoadMovieTime(Registry &registry)
{
    // When readInKey yields no value, the default of 5 seconds is used. Either way the result
    // passes through held, so a stored 0 reads as 1.
    const std::optional<int> stored = readInKey(registry, kSettingsKey, false, [&] {
        return std::optional<int>(registry.ReadInteger(kMovieTime));
    });
    return held(stored.value_or(kDefaultMovieSeconds));
}

void SaveMovieTime(Registry &registry, int seconds)
{
    OpenedKey opened(registry, kSettingsKey, true);
    if (!opened)
        throw RegistryError("Unable to open the key " + std::string(kSettingsKey));
    registry.WriteInteger(kMovieTime, held(seconds));
}

int movieSecondsOfText(std::string_view text)
{
    long long seconds = 0;
    // from_chars accepts no leading spaces or plus sign and must consume the whole text. For
    // example, "12s" stops at the s and gives 1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0)
        return 1;
    return held(seconds);
}

} // namespace qb
