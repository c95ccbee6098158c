// Painting a graph onto a recording canvas: the paint lock, the background and border, the scroll bar,
// the Date Line with the lights it hands over, the Stop Loss and Start Gain lines, date-to-date lines
// cut at the window's edges, gaps in averages, overlays, traces that name nothing, messages kept for
// after the paint, and the pie chart.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/packed_value.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "platform/database.h"
#include "platform/query.h"

namespace qb {
namespace {

using test::kMonday;
using test::Segment;

// After showStock the traces sit at fixed positions: 0 the price bars, 1 the volume bars, 2 Stop
// Loss, 3 Start Gain and 4 the Date Line, which is how trace() reaches them below.
class PaintTest : public test::GraphFixture
{
protected:
    // The stock view's list: price bars, volume bars, Stop Loss and Start Gain unset, the Date Line.
    void showStock(float dateLine = 0)
    {
        qGraphTraces &traces = graph.Traces();
        traces.ShowPriceAsBars();
        traces.AddVolumeBars();
        // A date and a price of zero leave the line unset, so only its handle is painted, at the
        // price area's edge.
        traces.SetStopLoss(0, 0);
        traces.SetStartGain(0, 0);
        traces.SetDateLine(dateLine);
    }
    qTrace &trace(int position) { return *graph.Traces().Item(position); }
};

TEST_F(PaintTest, LockedPaintKeepsThePicture)
{
    load(test::weekdays(kMonday, 4));
    showStock();
    // While BeginUpdate holds the lock Paint draws nothing; EndUpdate releases it, and the next
    // paint draws again.
    graph.BeginUpdate();
    EXPECT_TRUE(paint().empty());
    graph.EndUpdate();
    EXPECT_FALSE(paint().empty());
}

TEST_F(PaintTest, BackgroundInsideTheBorderAndTheScrollBar)
{
    load(test::weekdays(kMonday, 4));
    showStock();
    // The price graph's background covers the border's pixels as well.
    std::vector<std::string> ops = paint(400, 300);
    // The first three operations fill the whole 400 by 300 window with the face colour and then
    // set the border pen.
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
              (std::vector<std::string>{"brush clBtnFace", "fill 0 0 400 300", "pen 00FFFFFF 1"}));
    EXPECT_TRUE(graph.ShowScrollBar());
    // With more than one record the scroll bar shows and the plot starts 16 pixels lower, at y 17
    // under the one-pixel border.
    EXPECT_EQ(graph.TopMargin(), 16);
    EXPECT_EQ(trace(0).GetArea(), (Rect{11, 17, 356, 205}));
    EXPECT_TRUE(host.bar.visible);
    EXPECT_EQ(host.bar.width, 345); // the volume area's width

    graph.SetBorderStyle(bsNone);
    ops = paint(400, 300);
    // Without a border the fill grows one pixel on every side and the plot's left edge moves from
    // 11 to 10.
    EXPECT_EQ(ops[1], "fill -1 -1 401 301");
    EXPECT_EQ(trace(0).GetArea().left, 10);

    // The empty panel leaves the single border in the window-frame colour.
    graph.SetBorderStyle(bsSingle);
    // A text graph paints no plot, only the frame colour over the window and the face colour one
    // pixel inside it.
    graph.SetKind(gkText);
    RecordingCanvas canvas(400, 300);
    EXPECT_TRUE(graph.Paint(canvas).empty());
    EXPECT_EQ(canvas.operations(),
              (std::vector<std::string>{"brush clWindowFrame",
                                        "fill 0 0 400 300",
                                        "brush clBtnFace",
                                        "fill 1 1 399 299"}));
}

TEST_F(PaintTest, OneRecordHasNoScrollBarAndNoTopMargin)
{
    // A single record gets neither scroll bar nor top margin, so the plot starts at y 1, just
    // under the border.
    load(std::vector<DayNumber>{kMonday});
    showStock();
    const std::vector<std::string> ops = paint(400, 300);
    EXPECT_FALSE(graph.ShowScrollBar());
    EXPECT_EQ(graph.TopMargin(), 0);
    EXPECT_FALSE(host.bar.visible);
    EXPECT_EQ(trace(0).GetArea().top, 1);
    // Only the first of the six axis labels holds a date; the others read 0.
    const std::array<std::string, 6> labels{"01/01/2024", "0", "0", "0", "0", "0"};
    EXPECT_EQ(graph.XAxisLabels(), labels);
    EXPECT_EQ(test::segmentsIn(ops, trace(0).TraceColor).size(), 3u); // one bar: open, bar, close
    // painted holds the messages kept from the last paint; empty means no step failed.
    EXPECT_TRUE(painted.empty());
}

TEST_F(PaintTest, DateLineDrawsAndHandsOverTheLightsOfItsDay)
{
    const std::vector<DayNumber> days = test::weekdays(kMonday, 4);
    const struct
    {
        const char *where;
        std::size_t day;
        std::string lights;
        std::vector<std::string> drawn;
        std::int32_t handle; // Lasty1
    } cases[] = {
        // Bars of 3 pixels from x 11; the Date Line's area is the whole plot, 11..356 x 17..265.
        {"earlier visible record",
         9,
         "HHHHHBHHBHHHHHBHHBHHHH", // stops of 0 under a positive close buy
         {"pen 00FF0000 1",
          "moveto 39 265",
          "lineto 39 17",
          "brush 00FF0000",
          "polygon 39 266 34 271 44 271",
          "brush clBtnFace"},
         37},
        {"last record", 19, "stored", {"polygon 356 266 351 271 361 271"}, 357},
        {"first visible record", 0, "none", {"polygon 356 266 351 271 361 271"}, 357},
    };
    load(days);
    showStock();
    for (const auto &c : cases) {
        // Reset before each case so that lights.shown shows only what this paint handed over.
        lights.shown = "none";
        // The Date Line stands on the date in its FloatValue; index 9 lies at x 11 + 3 × 9 + 1 =
        // 39, the middle of its slot, and its triangle spreads 5 pixels to each side below the
        // plot.
        trace(4).FloatValue = static_cast<float>(days[c.day]);
        const std::vector<std::string> ops = paint(400, 300);
        EXPECT_EQ(lights.shown, c.lights) << c.where;
        EXPECT_TRUE(test::holdsRun(ops, c.drawn)) << c.where;
        // Only the earlier record draws the vertical line; the other cases draw just the handle at
        // the right edge 356.
        EXPECT_EQ(test::countStarting(ops, "lineto 39 17"), c.day == 9 ? 1 : 0) << c.where;
        EXPECT_EQ(trace(4).Lasty1, c.handle) << c.where;
        EXPECT_EQ(trace(4).Lastx, 1) << c.where;
    }
    EXPECT_TRUE(painted.empty());
}

TEST_F(PaintTest, StopLossAndStartGainShowTheirHandlesUntilSet)
{
    const std::vector<DayNumber> days = test::weekdays(kMonday, 4);
    load(days); // prices 1 to 20: the price area 11..356 x 17..205 spans 0.8 to 20
    showStock();
    std::vector<std::string> ops = paint(400, 300);
    // Unset, Stop Loss shows its handle at the price area's bottom, 205, and Start Gain at its
    // top, 17, both from x 355.
    EXPECT_TRUE(test::holdsRun(ops, {"brush 000000FF", "polygon 355 205 360 210 360 200"}));
    EXPECT_TRUE(test::holdsRun(ops, {"brush 00008000", "polygon 355 22 360 27 360 17"}));
    EXPECT_EQ(trace(2).Lasty1, 201);
    EXPECT_EQ(trace(3).Lasty1, 17);

    // From the fifth record on at 12.50: the line from its slot, the handle and the price.
    graph.Traces().SetStopLoss(days[4], 12.5f);
    // The line starts at x 23, the left of the fifth record's slot, 11 + 3 × 4, and runs to the
    // plot's right edge 356.
    ops = paint(400, 300);
    EXPECT_TRUE(test::holdsRun(ops,
                               {"pen 000000FF 1",
                                "moveto 23 89",
                                "lineto 356 89",
                                "brush 000000FF",
                                "polygon 355 89 360 94 360 84",
                                "brush clBtnFace",
                                "brush 000000FF",
                                "text 361 83 \"12.50\"",
                                "brush clBtnFace"}));
    EXPECT_EQ(trace(2).Lasty1, 87);
}

TEST_F(PaintTest, DateToDateLinesAreCutAtTheWindowsEdges)
{
    const std::vector<DayNumber> days = test::consecutiveDays(45000, 200);
    load(days);
    showStock();
    // Each line gets its own colour so that segmentsIn can pick its segments out of the
    // operations.
    const auto addLine =
        [&](std::size_t from, std::size_t to, float start, float end, TColor colour) {
            return graph.Traces()
                .AddNumberedLine(0, "FreeStyle", days[from], start, days[to], end, colour, 1);
        };
    addLine(30, 100, 10, 17, 0x010101);  // starts left of the window
    addLine(150, 190, 10, 18, 0x020202); // ends right of it
    addLine(20, 195, 10, 20, 0x030303);  // both outside
    std::int32_t position = 50;
    graph.ScrollBarScroll(position); // the window from record 51: bars of 3 pixels up to record 166
    const std::vector<std::string> ops = paint(400, 300);
    ASSERT_EQ(graph.CurrentDate(), days[165]);
    const qTrace &price = trace(0);
    // A record's x is 11 + 3 × (index − 50): index 100 lands at 161 and index 150 at 311, the ends
    // drawn inside the window.
    const auto y = [&](double value) { return price.ValueToPixel(static_cast<float>(value)); };
    // Left: 20 of the line's 71 records lie before the window: 10 + 7 x 20 / 71 at the edge.
    EXPECT_EQ(test::segmentsIn(ops, 0x010101),
              (std::vector<Segment>{{11, y(10 + 7.0 * 20 / 71), 161, y(17)}}));
    // Right: 16 of its 41 records are drawn: 10 + 8 x 16 / 41 at the edge.
    EXPECT_EQ(test::segmentsIn(ops, 0x020202),
              (std::vector<Segment>{{311, y(10), 356, y(10 + 8.0 * 16 / 41)}}));
    // A line that starts before the window and ends after it draws no segment at all.
    EXPECT_TRUE(test::segmentsIn(ops, 0x030303).empty());
}

TEST_F(PaintTest, AnAverageWithoutValueLeavesItsLineUnbroken)
{
    test::PriceRows rows;
    for (int i = 0; i < 8; ++i)
        rows.day(kMonday + i, 10, 5, 15, 10, 100)
            .with(spMA1SHORT, i == 4 ? -1.0 : PackValuePair(5 + i, 0));
    load(rows);
    showStock();
    qTrace &average = *graph.Traces().AddIndicator(Indicator::Ma1Short);
    average.TraceColor = 0x010101;
    const std::vector<std::string> ops = paint(400, 300);
    // From the area's left edge to the middle of each slot of 3 pixels; the fifth record is skipped.
    std::vector<std::pair<int, int>> xs;
    for (const Segment &s : test::segmentsIn(ops, 0x010101))
        xs.emplace_back(s.x1, s.x2);
    // The gap shows in the segment from 21 straight to 27, the middles of the fourth and sixth
    // slots, skipping 24.
    EXPECT_EQ(xs,
              (std::vector<std::pair<int, int>>{
                  {11, 15}, {15, 18}, {18, 21}, {21, 27}, {27, 30}, {30, 33}}));
}

TEST_F(PaintTest, AnOverlayThatLacksTheFirstDateStartsOnItsNextRecords)
{
    const std::vector<DayNumber> days = test::weekdays(kMonday, 2);
    load(days);
    showStock();
    GraphDataSet other;
    // The overlay holds every day but the first, each at the price 3.
    loadInto(other, [&] {
        test::PriceRows rows;
        for (std::size_t i = 1; i < days.size(); ++i)
            rows.day(days[i], 3, 3, 3, 3, 3);
        return rows;
    }());
    // The number AddDataSource returns is the link the overlay trace uses to reach the other data
    // set.
    graph.Traces().AddOverlayTrace(graph.AddDataSource(other), spCLOSE, "Other");
    const std::vector<std::string> ops = paint(400, 300);
    const std::vector<Segment> segments = test::segmentsIn(ops, clOlive);
    ASSERT_EQ(segments.size(), 7u);     // records 3 to 10
    EXPECT_EQ(segments.front().x1, 18); // the middle of the third slot
    EXPECT_EQ(segments.front().x2, 21);
    EXPECT_TRUE(painted.empty());
}

TEST_F(PaintTest, TracesNamingNothingAreLeftOutAndReportedOnce)
{
    const struct
    {
        const char *what;
        int overlays;
        std::int32_t link, master;
        std::vector<std::string> messages;
    } cases[] = {
        {"an earlier overlay link", 2, 1, -1, {}},
        {"no overlay list",
         0,
         1,
         -1,
         {"Serious Error : TqGraph::PaintAsXY 73: FAdditonalDataLink == NULL, for Trace 2, Trace "
          "Type = 0"}},
        {"a link beyond the list",
         2,
         3,
         -1,
         {"Serious Error : TqGraph::PaintAsXY 73: FAdditonalDataLink->Count > "
          "thisTrace->DataSource, for Trace 2, Trace Type = 0"}},
        {"a master position beyond the list", 0, 0, 9, {"PaintAsXY: List index out of bounds (9)"}},
    };
    const std::vector<DayNumber> days = test::weekdays(kMonday, 2);
    load(days);
    GraphDataSet other;
    loadInto(other, [&] {
        test::PriceRows rows;
        for (const DayNumber day : days)
            rows.day(day, 3, 3, 3, 3, 3);
        return rows;
    }());
    for (const auto &c : cases) {
        // A fresh graph for each case, so the overlays and the extra trace of one case never reach
        // the next.
        TqGraph fresh{GraphEnvironment{registry, notifier, {}, host}};
        fresh.SetDataSource(&data);
        for (int i = 0; i < c.overlays; ++i)
            fresh.AddDataSource(other);
        fresh.Traces().ShowPriceAsBars();
        fresh.Traces().AddVolumeBars();
        qTrace &line = *fresh.Traces().NewTrace();
        line.FieldIndex = spCLOSE;
        // Link 1 with two overlays draws; with no overlays, or link 3 with only two, the trace is
        // left out and one message says why.
        line.DataSource = c.link;
        // -1 in the table means no master position is set, and the trace keeps MasterGrid 0.
        line.MasterGrid = c.master == -1 ? 0 : c.master;
        line.TraceColor = 0x010101;
        fresh.SetKind(gkXY);
        fresh.SetSize(400, 300);
        RecordingCanvas canvas(400, 300);
        std::vector<std::string> texts;
        for (const GraphMessage &m : fresh.Paint(canvas))
            texts.push_back(m.caption + ": " + m.text);
        EXPECT_EQ(texts, c.messages) << c.what;
        // A trace that is reported draws no segment in its colour, and one that draws is not
        // reported.
        EXPECT_EQ(test::segmentsIn(canvas.operations(), 0x010101).empty(), !c.messages.empty())
            << c.what;
    }
    // Paint returns its messages instead of showing them, so the fixture's shown messages stay
    // empty.
    EXPECT_TRUE(messages().empty()); // nothing was shown while painting
}

TEST_F(PaintTest, FailuresAreKeptForAfterThePaintWithTheStepReached)
{
    load(test::weekdays(kMonday, 2));
    showStock();
    // Field 40 lies beyond the price table's fields, so the volume trace fails both when the
    // traces are set up and when the graph is painted.
    graph.Traces().Item(1)->FieldIndex = 40;
    paint(400, 300);
    std::vector<std::string> texts;
    for (const GraphMessage &m : painted)
        texts.push_back(m.caption + ": " + m.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "InitialiseTraces: Exception type DatabaseError returned error message: Field "
                  "index out of range: 40 for iInitialiseTracesPos of 11",
                  "PaintAsXY: 8 Exception type DatabaseError returned error message: Field index "
                  "out of range: 40"}));
    // Both failures came back from the paint; none was shown during it.
    EXPECT_TRUE(messages().empty());
}

TEST_F(PaintTest, ValuesAndWidthsOfAnySizeNeitherFailNorHang)
{
    const double inf = std::numeric_limits<double>::infinity();
    test::PriceRows rows;
    const std::vector<DayNumber> days = test::weekdays(kMonday, 3);
    for (std::size_t i = 0; i < days.size(); ++i) {
        // n cycles 0, 1, 2 over the records, giving an infinite open, a huge negative low, huge
        // highs, volumes up to 8e9 and infinite indicator values in turn.
        const double n = static_cast<double>(i % 3);
        rows.day(days[i], n == 0 ? inf : 10, n == 1 ? -1e300 : 5, 1e300 * n, 10, 4e9 * n)
            .with(spMA1SHORT, n == 2 ? -inf : PackValuePair(10, 1))
            .with(spCDSHORT, n == 1 ? inf : PackValuePair(-1, 1));
    }
    rows.rows[4][spSTKDATE].reset(); // a record without date
    load(rows);
    showStock(static_cast<float>(days[7]));
    // The widest possible line for the average and a negative second width for the MACD.
    graph.Traces().AddIndicator(Indicator::Ma1Short)->Width
        = std::numeric_limits<std::int32_t>::max();
    graph.Traces().AddIndicator(Indicator::MacdShort)->Width1 = -5;
    graph.Traces().SetStopLoss(days[2], std::numeric_limits<float>::infinity());
    // Both the smallest and the largest zoom are painted by day and by week.
    for (const std::int32_t zoom : {1, std::numeric_limits<std::int32_t>::max()}) {
        for (const std::int32_t timeBase : {0, 1}) {
            graph.OneXWidth = zoom;
            graph.SetTimeBase(timeBase);
            EXPECT_FALSE(paint(400, 300).empty());
            EXPECT_TRUE(painted.empty()) << zoom << " " << timeBase;
        }
    }
    // The Date Line stands on the eighth day, so this paint still handed lights over.
    EXPECT_NE(lights.shown, "none");
}

// Pie graphs read one record per slice, each holding its value and its name, from a query.
class PieTest : public test::GraphFixture
{
protected:
    // A data set of one record per slice: its value and its name.
    void loadSlices(const char *sql)
    {
        // The query builds its rows from literals, so the database needs no table.
        Database db(dir / "pie.db");
        Query query(db, sql);
        data.loadQuery(query);
        graph.SetDataSource(&data);
        graph.SetKind(gkPie);
        graph.SetSize(300, 200);
    }
    std::vector<std::string> paintPie()
    {
        RecordingCanvas canvas(300, 200);
        painted = graph.Paint(canvas);
        return canvas.operations();
    }
};

TEST_F(PieTest, AllZeroValuesShowTheEmptyCircle)
{
    // With every value zero the circle is drawn empty inside the 300 by 200 window and no slice is
    // painted.
    loadSlices("SELECT 0.0 AS WORTH, 'A' AS NAME UNION ALL SELECT 0.0, 'B'");
    const std::vector<std::string> ops = paintPie();
    EXPECT_TRUE(test::holdsRun(ops,
                               {"brush clBtnFace",
                                "pen clBtnFace 1",
                                "fill 0 0 300 200",
                                "pen 00FFFFFF 1",
                                "ellipse 60 10 238 188"}));
    EXPECT_EQ(test::countStarting(ops, "pie"), 0);
    EXPECT_FALSE(graph.ShowScrollBar());
}

TEST_F(PieTest, SlicesInTurnFromTheXAxisCounterClockwise)
{
    // The values 1, 0, 1 and 2 add up to 4, so Alpha and Beta get a quarter each and Gamma the
    // half.
    loadSlices("SELECT 1.0 AS WORTH, 'Alpha' AS NAME UNION ALL SELECT 0.0, 'None' UNION ALL "
               "SELECT 1.0, 'Beta' UNION ALL SELECT 2.0, 'Gamma'");
    // Alpha's radials run from (249, 99), 100 pixels right of the centre, to (150, -1) at the top;
    // Beta goes on to (49, 98) at the left, and Gamma returns to the start.
    const std::vector<std::string> ops = paintPie();
    // The circle around (149, 99): a quarter, a quarter and the half; a share of nothing gets no
    // slice. The end radials round up (a cosine of 90 degrees lies just above 0).
    EXPECT_TRUE(test::holdsRun(ops,
                               {"brush 00FFFF00",
                                "pie 60 10 238 188 249 99 150 -1",
                                "brush 00C0C0C0",
                                "text 215 32 \"Alpha\""}));
    EXPECT_TRUE(test::holdsRun(ops,
                               {"brush 00FF0000",
                                "pie 60 10 238 188 150 -1 49 98",
                                "brush 00C0C0C0",
                                "text 58 32 \"Beta\""}));
    EXPECT_TRUE(test::holdsRun(ops,
                               {"brush 00FF00FF",
                                "pie 60 10 238 188 49 98 249 99",
                                "brush 00C0C0C0",
                                "text 148 193 \"Gamma\""}));
    // Four records give three slices, since the zero share draws none.
    EXPECT_EQ(test::countStarting(ops, "pie"), 3);
}

} // namespace
} // namespace qb
