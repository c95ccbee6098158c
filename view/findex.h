// fIndex: the single-precision value a group node of the investment tree stands for at the interfaces
// that take a float (the Day1 dialog, the search runs): the list's PFOINDEX in the whole part and the
// sub-group number n (0 the list itself, 1..32 its groups) as n / 100 in the fraction. It decodes
// exactly for every PFOINDEX below 2^17; from there on single precision cannot tell the sub-groups
// apart.
#pragma once

#include <cstdint>

namespace qb {

struct TreeIndex
{
    std::int64_t pfoIndex = 0;
    int group = 0;
    friend bool operator==(const TreeIndex &, const TreeIndex &) = default;
};

// n x 0.01 + PFOINDEX, formed in extended precision and rounded once to single precision.
float encodeFIndex(std::int64_t pfoIndex, int group);
// PFOINDEX = the value truncated; e = (value - PFOINDEX) x 100 rounded to single precision; n = e
// truncated, plus 1 when what is left of e exceeds 0.5. A value that is not finite or lies beyond
// the 32-bit range names nothing: {0, 0}.
TreeIndex decodeFIndex(float value);

} // namespace qb
