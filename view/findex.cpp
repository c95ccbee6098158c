// The fIndex encoding and decoding.
#include "view/findex.h"

#include <cmath>

namespace qb {

float encodeFIndex(std::int64_t pfoIndex, int group)
{
    // Formed in long double so that the only rounding is the one cast to float; adding in float
    // would round the product first and then the sum.
    return static_cast<float>(static_cast<long double>(group) * 0.01L
                              + static_cast<long double>(pfoIndex));
}

TreeIndex decodeFIndex(float value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f)
        return {};
    const float whole = std::trunc(value);
    const auto e = static_cast<float>((static_cast<long double>(value) - whole) * 100.0L);
    const float units = std::trunc(e);
    // Single precision may hold n / 100 slightly low. For example, when 5.03 is stored just under
    // 5.03, e comes out just under 3, units is 2 and the remainder is near 1, which is above 0.5,
    // so n is still 3.
    return {static_cast<std::int64_t>(whole), static_cast<int>(units) + (e - units > 0.5f ? 1 : 0)};
}

} // namespace qb
