// The range of the integer periods that technique parameters may hold; state readers reject stored
// periods beyond it.
#pragma once

#include <cstdint>

namespace qb {

inline constexpr std::uint32_t kMinPeriod = 2;
inline constexpr std::uint32_t kMaxPeriod = 1000;

}  // namespace qb
