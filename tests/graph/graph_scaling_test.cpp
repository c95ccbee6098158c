// Scaling and labels: the rounded scales of the traces over price tables, what they range over (from
// the first visible record to the end of the table, weekly sums, no numbers left out), masters, given
// scales and drawn lines, the overlays' alignment, and the value and date labels a paint writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/packed_value.h"
#include "graph/graph.h"
#include "graph/graph_support.h"

namespace qb {
namespace {

using test::kMonday;

// Each test scales traces, on the fixture's graph or on a fresh one, with InitialiseTraces, then
// compares the Min, Max and Multiplier left behind, the notifier's messages or the text operations
// a paint recorded.
class ScalingTest : public test::GraphFixture
{
protected:
    qTrace &addTrace(qTraceType type, int field)
    {
        qTrace &trace = *graph.Traces().NewTrace();
        trace.SetTraceType(type);
        trace.FieldIndex = field;
        return trace;
    }
    // One row per value, the value in the column (and the prices 1).
    static test::PriceRows rowsOf(int field, const std::vector<double> &values)
    {
        // Dates run on from kMonday one a day, weekends included, so a table of three values spans
        // kMonday to kMonday + 2.
        test::PriceRows rows;
        for (std::size_t i = 0; i < values.size(); ++i)
            rows.day(kMonday + static_cast<double>(i), 1, 1, 1, 1, 1).with(field, values[i]);
        return rows;
    }
};

TEST_F(ScalingTest, RangesRoundToBoundsWhoseLabelStepsAreRound)
{
    // Each case loads its values into the one column the trace reads and gives the bounds and
    // multiplier expected; the bounds times the multiplier cover the values, as in tenths, where
    // 80 to 520 at 0.001 spans 0.08 to 0.52 around 0.1 to 0.5, and both MACD cases expect bounds
    // symmetric about zero.
    const struct
    {
        const char *what;
        qTraceType type;
        int field;
        std::vector<double> values;
        float min, max, multiplier;
    } cases[] = {
        {"volume", TrBar, spVOLUME, {0, 5000, 123456}, 0, 200000, 1},
        {"above 100", TrLine, spCLOSE, {23, 150, 80}, 20, 180, 1},
        {"one value", TrLine, spCLOSE, {42.5, 42.5}, 42, 43, 1},
        {"tenths", TrLine, spCLOSE, {0.1, 0.5}, 80, 520, 0.001f},
        {"MACD about zero",
         TrMacd,
         spCDSHORT,
         {PackValuePair(-2, -1), PackValuePair(5, 4)},
         -52,
         52,
         0.1f},
        {"histogram about zero",
         TrMacdHistogram,
         spCDSHORT,
         {PackValuePair(2, 4), PackValuePair(5, 0.5)},
         -48,
         48,
         0.1f},
    };
    for (const auto &c : cases) {
        // A fresh graph per case, so no trace or scale from an earlier case carries over; the
        // shared data set is reloaded each time.
        TqGraph fresh{GraphEnvironment{registry, notifier, {}, host}};
        qTrace &trace = *fresh.Traces().NewTrace();
        trace.SetTraceType(c.type);
        trace.FieldIndex = c.field;
        loadInto(data, rowsOf(c.field, c.values));
        fresh.SetDataSource(&data);
        // Scaling reads the table through to its end, as the Eof check below expects.
        fresh.InitialiseTraces(true);
        // Above 100, values 23 to 150 round out to 20 and 180; volume 0 to 123456 rounds up to
        // 200000.
        EXPECT_EQ(trace.Min, c.min) << c.what;
        EXPECT_EQ(trace.Max, c.max) << c.what;
        EXPECT_EQ(trace.Multiplier, c.multiplier) << c.what;
        EXPECT_TRUE(data.Eof()) << c.what;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(ScalingTest, PriceBarsRangeFromTheFirstVisibleRecordToTheEndOfTheTable)
{
    // Prices 50, with the table's lowest low far left of the window and its highest high far right.
    test::PriceRows rows;
    // Only record 0 has the low of 1 and only record 94 the high of 500; every other price is 50.
    for (int i = 0; i < 100; ++i)
        rows.day(45000 + i, 50, i == 0 ? 1 : 50, i == 94 ? 500 : 50, 50, 10);
    load(rows);
    qTrace &price = *graph.Traces().ShowPriceAsBars();
    data.MoveBy(59);
    graph.XStep = 1;
    ASSERT_TRUE(graph.SetFirstVisibleDate(20)); // records 44 to 60 fill the window
    // With false, the low of 1 at record 0 lies before the window and is ignored, while the high
    // of 500 at record 94 lies after it and still lifts Max to 530.
    graph.InitialiseTraces(false);
    EXPECT_EQ(price.Min, 50);
    EXPECT_EQ(price.Max, 530);
    EXPECT_FALSE(graph.RescalePending());

    // With true, Min drops to 0, which only record 0's low of 1 can bring about, and the rescale
    // is left pending.
    graph.InitialiseTraces(true);
    EXPECT_EQ(price.Min, 0);
    EXPECT_TRUE(graph.RescalePending());
}

TEST_F(ScalingTest, GivenScalesMastersAndDrawnLines)
{
    // Closes of 23 and 150, so the plain line rounds to 20..180 as in the first test.
    load(rowsOf(spCLOSE, {23, 150}));
    qTrace &line = addTrace(TrLine, spCLOSE);
    qTrace &given = addTrace(TrLine, spRSISHORT);
    // A trace with UseGivenMaxMin keeps the bounds and multiplier set here through the rescale.
    given.UseGivenMaxMin = true;
    given.Min = 0;
    given.Max = 100;
    given.Multiplier = 0.5f;
    qTrace &follower = addTrace(TrMvgAvg, spMA1SHORT);
    // Follows trace 0, the plain line added first, and is expected to take that trace's scale
    // instead of ranging its own column.
    follower.MasterTrace = 0;
    // The Stop Loss, though unset, is expected to share the plain line's scale just as the
    // follower does.
    qTrace &stop = *graph.Traces().SetStopLoss(0, 0);
    qTrace &dateLine = *graph.Traces().SetDateLine(0);
    // Set to 7 so the test can see the rescale overwrite it: a Date Line is ranged over dates,
    // from 0 to the table's last date.
    dateLine.Min = 7;

    graph.InitialiseTraces(true);
    EXPECT_EQ(line.Max, 180);
    EXPECT_EQ(given.Min, 0);
    EXPECT_EQ(given.Max, 100);
    EXPECT_EQ(given.Multiplier, 0.5f);
    for (const qTrace *shared : {&follower, &stop}) {
        EXPECT_EQ(shared->Min, line.Min);
        EXPECT_EQ(shared->Max, line.Max);
        EXPECT_EQ(shared->Multiplier, line.Multiplier);
    }
    EXPECT_EQ(dateLine.Min, 0);
    EXPECT_EQ(dateLine.Max, static_cast<float>(kMonday + 1)); // the table's last date
}

TEST_F(ScalingTest, WeeklyVolumeBarsRangeOverTheWeeksSumsBeyondThirtyTwoBits)
{
    test::PriceRows rows;
    for (const DayNumber day : test::weekdays(kMonday, 2))
        rows.day(day, 1, 1, 1, 1, 1.5e9);
    load(rows);
    qTrace &volume = *graph.Traces().AddVolumeBars();
    graph.InitialiseTraces(true);
    EXPECT_EQ(volume.Max, 2e9f);
    // Ten weekdays at 1.5e9 each: by day, Max rounds up to 2e9; weekly, a week's five days sum to
    // 7.5e9, which no 32-bit integer holds, and round up to 8e9.
    graph.SetTimeBase(1);
    graph.InitialiseTraces(true);
    EXPECT_EQ(volume.Max, 8e9f);
    EXPECT_EQ(volume.Min, 0);
}

TEST_F(ScalingTest, ValuesThatAreNoNumberAsAFloatAreNotRanged)
{
    const double inf = std::numeric_limits<double>::infinity();
    qTrace &trace = addTrace(TrLine, spVOLUME);
    // 1e300 is finite as a double but beyond the range of a float, and the infinities are no
    // number either, so only 150 and 200 are ranged, giving 150..230.
    load(rowsOf(spVOLUME, {150, 1e300, -inf, 200, inf}));
    graph.InitialiseTraces(true);
    EXPECT_EQ(trace.Min, 150);
    EXPECT_EQ(trace.Max, 230);
}

TEST_F(ScalingTest, AFailureNamesTheStepReachedAndLeavesTheRescaleRequest)
{
    load(rowsOf(spCLOSE, {1, 2}));
    std::int32_t position = 0;
    // Position 0 sets a window, and per the comment asks for no rescale, so RescalePending starts
    // false.
    graph.ScrollBarScroll(position); // a window: no rescale request
    // Column 40 lies outside the table's columns; the message names the field index and the step
    // counter InitialiseTraces had reached.
    addTrace(TrLine, 40);
    graph.InitialiseTraces(true);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "InitialiseTraces: Exception type DatabaseError returned error message: Field "
                  "index out of range: 40 for iInitialiseTracesPos of 11"}));
    // The failure leaves the request as it was, false here, rather than setting it.
    EXPECT_FALSE(graph.RescalePending());
}

TEST_F(ScalingTest, OverlaysAreAlignedOnTheFirstDateOrReported)
{
    load(rowsOf(spCLOSE, {1, 2, 3}));
    GraphDataSet empty, aligned, late;
    // The empty overlay raises no message of its own, since exactly one is expected below.
    loadInto(empty, {});
    loadInto(aligned, rowsOf(spCLOSE, {7, 8, 9}));
    test::PriceRows lateRows; // from the second day on
    lateRows.day(kMonday + 1, 4, 4, 4, 4, 4).day(kMonday + 2, 5, 5, 5, 5, 5);
    loadInto(late, lateRows);
    // Added in the order empty, aligned, late; AddOverlayTrace below then names the aligned table
    // 2 and the late one 3.
    for (GraphDataSet *overlay : {&empty, &aligned, &late})
        graph.AddDataSource(*overlay);
    qTrace &alignedTrace = *graph.Traces().AddOverlayTrace(2, spCLOSE, "Aligned");
    qTrace &lateTrace = *graph.Traces().AddOverlayTrace(3, spCLOSE, "Late");
    graph.InitialiseTraces(true);
    // Only the late table, which starts at kMonday + 1, cannot locate the main table's first date,
    // and scaling still goes on.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Additional Graph First Position Set Error 4: Unable to locate STKDATE the first "
                  "record of 01/01/2024. The program can continue although the scaling for the "
                  "overlayed graph may be incorrect."}));
    EXPECT_EQ(alignedTrace.Min, 68); // 7 to 9 in tenths
    EXPECT_EQ(alignedTrace.Max, 92);
    EXPECT_EQ(lateTrace.Min, 38); // its records 4, 4, 5 beside the main records
    EXPECT_EQ(lateTrace.Max, 50);
}

TEST_F(ScalingTest, LabelsOfPriceOnTheRightAndVolumeOnTheLeft)
{
    test::PriceRows rows;
    rows.day(kMonday, 30, 23, 100, 40, 0).day(kMonday + 1, 60, 50, 150, 70, 123456);
    load(rows);
    graph.Traces().ShowPriceAsBars();
    // Price labels stay on the right; TrLeftYLabels moves the volume's to the left.
    graph.Traces().AddVolumeBars()->SetYAxisLabels(TrLeftYLabels);
    // Prices 23 to 150 give labels 20 to 180 in steps of 40; volume up to 123456 is labelled 0 to
    // 20000 with an "x10" label beside it.
    const std::vector<std::string> ops = paint(400, 300);
    // Price area 11..356 x 17..205 (rows of 47), volume area 11..356 x 206..266 (rows of 15); the
    // labels centred on the grid lines, 6 characters of 6 pixels at most.
    for (const char *text : {"text 367 199 \"20\"",
                             "text 367 152 \"60\"",
                             "text 361 105 \"100\"",
                             "text 361 58 \"140\"",
                             "text 361 11 \"180\"",
                             "text 3 260 \"0\"",
                             "text 0 245 \"5000\"",
                             "text 0 230 \"10000\"",
                             "text 0 215 \"15000\"",
                             "text 0 200 \"20000\"",
                             "text 0 186 \"x10\""})
        EXPECT_EQ(std::count(ops.begin(), ops.end(), text), 1) << text;
    EXPECT_TRUE(painted.empty());
}

TEST_F(ScalingTest, DateLabelsStandUnderTheGridLinesTheWalkReached)
{
    load(test::consecutiveDays(45000, 200));
    graph.Traces().ShowPriceAsBars();
    graph.Traces().AddVolumeBars();
    const std::vector<std::string> ops = paint(400, 300);
    // Bars of 3 pixels from record 88 on (112 bars, 4 left free); grid lines every 69 pixels from 11.
    const std::array<std::string, 6> expected{"10/06/2023",
                                              "02/07/2023",
                                              "25/07/2023",
                                              "17/08/2023",
                                              "09/09/2023",
                                              "0"};
    // Six label slots: the five dates reached fill the first five and the last holds "0".
    EXPECT_EQ(graph.XAxisLabels(), expected);
    EXPECT_EQ(test::countStarting(ops, "text "), 5 + 5); // five dates, five price labels
    // The first two date labels must be written one right after the other, on the same row at y
    // 274.
    EXPECT_TRUE(test::holdsRun(ops, {"text 1 274 \"10/06/2023\"", "text 50 274 \"02/07/2023\""}));
}

} // namespace
} // namespace qb
