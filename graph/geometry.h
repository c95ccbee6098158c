// Pixel geometry of the graph: points and rectangles in the client area's pixels, y growing downward.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qb {

struct Point
{
    std::int32_t x = 0, y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Rect
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// A pointer position held within 2^24 pixels of the origin, beyond any screen, so that sums and
// differences of positions and areas never overflow.
inline std::int32_t pointerPosition(std::int32_t v)
{
    constexpr std::int32_t kFarthest = 1 << 24;
    return std::clamp(v, -kFarthest, kFarthest);
}

// A coordinate worked out in 64 bits, held to the 32-bit range.
inline std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value,
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

// Whether a < v < b, counted without overflow.
inline bool strictlyBetween(std::int64_t a, std::int64_t v, std::int64_t b)
{
    return a < v && v < b;
}

} // namespace qb
