// The class library's rule for moving a cursor by n rows, shared by Table and Query: see table.h.
#pragma once

#include <algorithm>
#include <cstddef>

namespace qb {

// Moves pos (within [first, last]) by distance, setting bof/eof as the class library does; returns the
// rows moved. Callers handle the empty case (both flags true) themselves.
inline int moveCursor(std::ptrdiff_t &pos,
                      std::ptrdiff_t first,
                      std::ptrdiff_t last,
                      int distance,
                      bool &bof,
                      bool &eof)
{
    if (distance == 0 || (distance > 0 && eof) || (distance < 0 && bof))
        return 0;
    bof = eof = false;
    const std::ptrdiff_t target = pos + distance;
    const std::ptrdiff_t reached = std::clamp(target, first, last);
    const int moved = static_cast<int>(reached - pos);
    pos = reached;
    if (target > last)
        eof = true;
    if (target < first)
        bof = true;
    return moved;
}

} // namespace qb
