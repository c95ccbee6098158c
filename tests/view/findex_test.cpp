// fIndex: every sub-group of every PFOINDEX below 2^17 decodes to itself, values stored a little
// below or above their decimal decode to the nearest group, and values that name nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view/findex.h"

namespace qb {
namespace {

TEST(FIndex, EverySubGroupBelowTwoToTheSeventeenthDecodesToItself)
{
    int wrong = 0;
    for (std::int64_t pfoIndex = 0; pfoIndex < 131072; ++pfoIndex)
        for (int group = 0; group <= 32; ++group)
            wrong += decodeFIndex(encodeFIndex(pfoIndex, group)) != TreeIndex{pfoIndex, group};
    EXPECT_EQ(wrong, 0);
    // From 2^17 on the float's step (1/64) no longer keeps groups apart.
    EXPECT_EQ(encodeFIndex(131072, 1), encodeFIndex(131072, 2));
}

TEST(FIndex, DecodingRoundsTheGroupAndTruncatesTheIndex)
{
    struct Case
    {
        float value;
        TreeIndex decoded;
    };
    const Case cases[] = {
        {12.03f, {12, 3}}, // stored a little below 12.03
        {std::nextafter(12.03f, 0.0f), {12, 3}},
        {std::nextafter(12.03f, 13.0f), {12, 3}},
        {12.0f, {12, 0}},
        {12.004f, {12, 0}},
        {12.006f, {12, 1}},
        {0.005f, {0, 0}}, // e rounds to exactly 0.5, which stays down
        {7.0f, {7, 0}},
        {0.0f, {0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0}},
        {std::numeric_limits<float>::infinity(), {0, 0}},
        {3.0e9f, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeFIndex(c.value), c.decoded) << c.value;
}

} // namespace
} // namespace qb
