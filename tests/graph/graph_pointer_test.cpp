// The pointer on a painted price graph: the hit tests on the handles, the feedback drawn over the
// snapshot, the drag ends of the Stop Loss, the Date Line and free-style lines, positions that name
// nothing, and the mouse pattern that strings them together.
#include <gtest/gtest.h>

#include <limits>

#include "graph/graph.h"
#include "graph/graph_mouse.h"
#include "graph/graph_support.h"

namespace qb {
namespace {

using test::kMonday;

// Twenty weekdays priced 1 to 20, painted at 400 x 300 as the stock view shows them: price bars of 3
// pixels from x 11, the price area 11..356 x 17..205 (0.8 to 20), the volume area below it to 265, the
// Stop Loss at 2, the Start Gain at 3, the Date Line at 4.
class PointerTest : public test::GraphFixture
{
protected:
    static constexpr int kStopLoss = 2, kStartGain = 3, kDateLine = 4;
    static constexpr std::int32_t kRight = 356, kTop = 17, kBottom = 205;

    PointerTest()
    {
        load(days);
        qGraphTraces &traces = graph.Traces();
        traces.ShowPriceAsBars();
        traces.AddVolumeBars();
        traces.SetStopLoss(0, 0);
        traces.SetStartGain(0, 0);
        traces.SetDateLine(0);
        paint(400, 300);
        host.repaints = 0;
    }
    qTrace &trace(int position) { return *graph.Traces().Item(position); }
    // The x of the start and of the middle of the bar of the record (0-based).
    static std::int32_t barStart(std::size_t record) { return 11 + 3 * static_cast<int>(record); }
    static std::int32_t barX(std::size_t record) { return barStart(record) + 1; }

    const std::vector<DayNumber> days = test::weekdays(kMonday, 4);
    RecordingCanvas canvas{400, 300};
};

TEST_F(PointerTest, HandlesOfTheStopLossAndStartGainLines)
{
    graph.Traces().SetStopLoss(days[0], 1.2f);
    paint(400, 300);
    ASSERT_EQ(trace(kStopLoss).ValueToPixel(1.2f), 200); // the placed line lies at y 200
    const struct
    {
        std::int32_t x, y;
        int hit; // the list position dragged, or -1
    } cases[] = {
        {kRight + 3, 197, kStopLoss},
        {kRight + 3, 203, kStopLoss},
        {kRight + 1, 200, kStopLoss},
        {kRight + 5, 200, kStopLoss},
        {kRight + 3, 196, -1},
        {kRight + 3, 204, -1},
        {kRight, 200, -1},
        {kRight + 6, 200, -1},
        {kRight + 3, kTop + 3, kStartGain},
        {kRight + 3, kTop - 2, -1},
        {-5000, 200, -1},
        {std::numeric_limits<int>::max(), 200, -1},
    };
    for (const auto &c : cases) {
        canvas.clear();
        EXPECT_EQ(graph.SetIfInHorizontalLine(canvas, c.x, c.y), c.hit >= 0) << c.x << "," << c.y;
        EXPECT_EQ(canvas.operations(),
                  c.hit >= 0 ? std::vector<std::string>{"snapshot"} : std::vector<std::string>{});
        if (c.hit >= 0) {
            ASSERT_EQ(graph.GetqTraceAnchor(), &trace(c.hit));
            graph.SetHorizDateValue(0, 0); // ends the drag (left of the bars: no change)
        }
    }

    // An unset Stop Loss waits at the bottom: 3 right of the area and 3 above its bottom edge hits,
    // 2 below the edge does not.
    graph.Traces().SetStopLoss(0, 0);
    paint(400, 300);
    EXPECT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, kBottom - 3));
    EXPECT_FALSE(graph.SetIfInHorizontalLine(canvas, kRight + 3, kBottom + 2));
    EXPECT_TRUE(messages().empty());
}

TEST_F(PointerTest, DroppingTheStopLossSetsOrClearsItsLevel)
{
    ASSERT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, kBottom - 3));
    ASSERT_TRUE(graph.Dragging());

    // The feedback: the picture back, the line from the handle's edge and its value at the right.
    canvas.clear();
    graph.DragHorizontalLine(canvas, 100, 89);
    EXPECT_EQ(canvas.operations(),
              (std::vector<std::string>{"restore",
                                        "pen 000000FF 1",
                                        "brush 000000FF",
                                        "moveto 357 89",
                                        "lineto 100 89",
                                        "text 361 83 \"12.54\"",
                                        "brush 00FFFFFF"}));

    // Dropped on the fifth bar at y 89: that record's date and the price there.
    graph.SetHorizDateValue(barX(4), 89);
    EXPECT_FALSE(graph.Dragging());
    EXPECT_EQ(trace(kStopLoss).DateValue, days[4]);
    EXPECT_FLOAT_EQ(trace(kStopLoss).FloatValue, trace(kStopLoss).PixelToValue(90));
    EXPECT_NEAR(trace(kStopLoss).FloatValue, 12.5f, 0.1f);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(graph.GetqTraceAnchor(), &trace(kStopLoss));

    // Beyond the data the drop takes the last record; above the area it clears the level.
    paint(400, 300);
    ASSERT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, 89));
    graph.SetHorizDateValue(barX(300), 150);
    EXPECT_EQ(trace(kStopLoss).DateValue, days.back());
    paint(400, 300);
    ASSERT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, 150));
    graph.SetHorizDateValue(barX(4), kTop - 1);
    EXPECT_EQ(trace(kStopLoss).FloatValue, 0);
    EXPECT_EQ(trace(kStopLoss).DateValue, 0);

    // Left of the bars, or on a graph that is no price graph: nothing changes, nothing repaints.
    graph.Traces().SetStopLoss(days[2], 7);
    paint(400, 300);
    const std::int32_t handle = trace(kStopLoss).ValueToPixel(7);
    for (const auto kind : {gkXY, gkPie}) {
        graph.SetKind(kind);
        host.repaints = 0;
        ASSERT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, handle));
        graph.SetHorizDateValue(kind == gkXY ? 10 : barX(5), 100);
        EXPECT_EQ(trace(kStopLoss).FloatValue, 7);
        EXPECT_EQ(trace(kStopLoss).DateValue, days[2]);
        EXPECT_EQ(host.repaints, 0);
        EXPECT_FALSE(graph.Dragging());
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(PointerTest, ADragPositionThatNoLongerNamesTheLineChangesNothing)
{
    ASSERT_TRUE(graph.SetIfInHorizontalLine(canvas, kRight + 3, kBottom - 3));
    // The list changed during the drag: position 2 is now the Date Line.
    graph.Traces().RemovePriceBars();
    graph.Traces().RemoveVolumeBars();
    ASSERT_EQ(trace(2).TraceType(), TrVertical);
    canvas.clear();
    graph.DragHorizontalLine(canvas, 100, 100);
    EXPECT_EQ(canvas.operations(), std::vector<std::string>{"restore"});
    graph.SetHorizDateValue(barX(3), 100);
    EXPECT_EQ(trace(2).FloatValue, 0);
    EXPECT_EQ(graph.GetqTraceAnchor(), nullptr);

    // A graph whose Stop Loss moved down the list: its old position names nothing.
    TqGraph other{GraphEnvironment{registry, notifier, {}, host}};
    other.Traces().AddOverlayTrace(1, 1, "A");
    other.Traces().AddOverlayTrace(2, 1, "B");
    other.Traces().SetStopLoss(0, 0);
    ASSERT_TRUE(other.SetIfInHorizontalLine(canvas, 3, -3)); // its master's area is empty
    other.Traces().DeleteOverlayTrace(1, 1);
    other.SetHorizDateValue(3, -3);
    EXPECT_EQ(other.GetqTraceAnchor(), nullptr);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "GetqTraceAnchor: Exception type ListError returned error message: Trace 2 is "
                  "no horizontal line",
                  "GetqTraceAnchor: Exception type ListError returned error message: List index "
                  "out of bounds (2)"}));
}

TEST_F(PointerTest, TheDateLineIsDraggedFromItsHandleToAnotherBar)
{
    // Not placed: its handle is parked at the lower right corner.
    EXPECT_TRUE(graph.SetIfInVerticalFromDate(canvas, kRight + 6, 266));
    EXPECT_FALSE(graph.SetIfInVerticalFromDate(canvas, kRight + 7, 266));
    EXPECT_FALSE(graph.SetIfInVerticalFromDate(canvas, kRight, 273));

    canvas.clear();
    graph.DragDateLine(canvas, 100);
    EXPECT_TRUE(test::holdsRun(canvas.operations(),
                               {"restore", "pen 00FF0000 1", "moveto 100 265", "lineto 100 17"}));

    // Dropped left of the first bar: nothing changes.
    graph.FinishDrawVerticalFromAnchorPoint(10);
    EXPECT_EQ(trace(kDateLine).FloatValue, 0);
    EXPECT_EQ(host.repaints, 0);

    ASSERT_TRUE(graph.SetIfInVerticalFromDate(canvas, kRight + 3, 266));
    graph.FinishDrawVerticalFromAnchorPoint(barX(9));
    EXPECT_EQ(trace(kDateLine).FloatValue, static_cast<float>(days[9]));
    EXPECT_EQ(host.repaints, 1);

    // Placed and drawn: its handle lies under its own bar only.
    paint(400, 300);
    EXPECT_TRUE(graph.SetIfInVerticalFromDate(canvas, barX(9), 264));
    EXPECT_FALSE(graph.SetIfInVerticalFromDate(canvas, barX(10), 264));
    EXPECT_FALSE(graph.SetIfInVerticalFromDate(canvas, barX(9), 273));
    EXPECT_FALSE(graph.SetIfInVerticalFromDate(canvas, kRight + 3, 266));
    EXPECT_TRUE(messages().empty());
}

TEST_F(PointerTest, FreeStyleLinesAreValuedOnTheScaleOfTheAreaTheyStartIn)
{
    const float startValue = trace(0).PixelToValue(101), endValue = trace(0).PixelToValue(251);
    graph.BeginDrag(canvas, barStart(2), 100);
    canvas.clear();
    graph.DragRubberBand(canvas, barStart(12), 250);
    EXPECT_EQ(canvas.operations(),
              (std::vector<std::string>{"restore",
                                        "moveto " + std::to_string(barStart(2)) + " 100",
                                        "lineto " + std::to_string(barStart(12)) + " 250"}));
    graph.FinishFreeStyleLine(barStart(12), 250); // into the volume area
    ASSERT_EQ(graph.Traces().Count(), 6);
    const qTrace &line = trace(5);
    EXPECT_EQ(line.Description, "FreeStyle1");
    EXPECT_EQ(line.MasterTrace, 0);
    EXPECT_EQ(line.TraceType(), TrDateToDate);
    EXPECT_EQ(line.DateValue, days[2]);
    EXPECT_EQ(line.DateValue1, days[12]);
    EXPECT_FLOAT_EQ(line.FloatValue, startValue);
    EXPECT_FLOAT_EQ(line.FloatValue1, endValue);
    EXPECT_LT(endValue, trace(0).Min); // below the price area, on its scale
    EXPECT_EQ(host.repaints, 1);

    graph.BeginDrag(canvas, barStart(1), 220); // in the volume area
    graph.FinishFreeStyleLine(barStart(3), 230);
    EXPECT_EQ(trace(6).Description, "FreeStyle2");
    EXPECT_EQ(trace(6).MasterTrace, 1);
    graph.Traces().DeleteFreeStyleLines();
    graph.BeginDrag(canvas, barStart(1), 100);
    graph.FinishFreeStyleLine(barStart(3), 100);
    EXPECT_EQ(trace(5).Description, "FreeStyle1");

    // Started outside every area (the top margin), or far off: no line.
    for (const std::int32_t y : {5, std::numeric_limits<std::int32_t>::min()}) {
        graph.BeginDrag(canvas, barStart(1), y);
        graph.FinishFreeStyleLine(barStart(3), 100);
        EXPECT_EQ(graph.Traces().Count(), 6) << y;
    }
}

TEST_F(PointerTest, OverAHandleTheHintIsTheLinesInstructions)
{
    const struct
    {
        const char *where;
        std::int32_t x, y;
        int line; // whose description, or -1 for the bar's values
    } cases[] = {
        {"unset Stop Loss", kRight + 2, kBottom - 4, kStopLoss},
        {"unset Start Gain", kRight + 5, kTop + 5, kStartGain},
        {"parked Date Line", kRight + 1, kBottom + 60, kDateLine},
        {"beside the parked Date Line", kRight - 5, kBottom + 60, -1},
    };
    for (const auto &c : cases) {
        std::string hint = "before";
        graph.GetHintText(c.x, c.y, hint);
        if (c.line >= 0)
            EXPECT_EQ(hint, trace(c.line).Description) << c.where;
        else
            EXPECT_TRUE(hint.starts_with("26/01/2024  Open:20.000")) << hint;
    }

    // A placed Date Line: over its x near the area's bottom edge.
    trace(kDateLine).FloatValue = static_cast<float>(days[9]);
    paint(400, 300);
    std::string hint;
    graph.GetHintText(barStart(9), 262, hint);
    EXPECT_EQ(hint, trace(kDateLine).Description);
    graph.GetHintText(barStart(9), 240, hint);
    EXPECT_TRUE(hint.starts_with("12/01/2024  Open:10.000")) << hint;

    // Left of the bars, or on a graph that is no price graph, the text stays.
    hint = "kept";
    graph.GetHintText(10, 240, hint);
    graph.SetKind(gkPie);
    graph.GetHintText(barX(3), 100, hint);
    EXPECT_EQ(hint, "kept");
}

TEST_F(PointerTest, AWindowIntoATableSinceReloadedIsALocationError)
{
    loadInto(data, test::PriceRows().day(days[0], 1, 1, 1, 1, 1).day(days[1], 2, 2, 2, 2, 2));
    std::string hint;
    graph.GetHintText(barX(1), 100, hint);
    EXPECT_EQ(hint, "Location Error - Record not found");
    ASSERT_TRUE(graph.FirstVisibleBookmark());
    EXPECT_EQ(firstVisibleDate(), days[0]);
    graph.GetHintText(barX(1), 100, hint);
    EXPECT_EQ(hint, "02/01/2024  Open:2.000  Low:2.000  High:2.000  Close:2.000  Volume:2");
    EXPECT_TRUE(messages().empty());
}

TEST_F(PointerTest, TheMousePatternDragsWhatThePressHits)
{
    GraphMouse mouse(graph);
    std::string hint;
    const struct
    {
        std::int32_t x, y;
        GraphMouse::Drag drag;
        bool hints; // a move asks for the hint
    } cases[] = {
        {kRight + 3, kBottom - 3, GraphMouse::Drag::HorizontalLine, false},
        {kRight + 3, 266, GraphMouse::Drag::DateLine, true},
        {barX(3), 100, GraphMouse::Drag::FreeStyle, false},
    };
    for (const auto &c : cases) {
        mouse.Press(canvas, c.x, c.y);
        EXPECT_EQ(mouse.drag(), c.drag);
        EXPECT_EQ(mouse.Move(canvas, barX(6), 120, hint), c.hints);
        mouse.Release(barX(6), 120);
        EXPECT_EQ(mouse.drag(), GraphMouse::Drag::None);
        paint(400, 300);
    }
    EXPECT_NEAR(trace(kStopLoss).FloatValue, trace(0).PixelToValue(121), 1e-6);
    EXPECT_EQ(trace(kDateLine).FloatValue, static_cast<float>(days[6]));
    EXPECT_EQ(trace(5).Description, "FreeStyle1");
    EXPECT_TRUE(mouse.Move(canvas, barX(2), 100, hint));
    EXPECT_TRUE(hint.starts_with("03/01/2024  Open:3.000")) << hint;
    EXPECT_EQ(mouse.Release(1, 1), nullptr); // no drag runs

    // Only a price graph takes moves.
    graph.SetKind(gkPie);
    hint.clear();
    EXPECT_FALSE(mouse.Move(canvas, barX(2), 100, hint));
    EXPECT_EQ(hint, "");
}

} // namespace
} // namespace qb
