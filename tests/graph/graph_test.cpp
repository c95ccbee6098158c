// The graph control's model: construction, data links, paint lock, property setters, colours, and
// the toolbar's trace switching and saved state.
#include "graph/graph.h"

#include <gtest/gtest.h>

#include "database/trace_styles.h"
#include "graph/graph_support.h"

namespace qb {
namespace {

// Adds to the shared fixture the trace list as "column:type" text, so a test can check the whole
// list, and its order, with one comparison.
class GraphTest : public test::GraphFixture
{
protected:
    std::string layout() const { return test::traceLayout(graph.Traces()); }
};

TEST_F(GraphTest, NewControl)
{
    EXPECT_EQ(graph.Kind(), gkPie);
    EXPECT_EQ(graph.BackColor(), clBtnFace);
    EXPECT_EQ(graph.ForeColor(), clWhite);
    EXPECT_EQ(graph.BorderStyle(), bsSingle);
    EXPECT_TRUE(graph.ShowText());
    EXPECT_EQ(graph.TimeBase(), 0);
    EXPECT_EQ(graph.OneXWidth, 1);
    EXPECT_EQ(graph.XStep, 1);
    EXPECT_TRUE(graph.RescalePending());
    EXPECT_EQ(graph.PaintLock(), 0);
    EXPECT_EQ(graph.OverlayCount(), 0);
    EXPECT_EQ(graph.GetDataSource(), nullptr);
    EXPECT_EQ(graph.Traces().Count(), 0);
    EXPECT_EQ(graph.Width(), 100);
    EXPECT_EQ(graph.Height(), 100);
    // The fresh scroll bar equals a default-built GraphScrollBar, and the next lines pin that
    // default: hidden, left edge 10 and large change 40.
    EXPECT_EQ(graph.ScrollBar(), GraphScrollBar{});
    EXPECT_FALSE(graph.ScrollBar().visible);
    EXPECT_EQ(graph.ScrollBar().left, 10);
    EXPECT_EQ(graph.ScrollBar().largeChange, 40);
    EXPECT_EQ(host.repaints, 0);

    // The first graph, made over an empty store, showed clWhite; a graph made after the grid-lines
    // style is stored takes that style's colour, 0x00C0FF, as its fore colour.
    ASSERT_TRUE(SetTraceStyle(registry, TraceStyle::GridLines, 0x00C0FF, 1));
    TqGraph second(GraphEnvironment{registry, notifier, {}, host});
    EXPECT_EQ(second.ForeColor(), 0x00C0FF);
}

// Overlays get link numbers 1, 2, 3 in the order they are added, and link 0 is the main data
// source. With three overlays, link 4 and link -1 give nullptr.
TEST_F(GraphTest, OverlayLinksAreNumberedFromOne)
{
    GraphDataSet a, b, c;
    EXPECT_EQ(graph.AddDataSource(a), 1);
    EXPECT_EQ(graph.AddDataSource(b), 2);
    EXPECT_EQ(graph.AddDataSource(c), 3);
    graph.SetDataSource(&data);
    EXPECT_EQ(graph.DataLink(0), &data);
    EXPECT_EQ(graph.DataLink(2), &b);
    EXPECT_EQ(graph.DataLink(4), nullptr);
    EXPECT_EQ(graph.DataLink(-1), nullptr);
}

TEST_F(GraphTest, PaintLockNestsAndDropsTheWindow)
{
    // An EndUpdate with no lock held leaves the count at 0 rather than going below it.
    graph.EndUpdate();
    EXPECT_EQ(graph.PaintLock(), 0);
    load(test::consecutiveDays(45000, 10));
    data.Last();
    // Date 500 lies before every loaded date (45000 to 45009), yet the call succeeds and a
    // first-visible bookmark is kept, so the lock below has something to drop.
    ASSERT_TRUE(graph.SetFirstVisibleDate(500));
    ASSERT_TRUE(graph.FirstVisibleBookmark());
    graph.BeginUpdate();
    graph.BeginUpdate();
    graph.EndUpdate();
    // Two begins and one end leave one lock held. The bookmark is gone by then, and no repaint has
    // been asked for.
    EXPECT_EQ(graph.PaintLock(), 1);
    EXPECT_FALSE(graph.FirstVisibleBookmark());
    EXPECT_EQ(host.repaints, 0);
}

// Pointing the graph at another data set drops the bookmark taken on the old one.
TEST_F(GraphTest, NewDataSetDropsTheBookmarks)
{
    load(test::consecutiveDays(45000, 10));
    data.Last();
    graph.SetFirstVisibleDate(500);
    GraphDataSet other;
    graph.SetDataSource(&other);
    EXPECT_FALSE(graph.FirstVisibleBookmark());
    EXPECT_EQ(graph.GetDataSource(), &other);
}

TEST_F(GraphTest, SettersRepaintOnlyOnChange)
{
    // Each setter here is given the value a new control already has, which the NewControl test
    // pins.
    const std::function<void(TqGraph &)> sameValue[] = {
        [](TqGraph &g) { g.SetKind(gkPie); },
        [](TqGraph &g) { g.SetShowText(true); },
        [](TqGraph &g) { g.SetBorderStyle(bsSingle); },
        [](TqGraph &g) { g.SetForeColor(clWhite); },
        [](TqGraph &g) { g.SetBackColor(clBtnFace); },
        [](TqGraph &g) { g.SetTimeBase(0); },
    };
    const std::function<void(TqGraph &)> newValue[] = {
        [](TqGraph &g) { g.SetKind(gkXY); },
        [](TqGraph &g) { g.SetShowText(false); },
        [](TqGraph &g) { g.SetBorderStyle(bsNone); },
        [](TqGraph &g) { g.SetForeColor(clRed); },
        [](TqGraph &g) { g.SetBackColor(clWhite); },
        [](TqGraph &g) { g.SetTimeBase(1); },
    };
    load(test::consecutiveDays(45000, 3));
    std::int32_t position = 1;
    graph.ScrollBarScroll(position); // clears the rescale request
    ASSERT_FALSE(graph.RescalePending());
    // Loading and scrolling may have asked for repaints, so the count is zeroed to cover the
    // setters alone.
    host.repaints = 0;
    for (const auto &set : sameValue)
        set(graph);
    EXPECT_EQ(host.repaints, 0);
    EXPECT_FALSE(graph.RescalePending());
    for (const auto &set : newValue)
        set(graph);
    // Six changed values give six repaints, one for each setter.
    EXPECT_EQ(host.repaints, 6);
    EXPECT_EQ(graph.Kind(), gkXY);
    EXPECT_EQ(graph.TimeBase(), 1);
    EXPECT_TRUE(graph.RescalePending()); // a new time base places the window anew
}

// ShowPriceOhlc took the default CS2 colour; once the styles are stored, RefreshColours reads them
// again. The grid-lines colour becomes the fore colour, CS2 becomes the price trace's second
// colour, and the whole refresh costs one repaint.
TEST_F(GraphTest, RefreshColoursReadsTheStylesAgain)
{
    graph.Traces().ShowPriceOhlc();
    ASSERT_TRUE(SetTraceStyle(registry, TraceStyle::GridLines, 0x404040, 1));
    ASSERT_TRUE(SetTraceStyle(registry, TraceStyle::CS2, 0x0000AA, 2));
    graph.RefreshColours();
    EXPECT_EQ(graph.ForeColor(), 0x404040);
    EXPECT_EQ(graph.Traces().Item(0)->TraceColor1, 0x0000AA);
    EXPECT_EQ(host.repaints, 1);
}

// After volume bars change the layout, ResetMargins still leaves the scroll bar at left 10, the
// value a new control starts with.
TEST_F(GraphTest, MarginResetKeepsTheScrollBarAtTheLeftMargin)
{
    graph.Traces().AddVolumeBars();
    graph.ResetMargins();
    EXPECT_EQ(graph.ScrollBar().left, 10);
}

// Codes 35 and 0xFFFFFFFF name no trace. Switching one on shows "New Trace Error", switching it
// off shows "Delete Trace Error", and the list is left as it was. Each of the three calls still
// repaints once.
TEST_F(GraphTest, UnknownTraceCodeIsReportedAndRepainted)
{
    graph.Traces().ShowPriceOhlc();
    graph.ShowTrace(35, true);
    graph.ShowTrace(35, false);
    graph.ShowTrace(0xFFFFFFFF, true);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"New Trace Error: Unknown Trace Type.",
                                        "Delete Trace Error: Unknown Trace Type.",
                                        "New Trace Error: Unknown Trace Type."}));
    EXPECT_EQ(layout(), "1:TrOpenLowHighClose");
    EXPECT_EQ(host.repaints, 3);
}

// Each code from 0 to 34 is switched on from an empty list, then off again. Codes 20 and 21 add
// nothing when switched on. The band codes from 24 to 33 do not map to rising columns: 25 gives 8
// and 26 gives 7.
TEST_F(GraphTest, EachCodeSwitchesItsTrace)
{
    const struct
    {
        GraphTraceCode code;
        const char *on; // the list after switching on, from an empty list
    } cases[] = {
        {0, "1:TrOpenLowHighClose"},
        {1, "5:TrBar"},
        {2, "6:TrMvgAvg"},
        {3, "7:TrMvgAvg"},
        {4, "8:TrMvgAvg"},
        {5, "9:TrMvgAvg"},
        {6, "10:TrMvgAvg"},
        {7, "11:TrMvgAvg"},
        {8, "12:TrMvgAvg"},
        {9, "13:TrMvgAvg"},
        {10, "14:TrNextX"},
        {11, "15:TrNextX"},
        {12, "16:TrNextX"},
        {13, "17:TrNextX"},
        {14, "18:TrDirectionalMovement"},
        {15, "19:TrDirectionalMovement"},
        {16, "20:TrRsi"},
        {17, "21:TrRsi"},
        {18, "22:TrMvgAvg"},
        {19, "23:TrMvgAvg"},
        {20, ""},
        {21, ""},
        {22, "26:TrMacd 26:TrMacdHistogram"},
        {23, "27:TrMacd 27:TrMacdHistogram"},
        {24, "6:TrBoll"},
        {25, "8:TrBoll"},
        {26, "7:TrBoll"},
        {27, "9:TrBoll"},
        {28, "10:TrBoll"},
        {29, "12:TrBoll"},
        {30, "11:TrBoll"},
        {31, "13:TrBoll"},
        {32, "22:TrBoll"},
        {33, "23:TrBoll"},
        {34, "1:TrCandle"},
    };
    for (const auto &c : cases) {
        host.repaints = 0;
        graph.ShowTrace(c.code, true);
        EXPECT_EQ(layout(), c.on) << c.code;
        graph.ShowTrace(c.code, false);
        // Switching candles off (code 34) turns the price trace back into OHLC bars rather than
        // removing it. Every other code leaves an empty list.
        EXPECT_EQ(layout(), c.code == 34 ? "1:TrOpenLowHighClose" : "") << c.code;
        EXPECT_EQ(host.repaints, 2) << c.code;
        // This clears the bars left by code 34, so the next case starts from an empty list again.
        graph.Traces().RemovePriceBars();
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(GraphTest, OffCodesOfTheGannLinesAndTheLongBreakOut)
{
    graph.Traces().AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 2);
    graph.Traces().AddNumberedLine(0, "GannLT", 1, 1, 2, 2, clRed, 2);
    qTrace *breakOut = graph.Traces().NewTrace();
    // A bare trace on column 31 stands for the long break-out that the off codes remove.
    breakOut->FieldIndex = 31;
    graph.ShowTrace(20, true);
    graph.ShowTrace(21, true);
    // Switching codes 20 and 21 on adds nothing to the two Gann lines and the column-31 trace.
    EXPECT_EQ(graph.Traces().Count(), 3);
    graph.ShowTrace(20, false);
    graph.ShowTrace(21, false);
    // Switching both codes off removes the GannST line and the column-31 trace, and the GannLT
    // line stays.
    ASSERT_EQ(graph.Traces().Count(), 1);
    EXPECT_EQ(graph.Traces().Item(0)->Description, "GannLT1");
}

// Code 24 toggles the bands of column 6 whatever its on flag says: off adds them, and off again
// removes them. With the average shown, it merges the two into one trace, and turning the average
// off leaves the bands alone.
TEST_F(GraphTest, BandCodeCyclesWhateverTheButtonSays)
{
    graph.ShowTrace(24, false);
    EXPECT_EQ(layout(), "6:TrBoll");
    graph.ShowTrace(24, false);
    EXPECT_EQ(layout(), "");
    graph.ShowTrace(2, true);
    graph.ShowTrace(24, true);
    EXPECT_EQ(layout(), "6:TrMvgAvgAndBoll");
    graph.ShowTrace(2, false);
    EXPECT_EQ(layout(), "6:TrBoll");
}

// Neither hiding the candles nor adding an average sets a rescale request; showing candles does.
TEST_F(GraphTest, OnlyCandlesSwitchedOnAskForARescale)
{
    load(test::consecutiveDays(45000, 3));
    std::int32_t position = 0;
    graph.ScrollBarScroll(position);
    ASSERT_FALSE(graph.RescalePending());
    graph.ShowTrace(34, false);
    graph.ShowTrace(2, true);
    EXPECT_FALSE(graph.RescalePending());
    graph.ShowTrace(34, true);
    EXPECT_TRUE(graph.RescalePending());
}

TEST_F(GraphTest, DisplayOptionsSetTheWidthAndAddTracesWithoutRepaintOrRescale)
{
    load(test::consecutiveDays(45000, 3));
    std::int32_t position = 0;
    graph.ScrollBarScroll(position);
    host.repaints = 0;

    GraphDisplayOptions record{};
    record[8] = 1;  // short-term directional movement
    record[31] = 1; // candlesticks
    // The width argument goes straight into OneXWidth. Traces are added in byte order, so byte 8
    // comes before byte 31, with no repaint and no rescale.
    graph.ApplyDisplayOptions(record, 3);
    EXPECT_EQ(graph.OneXWidth, 3);
    EXPECT_EQ(layout(), "18:TrDirectionalMovement 1:TrCandle");
    EXPECT_EQ(host.repaints, 0);
    EXPECT_FALSE(graph.RescalePending());
}

TEST_F(GraphTest, EveryButtonDownRestoresItsTraceInButtonOrder)
{
    GraphDisplayOptions all;
    all.fill(1);
    graph.ApplyDisplayOptions(all, 1);
    // All bytes set: traces come in button order, not column order. The order is the short group
    // (movement, the exponential averages, the simple averages, parabolic, RSI, volume average,
    // volatility), then the same for the long group, then both MACD pairs, and last the candles.
    EXPECT_EQ(layout(),
              "18:TrDirectionalMovement 10:TrMvgAvg 12:TrMvgAvg 6:TrMvgAvg 8:TrMvgAvg 14:TrNextX "
              "20:TrRsi 22:TrMvgAvg 16:TrNextX 19:TrDirectionalMovement 11:TrMvgAvg 13:TrMvgAvg "
              "7:TrMvgAvg 9:TrMvgAvg 15:TrNextX 21:TrRsi 23:TrMvgAvg 17:TrNextX 26:TrMacd "
              "26:TrMacdHistogram 27:TrMacd 27:TrMacdHistogram 1:TrCandle");
    EXPECT_TRUE(messages().empty());
}

TEST_F(GraphTest, SeparatorAndUnusedBytesAddNothing)
{
    GraphDisplayOptions record{};
    // These bytes are separators or unused: setting them adds no trace, while the width is still
    // applied.
    for (std::size_t byte : {0, 1, 2, 3, 4, 5, 6, 7, 17, 27, 28, 32, 33, 34})
        record[byte] = 1;
    graph.ApplyDisplayOptions(record, 2);
    EXPECT_EQ(graph.Traces().Count(), 0);
    EXPECT_EQ(graph.OneXWidth, 2);
}

TEST_F(GraphTest, DisplayOptionsTakeExactly35Bytes)
{
    const std::vector<std::uint8_t> bytes(36, 1);
    // Only a 35-byte block makes a record; 34 or 36 bytes give nothing.
    EXPECT_FALSE(graphDisplayOptionsFromBytes(std::span(bytes).first(34)));
    EXPECT_FALSE(graphDisplayOptionsFromBytes(bytes));
    const auto record = graphDisplayOptionsFromBytes(std::span(bytes).first(35));
    ASSERT_TRUE(record);
    // Byte 34 is the last byte of the 35.
    EXPECT_EQ((*record)[34], 1);
}

} // namespace
} // namespace qb
