// Traces: construction values, the owner's margins, value and pixel conversions, and placement.
#include "graph/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qb {
namespace {

// Counts each ResetMargins call, so a test can tell whether a trace asked its owner to redo the
// margins, and how often.
struct CountingOwner final : TraceOwner
{
    void ResetMargins() override { ++resets; }
    int resets = 0;
};

// Min 10, Max 20 over the rows 100 to 200.
qTrace scaledTrace(float multiplier = 1.0f)
{
    // The trace has no owner, so no setter below can reach back into a graph. TraceSize 0 takes
    // the whole rectangle, so the area runs untrimmed from row 100 at the top to row 200 at the
    // bottom.
    qTrace trace(nullptr);
    trace.TraceSize = 0;
    trace.MasterTrace = 0; // area only, no grid fitting
    trace.PlaceInRect({0, 100, 500, 200});
    trace.Min = 10;
    trace.Max = 20;
    trace.Multiplier = multiplier;
    return trace;
}

TEST(TraceTest, NewTraceHoldsTheConstructionValues)
{
    CountingOwner owner;
    const qTrace trace(&owner);
    EXPECT_EQ(trace.OwnerGraph, &owner);
    EXPECT_EQ(trace.MasterTrace, -1);
    EXPECT_EQ(trace.MasterGrid, -1);
    EXPECT_EQ(trace.Multiplier, 1.0f);
    EXPECT_EQ(trace.Width, 1);
    EXPECT_EQ(trace.Width1, 1);
    EXPECT_EQ(trace.Width2, 1);
    EXPECT_EQ(trace.TraceColor, 0);
    EXPECT_EQ(trace.TraceColor1, 0);
    EXPECT_EQ(trace.TraceColor2, 0);
    EXPECT_TRUE(trace.ValidData);
    EXPECT_EQ(trace.FieldIndex, 0);
    EXPECT_EQ(trace.TraceType(), TrLine);
    EXPECT_EQ(trace.YAxisLabels(), TrNoYLabels);
    // Constructing a trace with an owner never resets the owner's margins; only the setters below
    // do.
    EXPECT_EQ(owner.resets, 0);
}

TEST(TraceTest, BarsCandlesAndRightLabelsResetTheOwnersMargins)
{
    // Candles, open-low-high-close bars and right-hand labels each cost one reset. Plain lines,
    // bars and left-hand labels cost none. Every case starts from a new owner, so each count
    // belongs to one pair of setter calls.
    const struct
    {
        qTraceType type;
        qTraceYLabels labels;
        int resets;
    } cases[] = {
        {TrCandle, TrNoYLabels, 1},
        {TrOpenLowHighClose, TrNoYLabels, 1},
        {TrLine, TrNoYLabels, 0},
        {TrBar, TrNoYLabels, 0},
        {TrLine, TrRightYLabels, 1},
        {TrLine, TrLeftYLabels, 0},
    };
    for (const auto &c : cases) {
        CountingOwner owner;
        qTrace trace(&owner);
        trace.SetTraceType(c.type);
        trace.SetYAxisLabels(c.labels);
        EXPECT_EQ(owner.resets, c.resets) << traceTypeName(c.type) << " " << int(c.labels);
        EXPECT_EQ(trace.TraceType(), c.type);
        EXPECT_EQ(trace.YAxisLabels(), c.labels);
    }
    qTrace orphan(nullptr);
    orphan.SetTraceType(TrCandle); // no owner: only stored
    EXPECT_EQ(orphan.TraceType(), TrCandle);
}

TEST(TraceTest, ValueToPixel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Min 10 maps to the bottom row 200 and Max 20 to the top row 100, and values outside the
    // range clamp to those rows. Results truncate toward the top: 15 lands on 149 and 12.5 on 174,
    // not on 150 and 175. The multiplier scales the value, so 15000 at x1000 lands where 15 does,
    // and a multiplier of 0 acts as 1. NaN and minus infinity sit on the bottom row, infinity on
    // the top.
    const struct
    {
        float multiplier;
        float value;
        std::int32_t y;
    } cases[] = {
        {1, 20, 100},
        {1, 25, 100},
        {1, 10, 200},
        {1, 5, 200},
        {1, 15, 149},
        {1, 19.9f, 100},
        {1, 12.5f, 174},
        {1000, 15000, 149},
        {1000, 20000, 100},
        {0, 15, 149},
        {0.1f, 1.5f, 149},
        {1, nan, 200},
        {1, inf, 100},
        {1, -inf, 200},
    };
    for (const auto &c : cases) {
        const qTrace trace = scaledTrace(c.multiplier);
        EXPECT_EQ(trace.ValueToPixel(c.value), c.y) << c.value << " x" << c.multiplier;
    }
}

TEST(TraceTest, ValueToPixelOfAnEmptyOrBrokenRangeStaysOnTheEdges)
{
    // A range with Min equal to Max has no middle row, so every value lands on the top or the
    // bottom. An infinite Max puts 15 on the bottom row; a NaN Max puts it on the top.
    qTrace flat = scaledTrace();
    flat.Min = flat.Max = 15;
    for (float v : {14.0f, 15.0f, 16.0f})
        EXPECT_TRUE(flat.ValueToPixel(v) == 100 || flat.ValueToPixel(v) == 200) << v;
    qTrace infinite = scaledTrace();
    infinite.Max = std::numeric_limits<float>::infinity();
    EXPECT_EQ(infinite.ValueToPixel(15), 200);
    qTrace unscaled = scaledTrace();
    unscaled.Max = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(unscaled.ValueToPixel(15), 100);
}

TEST(TraceTest, PixelToValue)
{
    const qTrace trace = scaledTrace();
    // These invert ValueToPixel without its truncation: row 150 reads 15 and row 175 reads 12.5.
    // Rows below the bottom extrapolate past Min, so row 250 gives 5.
    const struct
    {
        std::int32_t y;
        float value;
    } cases[] = {{200, 10}, {150, 15}, {175, 12.5f}, {100, 0}, {99, 0}, {-5000, 0}, {250, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(trace.PixelToValue(c.y), c.value) << c.y;
    // The multiplier scales the value read back, so 15 becomes 15000.
    EXPECT_EQ(scaledTrace(1000).PixelToValue(150), 15000.0f);
}

TEST(TraceTest, PlaceInRectFitsTheGridInsideThePlot)
{
    const Rect plot{10, 5, 590, 405};
    // The area keeps the plot's left edge and is pulled in 5 on the right, from 590 to 585. Xinc
    // is that width of 575 cut into five, 115. Yinc is the area's height cut into four, and the
    // bottom is trimmed to four whole steps: the whole plot's 400 rows become 396 with Yinc 99,
    // while the upper three quarters, 300 rows, already fit with Yinc 75. The sizes here with no
    // share of their own (0, 2, 5 and a negative one) take the whole plot.
    const struct
    {
        std::int32_t size;
        Rect area;
        std::int32_t xinc, yinc;
    } cases[] = {
        {3, {10, 5, 585, 305}, 115, 75},   // upper three quarters
        {6, {10, 305, 585, 401}, 115, 24}, // lowest quarter: 100 rows, fitted to 96
        {7, {10, 355, 585, 399}, 115, 11}, // lowest eighth
        {0, {10, 5, 585, 401}, 115, 99},   // the whole rectangle
        {2, {10, 5, 585, 401}, 115, 99},
        {5, {10, 5, 585, 401}, 115, 99},
        {-4, {10, 5, 585, 401}, 115, 99},
    };
    for (const auto &c : cases) {
        qTrace trace(nullptr);
        trace.TraceSize = c.size;
        trace.PlaceInRect(plot);
        EXPECT_EQ(trace.GetArea(), c.area) << c.size;
        EXPECT_EQ(trace.Xinc, c.xinc) << c.size;
        EXPECT_EQ(trace.Yinc, c.yinc) << c.size;
    }
}

TEST(TraceTest, PlaceInRectOfATraceWithMasterOnlySetsItsArea)
{
    // A trace with a master only takes its share of the rectangle, untrimmed, and leaves its grid
    // steps as they were.
    qTrace trace(nullptr);
    trace.TraceSize = 3;
    trace.MasterTrace = 0;
    trace.Xinc = 7;
    trace.Yinc = 9;
    trace.PlaceInRect({10, 5, 590, 405});
    EXPECT_EQ(trace.GetArea(), (Rect{10, 5, 590, 305}));
    EXPECT_EQ(trace.Xinc, 7);
    EXPECT_EQ(trace.Yinc, 9);
}

TEST(TraceTest, PlaceInRectOfAPlotTooSmallForItsGridStaysBounded)
{
    // Neither a 2 by 1 plot nor one whose right edge is the largest int32 may push the area past
    // the plot: its right and bottom edges stay at least 3 inside.
    qTrace trace(nullptr);
    trace.PlaceInRect({50, 40, 52, 41});
    EXPECT_LE(trace.GetArea().right, 52 - 3);
    EXPECT_LE(trace.GetArea().bottom, 41 - 3);
    trace.PlaceInRect({0, 0, std::numeric_limits<std::int32_t>::max(), 1000});
    EXPECT_LE(trace.GetArea().right, std::numeric_limits<std::int32_t>::max() - 3);
}

TEST(TraceTest, PlaceInMasterGrid)
{
    // The master's grid is fitted first. Each trace below cuts its rows out of the master's 96-row
    // area and copies its Xinc of 115.
    qTrace master(nullptr);
    master.TraceSize = 6;
    master.PlaceInRect({10, 5, 590, 405}); // rows 305 to 401, Yinc 24, Xinc 115
    const struct
    {
        std::int32_t size;
        std::int32_t top, bottom, yinc;
    } cases[] = {
        {2, 305, 353, 6},
        {3, 305, 377, 18},
        {5, 353, 401, 6},
        {6, 377, 401, 6},
        {7, 389, 401, 6},
        {0, 305, 401, 24},
        {4, 305, 401, 24},
    };
    // Here sizes 2 and 5 are the upper and lower halves, 48 rows each, unlike PlaceInRect where
    // they take the whole plot. Size 3 is the upper three quarters with Yinc 18, size 6 the lowest
    // quarter, and size 7 the lowest eighth, 12 rows from row 389. Sizes 0 and 4 keep the master's
    // whole area and its Yinc of 24.
    for (const auto &c : cases) {
        qTrace trace(nullptr);
        trace.TraceSize = c.size;
        trace.PlaceInMasterGrid(master);
        EXPECT_EQ(trace.GetArea(), (Rect{10, c.top, 585, c.bottom})) << c.size;
        EXPECT_EQ(trace.Xinc, 115) << c.size;
        EXPECT_EQ(trace.Yinc, c.yinc) << c.size;
    }
}

} // namespace
} // namespace qb
