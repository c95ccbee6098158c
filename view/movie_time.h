// The movie's speed: seconds per step, kept as "MovieTime" under the settings key. A step lasts at
// least one second and at most what a timer can count in milliseconds; a missing or unreadable
// value, or a key that does not open, steps every 5 seconds.
#pragma once

#include <limits>
#include <string_view>

namespace qb {

class Registry;

inline constexpr int kDefaultMovieSeconds = 5;
inline constexpr int kMaxMovieSeconds = std::numeric_limits<int>::max() / 1000;

int LoadMovieTime(Registry &registry);
// Writes the seconds (held within 1 and the most); a failure of the store throws.
void SaveMovieTime(Registry &registry, int seconds);
// The speed edit's text as seconds: a whole number above 0 (at most the most), else 1.
int movieSecondsOfText(std::string_view text);

} // namespace qb
