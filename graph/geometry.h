// Pixel geometry of the graph: points and rectangles in the client area's pixels, y growing downward.
#pragma once

#include <cstdint>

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

} // namespace qb
