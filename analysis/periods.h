// The range of the integer periods that technique parameters may hold, and which stored periods the
// state readers read on.
#pragma once

#include <cstdint>

namespace qb {

inline constexpr std::uint32_t kMinPeriod = 2;
inline constexpr std::uint32_t kMaxPeriod = 1000;

// A state record's stored period is read on when a setting could hold it, or when it is the reader's own.
inline constexpr bool storedPeriodAcceptable(std::uint32_t stored, std::uint32_t own)
{
    return stored <= kMaxPeriod || stored == own;
}

} // namespace qb
