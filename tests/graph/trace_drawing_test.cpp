// How each kind of trace draws its records in a paint: candles and open-low-high-close bars and their
// spacing, weekly bars, RSI colours by state, averages with bands, MACD with its histogram,
// directional movement and the stop levels' step line.
#include <gtest/gtest.h>

#include "analysis/packed_value.h"
#include "graph/graph.h"
#include "graph/graph_support.h"

namespace qb {
namespace {

using test::kMonday;
using test::Segment;

// x1 of each segment.
std::vector<int> starts(const std::vector<Segment> &segments)
{
    std::vector<int> xs;
    for (const Segment &s : segments)
        xs.push_back(s.x1);
    return xs;
}

class TraceDrawingTest : public test::GraphFixture
{
protected:
    qTrace &price() { return *graph.Traces().Item(0); }
    // Daily rows of the same low and high with the opens and closes given, volume 100.
    void loadPrices(const std::vector<std::pair<double, double>> &openClose)
    {
        test::PriceRows rows;
        for (std::size_t i = 0; i < openClose.size(); ++i)
            rows.day(kMonday + static_cast<double>(i),
                     openClose[i].first,
                     9,
                     13,
                     openClose[i].second,
                     100);
        load(rows);
    }
    // Prices 10 and volume 100 each day, and the column's values.
    void loadColumn(int field, const std::vector<float> &values)
    {
        test::PriceRows rows;
        for (std::size_t i = 0; i < values.size(); ++i)
            rows.day(kMonday + static_cast<double>(i), 10, 9, 13, 10, 100).with(field, values[i]);
        load(rows);
    }
    qTrace &colour(qTrace &trace)
    {
        trace.TraceColor = 0x010101;
        trace.TraceColor1 = 0x020202;
        trace.TraceColor2 = 0x030303;
        return trace;
    }
};

TEST_F(TraceDrawingTest, CandlesFourPixelsApartAtWidthOne)
{
    loadPrices({{10, 12}, {12, 10}, {11, 11}});
    qTrace &candles = colour(*graph.Traces().ShowPriceAsCandles());
    std::vector<std::string> ops = paint(400, 300);
    const auto y = [&](float v) { return std::to_string(candles.ValueToPixel(v)); };
    // Rising: filled in the first colour; the body 3 pixels wide from x 12, the wick at 13.
    EXPECT_TRUE(test::holdsRun(ops,
                               {"pen 00010101 1",
                                "moveto 13 " + y(9),
                                "lineto 13 " + y(13),
                                "brush 00010101",
                                "rect 12 " + y(10) + " 15 " + y(12),
                                "brush clBtnFace"}));
    // Falling: filled in the second colour, 4 pixels on.
    EXPECT_TRUE(test::holdsRun(ops,
                               {"pen 00020202 1",
                                "moveto 17 " + y(9),
                                "lineto 17 " + y(13),
                                "brush 00020202",
                                "rect 16 " + y(12) + " 19 " + y(10),
                                "brush clBtnFace"}));
    // Unchanged: a black line across the body.
    EXPECT_TRUE(test::holdsRun(ops, {"pen 00000000 1", "moveto 20 " + y(11), "lineto 23 " + y(11)}));

    // Black candles: rising ones hollow on the background, unchanged ones white.
    candles.TraceColor = clBlack;
    ops = paint(400, 300);
    EXPECT_TRUE(test::holdsRun(ops, {"lineto 13 " + y(13), "rect 12 " + y(10) + " 15 " + y(12)}));
    EXPECT_TRUE(test::holdsRun(ops, {"pen 00FFFFFF 1", "moveto 20 " + y(11), "lineto 23 " + y(11)}));
}

TEST_F(TraceDrawingTest, OpenLowHighCloseBarsSixPixelsApartAtWidthTwo)
{
    loadPrices({{10, 12}, {12, 10}});
    colour(*graph.Traces().ShowPriceAsBars());
    graph.OneXWidth = 2;
    const std::vector<std::string> ops = paint(400, 300);
    const auto y = [&](float v) { return price().ValueToPixel(v); };
    // The open tick, the bar two pixels wide, the close tick: the first at the area's left in the
    // first colour, the next a slot of 6 on, falling in the second colour.
    EXPECT_EQ(test::segmentsIn(ops, 0x010101),
              (std::vector<Segment>{{11, y(10), 13, y(10)},
                                    {13, y(9), 13, y(13) - 1},
                                    {14, y(9), 14, y(13) - 1},
                                    {15, y(12), 17, y(12)}}));
    EXPECT_EQ(test::segmentsIn(ops, 0x020202),
              (std::vector<Segment>{{17, y(12), 19, y(12)},
                                    {19, y(9), 19, y(13) - 1},
                                    {20, y(9), 20, y(13) - 1},
                                    {21, y(10), 23, y(10)}}));
}

TEST_F(TraceDrawingTest, WeeklyBarsShowTheirWeek)
{
    test::PriceRows rows;
    const std::vector<DayNumber> days = test::weekdays(kMonday, 2);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double n = static_cast<double>(i + 1);
        rows.day(days[i], 10 + n, 5 + n, 20 + n, 11 + n, 100 * n);
    }
    load(rows);
    colour(*graph.Traces().ShowPriceAsBars());
    qTrace &volume = *graph.Traces().AddVolumeBars();
    volume.TraceColor = 0x040404;
    graph.SetTimeBase(1);
    const std::vector<std::string> ops = paint(400, 300);
    const auto y = [&](float v) { return price().ValueToPixel(v); };
    // The second week: opens at 16, its low 11, its high 30, closes at 21.
    const std::vector<Segment> bars = test::segmentsIn(ops, 0x010101);
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(std::vector<Segment>(bars.begin() + 3, bars.end()),
              (std::vector<Segment>{{14, y(16), 15, y(16)},
                                    {15, y(11), 15, y(30) - 1},
                                    {16, y(21), 17, y(21)}}));
    // The volume bars of the weeks' sums, 1500 and 4000.
    const Rect &area = volume.GetArea();
    EXPECT_EQ(test::segmentsIn(ops, 0x040404),
              (std::vector<Segment>{{12, area.bottom, 12, volume.ValueToPixel(1500) - 1},
                                    {15, area.bottom, 15, volume.ValueToPixel(4000) - 1}}));
}

TEST_F(TraceDrawingTest, RsiSegmentsTakeTheColourOfTheStateTheyEndOn)
{
    loadColumn(spRSISHORT,
               {PackRsiValue(40, 18),
                PackRsiValue(30, 21),
                PackRsiValue(70, 24),
                PackRsiValue(50, 20)});
    graph.Traces().ShowPriceAsBars();
    graph.Traces().AddVolumeBars();
    colour(*graph.Traces().AddIndicator(Indicator::RsiShort));
    const std::vector<std::string> ops = paint(400, 300);
    // Lines start in the middle of the first slot of 3 pixels.
    EXPECT_EQ(starts(test::segmentsIn(ops, 0x010101)), (std::vector<int>{12})); // to a buy
    EXPECT_EQ(starts(test::segmentsIn(ops, 0x020202)), (std::vector<int>{15})); // to a sell
    EXPECT_EQ(starts(test::segmentsIn(ops, 0x030303)), (std::vector<int>{18})); // to any other
}

TEST_F(TraceDrawingTest, AnAverageWithBandsSkipsARecordWithoutAverageBandsAloneDoNot)
{
    // The third record's average is 0 with a band of 1.
    loadColumn(spMA1SHORT,
               {PackValuePair(10, 1),
                PackValuePair(10.5, 1),
                PackValuePair(0, 1),
                PackValuePair(11, 1)});
    graph.Traces().ShowPriceAsBars();
    qTrace &average = colour(*graph.Traces().AddIndicator(Indicator::Ma1Short));
    graph.Traces().ToggleBands(Indicator::Ma1Short);
    ASSERT_EQ(average.TraceType(), TrMvgAvgAndBoll);
    std::vector<std::string> ops = paint(400, 300);
    // From the area's left to the middles of the slots; the third record keeps the point before.
    for (const TColor line : {0x010101, 0x020202, 0x030303})
        EXPECT_EQ(starts(test::segmentsIn(ops, line)), (std::vector<int>{11, 15})) << line;

    average.SetTraceType(TrBoll);
    ops = paint(400, 300);
    EXPECT_TRUE(test::segmentsIn(ops, 0x010101).empty());
    for (const TColor band : {0x020202, 0x030303})
        EXPECT_EQ(starts(test::segmentsIn(ops, band)), (std::vector<int>{11, 15, 18})) << band;
}

TEST_F(TraceDrawingTest, MacdLinesAndHistogramAboutTheZeroLine)
{
    const std::vector<float> values{PackValuePair(-1, -2),
                                    PackValuePair(1, 0.5),
                                    PackValuePair(-0.5, 1),
                                    PackValuePair(-2, -1)};
    loadColumn(spCDSHORT, values);
    graph.Traces().ShowPriceAsBars();
    graph.Traces().AddVolumeBars();
    qTrace &macd = colour(*graph.Traces().AddIndicator(Indicator::MacdShort));
    qTrace &histogram = *graph.Traces().Item(3);
    histogram.TraceColor = 0x040404;
    const std::vector<std::string> ops = paint(400, 300);
    // Negative values are drawn too.
    EXPECT_EQ(test::segmentsIn(ops, 0x010101).size(), 3u);
    EXPECT_EQ(test::segmentsIn(ops, 0x020202).size(), 3u);
    EXPECT_EQ(macd.Min, -macd.Max);
    const Rect &area = histogram.GetArea();
    const int zero = area.bottom - (area.bottom - area.top) / 2;
    // A column of MACD less signal from the zero line in the middle of each slot after the first.
    const auto y = [&](std::size_t record) {
        float line = 0, signal = 0;
        UnpackValuePair(values[record], line, signal);
        return histogram.ValueToPixel(line - signal);
    };
    EXPECT_EQ(test::segmentsIn(ops, 0x040404),
              (std::vector<Segment>{{15, zero, 15, y(1)},
                                    {18, zero, 18, y(2)},
                                    {21, zero, 21, y(3)}}));
    EXPECT_LT(y(1), zero);
    EXPECT_GT(y(3), zero);
}

TEST_F(TraceDrawingTest, DirectionalMovementBeginsAfterTheFirstPositiveAdx)
{
    loadColumn(spDMSHORT,
               {PackDirectionalMovement(20, 25, 10),
                PackDirectionalMovement(0, 20, 10),
                PackDirectionalMovement(25, 30, 20),
                PackDirectionalMovement(26, 31, 19),
                PackDirectionalMovement(27, 32, 18)});
    graph.Traces().ShowPriceAsBars();
    graph.Traces().AddVolumeBars();
    colour(*graph.Traces().AddIndicator(Indicator::DmShort));
    const std::vector<std::string> ops = paint(400, 300);
    // ADX, +DI and -DI from the third record's point on.
    for (const TColor line : {0x010101, 0x020202, 0x030303})
        EXPECT_EQ(starts(test::segmentsIn(ops, line)), (std::vector<int>{18, 21})) << line;
}

TEST_F(TraceDrawingTest, StopLevelsStepAcrossTheFollowingSlot)
{
    loadColumn(spPSSHORT, {8, 9, 10, 11, 12});
    graph.Traces().ShowPriceAsBars();
    colour(*graph.Traces().AddIndicator(Indicator::PsShort));
    const std::vector<std::string> ops = paint(400, 300);
    const auto y = [&](float v) { return price().ValueToPixel(v); };
    EXPECT_EQ(test::segmentsIn(ops, 0x010101),
              (std::vector<Segment>{{14, y(8), 17, y(8)},
                                    {17, y(9), 20, y(9)},
                                    {20, y(10), 23, y(10)},
                                    {23, y(11), 26, y(11)},
                                    {26, y(12), 29, y(12)}})); // the last one after the walk
}

} // namespace
} // namespace qb
