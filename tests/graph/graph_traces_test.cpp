// The trace list over a real settings store: the price, volume, indicator, drawn-line and overlay
// traces it makes and finds, and their colours.
#include "graph/graph_traces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/trace_styles.h"
#include "graph/graph_support.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

// The fixture is itself the list's owner, so `resets` counts each time the list asks its graph to
// reset the margins.
class GraphTracesTest : public ::testing::Test, public TraceOwner
{
protected:
    void ResetMargins() override { ++resets; }

    // Every style stored with a colour and width of its own: colour 0x100 + its number, width its
    // number + 2.
    void storeDistinctStyles()
    {
        // Stores every style in the style table, so any colour or width a trace shows can be
        // traced back to the style it was read from.
        for (const TraceStyleEntry &entry : traceStyleTable())
            ASSERT_TRUE(SetTraceStyle(registry,
                                      entry.style,
                                      distinctColour(entry.style),
                                      distinctWidth(entry.style)));
    }
    // A style numbered 5 gets colour 0x105 and width 7, so no two styles share a colour, and no
    // stored width equals the default width of 1.
    static TColor distinctColour(TraceStyle style) { return 0x100 + static_cast<int>(style); }
    static std::int32_t distinctWidth(TraceStyle style) { return static_cast<int>(style) + 2; }
    // The colour a trace gets from a style when the store holds none for it.
    static TColor defaultColour(TraceStyle style) { return traceStyleEntry(style).defaultColour; }

    std::string layout() const { return test::traceLayout(traces); }
    // Trace descriptions in list order.
    std::vector<std::string> descriptions() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < traces.Count(); ++i)
            names.push_back(traces.Item(i)->Description);
        return names;
    }

    test::TempDir dir;
    Registry registry{dir / "registry.db"};
    // A list over the fixture as owner and a real settings store in the temporary directory.
    qGraphTraces traces{this, registry};
    int resets = 0;
};

// Item gives nullptr outside the indices 0 to Count-1. A new trace's OwnerGraph is the list's
// owner.
TEST_F(GraphTracesTest, ItemOutsideTheListIsNone)
{
    traces.NewTrace();
    EXPECT_NE(traces.Item(0), nullptr);
    EXPECT_EQ(traces.Item(1), nullptr);
    EXPECT_EQ(traces.Item(-1), nullptr);
    EXPECT_EQ(traces.Item(0)->OwnerGraph, this);
}

// On an empty store the price trace uses the default CS1 and CS2 colours. It sits on column 1 with
// the grid and right-hand labels and has size 3, and the owner is asked to reset the margins.
TEST_F(GraphTracesTest, ShowPriceOhlcMakesOnePriceTrace)
{
    qTrace *price = traces.ShowPriceOhlc();
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->TraceType(), TrOpenLowHighClose);
    EXPECT_EQ(price->FieldIndex, 1);
    EXPECT_EQ(price->TraceColor, defaultColour(TraceStyle::CS1));
    EXPECT_EQ(price->TraceColor1, defaultColour(TraceStyle::CS2));
    EXPECT_TRUE(price->Grid);
    EXPECT_EQ(price->YAxisLabels(), TrRightYLabels);
    EXPECT_EQ(price->Description, "Price");
    EXPECT_EQ(price->TraceSize, 3);
    EXPECT_GT(resets, 0);

    // A price trace already exists, so a second call returns nullptr and adds nothing.
    EXPECT_EQ(traces.ShowPriceOhlc(), nullptr);
    EXPECT_EQ(traces.Count(), 1);
}

// Existing candles are neither replaced nor recoloured: the CS1 colour stored after they were made
// does not reach them.
TEST_F(GraphTracesTest, ShowPriceOhlcKeepsCandlesAndTheirColours)
{
    traces.ShowPriceAsCandles();
    ASSERT_TRUE(SetTraceStyle(registry, TraceStyle::CS1, 0x123456, 1));
    EXPECT_EQ(traces.ShowPriceOhlc(), nullptr);
    const qTrace &price = *traces.Item(0);
    EXPECT_EQ(price.TraceType(), TrCandle);
    EXPECT_EQ(price.FieldIndex, 1);
    EXPECT_EQ(price.TraceColor, defaultColour(TraceStyle::CS1));
}

// A close line is column 4 in black. ShowPriceOhlc turns it into column-1 bars with the CS1 and
// CS2 colours, where the other switches keep the colours.
TEST_F(GraphTracesTest, ShowPriceOhlcTurnsACloseLineIntoColouredBars)
{
    ASSERT_EQ(traces.ShowPriceLine()->TraceColor, clBlack);
    EXPECT_EQ(layout(), "4:TrLine");
    traces.ShowPriceOhlc();
    EXPECT_EQ(layout(), "1:TrOpenLowHighClose");
    EXPECT_EQ(traces.Item(0)->TraceColor, defaultColour(TraceStyle::CS1));
    EXPECT_EQ(traces.Item(0)->TraceColor1, defaultColour(TraceStyle::CS2));
}

// With a price trace present, each switch changes the type of that one trace and returns nullptr.
// The switch to candles also resets the margins.
TEST_F(GraphTracesTest, CandlesBarsAndLineSwitchTheOnePriceTrace)
{
    traces.ShowPriceLine();
    const int before = resets;
    EXPECT_EQ(traces.ShowPriceAsCandles(), nullptr);
    EXPECT_EQ(layout(), "1:TrCandle");
    EXPECT_EQ(traces.Item(0)->TraceColor1, defaultColour(TraceStyle::CS2));
    EXPECT_GT(resets, before);
    EXPECT_EQ(traces.ShowPriceAsBars(), nullptr);
    EXPECT_EQ(layout(), "1:TrOpenLowHighClose");
    EXPECT_EQ(traces.ShowPriceLine(), nullptr);
    EXPECT_EQ(layout(), "4:TrLine");
    EXPECT_EQ(traces.Item(0)->TraceColor, defaultColour(TraceStyle::CS1)); // colours unchanged

    traces.RemovePriceBars(); // a close line stays
    EXPECT_EQ(traces.Count(), 1);
    traces.ShowPriceOhlc();
    traces.RemovePriceBars();
    EXPECT_EQ(traces.Count(), 0);
}

// Volume bars are column 5 with size 6. They are gray while an indicator with an area of its own
// (RSI, MACD) is listed and navy otherwise. An average over the prices does not count.
TEST_F(GraphTracesTest, VolumeTurnsGrayWhileItsAreaIsShared)
{
    traces.AddIndicator(Indicator::RsiShort);
    qTrace *volume = traces.AddVolumeBars();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->TraceType(), TrBar);
    EXPECT_EQ(volume->FieldIndex, 5);
    EXPECT_EQ(volume->TraceSize, 6);
    EXPECT_EQ(volume->Description, "Volume");
    EXPECT_EQ(volume->TraceColor, clGray);
    // A second volume trace is refused with nullptr.
    EXPECT_EQ(traces.AddVolumeBars(), nullptr);

    traces.RemoveIndicator(Indicator::RsiShort);
    EXPECT_EQ(traces.Item(0)->TraceColor, clNavy);
    traces.AddIndicator(Indicator::MacdLong);
    EXPECT_EQ(traces.Item(0)->TraceColor, clGray);
    traces.RemoveIndicator(Indicator::MacdLong);
    traces.AddIndicator(Indicator::Ma1Short); // over the prices: no change
    EXPECT_EQ(traces.Item(0)->TraceColor, clNavy);
    // Removing the volume leaves the average in place.
    traces.RemoveVolumeBars();
    EXPECT_EQ(layout(), "6:TrMvgAvg");
}

// Checks the 18 single-trace indicators. Colours 1 and 3 fill TraceColor and TraceColor2,
// MasterTrace 0 puts a trace over the prices and 1 over the volume, and -1 gives it an area of its
// own.
TEST_F(GraphTracesTest, EachIndicatorIsMadeAsTheToolbarNamesIt)
{
    storeDistinctStyles();
    using enum TraceStyle;
    const struct
    {
        Indicator indicator;
        std::int32_t column;
        const char *description;
        qTraceType type;
        TraceStyle first, last; // the styles of colours 1 and 3 (1 alone for one style)
        std::int32_t masterTrace, masterGrid;
    } cases[] = {
        {Indicator::Ma1Short, 6, "Short Term Moving Average 1", TrMvgAvg, MA11, MA13, 0, -1},
        {Indicator::Ma1Long, 7, "Long Term Moving Average 1", TrMvgAvg, LMA11, LMA13, 0, -1},
        {Indicator::Ma2Short, 8, "Short Term Moving Average 2", TrMvgAvg, MA21, MA23, 0, -1},
        {Indicator::Ma2Long, 9, "Long Term Moving Average 2", TrMvgAvg, LMA21, LMA23, 0, -1},
        {Indicator::Ema1Short,
         10,
         "Short Term Exponential Moving Average 1",
         TrMvgAvg,
         EMA11,
         EMA13,
         0,
         -1},
        {Indicator::Ema1Long,
         11,
         "Long Term Exponential Moving Average 1",
         TrMvgAvg,
         LEMA11,
         LEMA13,
         0,
         -1},
        {Indicator::Ema2Short,
         12,
         "Short Term Exponential Moving Average 2",
         TrMvgAvg,
         EMA21,
         EMA23,
         0,
         -1},
        {Indicator::Ema2Long,
         13,
         "Long Term Exponential Moving Average 2",
         TrMvgAvg,
         LEMA21,
         LEMA23,
         0,
         -1},
        {Indicator::PsShort, 14, "Short Term Parabolic System", TrNextX, PS1, PS1, 0, -1},
        {Indicator::PsLong, 15, "Long Term Parabolic System", TrNextX, LPS1, LPS1, 0, -1},
        {Indicator::VsShort, 16, "Short Term Volatility System", TrNextX, VS1, VS1, 0, -1},
        {Indicator::VsLong, 17, "Long Term Volatility System", TrNextX, LVS1, LVS1, 0, -1},
        {Indicator::DmShort,
         18,
         "Short Term Directional Movement",
         TrDirectionalMovement,
         DM1,
         DM3,
         -1,
         1},
        {Indicator::DmLong,
         19,
         "Long Term Directional Movement",
         TrDirectionalMovement,
         LDM1,
         LDM3,
         -1,
         1},
        {Indicator::RsiShort, 20, "Short Term Relative Strength Index", TrRsi, RSI1, RSI3, -1, 1},
        {Indicator::RsiLong, 21, "Long Term Relative Strength Index", TrRsi, LRSI1, LRSI3, -1, 1},
        {Indicator::VaShort, 22, "Short Term Volume Average", TrMvgAvg, VA1, VA3, 1, -1},
        {Indicator::VaLong, 23, "Long Term Volume Average", TrMvgAvg, LVA1, LVA3, 1, -1},
    };
    // Each case removes its indicator before the next, so each trace is checked alone in the list.
    for (const auto &c : cases) {
        qTrace &trace = *traces.AddIndicator(c.indicator);
        const std::string name = c.description;
        EXPECT_EQ(trace.FieldIndex, c.column) << name;
        EXPECT_EQ(trace.DataSource, 0) << name;
        EXPECT_EQ(trace.Description, name);
        EXPECT_EQ(trace.TraceType(), c.type) << name;
        EXPECT_EQ(trace.TraceColor, distinctColour(c.first)) << name;
        EXPECT_EQ(trace.Width, distinctWidth(c.first)) << name;
        // For a one-style indicator such as PsShort, first and last are both PS1, so TraceColor2
        // stays 0 and Width2 stays 1.
        EXPECT_EQ(trace.TraceColor2, c.first == c.last ? 0 : distinctColour(c.last)) << name;
        EXPECT_EQ(trace.Width2, c.first == c.last ? 1 : distinctWidth(c.last)) << name;
        EXPECT_EQ(trace.MasterTrace, c.masterTrace) << name;
        EXPECT_EQ(trace.MasterGrid, c.masterGrid) << name;
        // Directional movement and RSI, the MasterGrid 1 cases, are drawn on a fixed 0 to 100
        // scale. The others take no given range.
        const bool percent = c.masterGrid == 1;
        EXPECT_EQ(trace.UseGivenMaxMin, percent) << name;
        EXPECT_EQ(trace.Max, percent ? 100.0f : 0.0f) << name;
        traces.RemoveIndicator(c.indicator);
        EXPECT_EQ(traces.Count(), 0) << name;
    }
}

// Adding the same indicator twice gives two traces, and one RemoveIndicator takes both.
TEST_F(GraphTracesTest, AddAlwaysAppends)
{
    traces.AddIndicator(Indicator::Ma1Short);
    traces.AddIndicator(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrMvgAvg 6:TrMvgAvg");
    traces.RemoveIndicator(Indicator::Ma1Short);
    EXPECT_EQ(traces.Count(), 0);
}

// MACD adds a line and a histogram on one column, and the call returns the line. The line takes
// MACD1 and MACD2, the histogram takes MACD3 with width 1, and both share one area of size 2.
TEST_F(GraphTracesTest, MacdIsALineAndAHistogramRemovedTogether)
{
    storeDistinctStyles();
    qTrace *line = traces.AddIndicator(Indicator::MacdShort);
    ASSERT_EQ(traces.Count(), 2);
    EXPECT_EQ(line, traces.Item(0));
    const qTrace &histogram = *traces.Item(1);
    EXPECT_EQ(layout(), "26:TrMacd 26:TrMacdHistogram");
    EXPECT_EQ(
        descriptions(),
        (std::vector<std::string>{"Short Term Moving Average Convergence/Divergence",
                                  "Short Term Moving Average Convergence/Divergence Histogram"}));
    EXPECT_EQ(line->TraceColor, distinctColour(TraceStyle::MACD1));
    EXPECT_EQ(line->Width, distinctWidth(TraceStyle::MACD1));
    EXPECT_EQ(line->TraceColor1, distinctColour(TraceStyle::MACD2));
    EXPECT_EQ(line->Width1, distinctWidth(TraceStyle::MACD2));
    EXPECT_EQ(histogram.TraceColor, distinctColour(TraceStyle::MACD3));
    EXPECT_EQ(histogram.Width, 1);
    for (const qTrace *t : {static_cast<const qTrace *>(line), &histogram}) {
        EXPECT_EQ(t->MasterTrace, -1);
        EXPECT_EQ(t->MasterGrid, 1);
        EXPECT_EQ(t->TraceSize, 2);
    }
    // Removing the short MACD takes both of its traces and leaves the long pair of column 27.
    traces.AddIndicator(Indicator::MacdLong);
    traces.RemoveIndicator(Indicator::MacdShort);
    EXPECT_EQ(layout(), "27:TrMacd 27:TrMacdHistogram");
}

// Without the average, the bands are a trace of their own over the prices, with the average's
// description; a second toggle removes them. With the average, toggling merges them into one
// TrMvgAvgAndBoll trace, and toggling again takes them back out.
TEST_F(GraphTracesTest, BandToggleCycles)
{
    traces.ToggleBands(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrBoll");
    EXPECT_EQ(traces.Item(0)->MasterTrace, 0);
    EXPECT_EQ(traces.Item(0)->Description, "Short Term Moving Average 1");
    traces.ToggleBands(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "");

    traces.AddIndicator(Indicator::Ma1Short);
    traces.ToggleBands(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrMvgAvgAndBoll");
    traces.ToggleBands(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrMvgAvg");
    traces.ToggleBands(Indicator::Ma1Short);
    traces.RemoveIndicator(Indicator::Ma1Short); // the bands stay on their own
    EXPECT_EQ(layout(), "6:TrBoll");
    // A bands-only trace is not an average, so a second removal leaves it.
    traces.RemoveIndicator(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrBoll");

    // The parabolic system has no bands, so the toggle changes nothing.
    traces.ToggleBands(Indicator::PsShort); // no bands
    EXPECT_EQ(layout(), "6:TrBoll");
}

// Volume-average bands take names of their own, not the indicators' names, and MasterTrace 1 draws
// them over the volume.
TEST_F(GraphTracesTest, VolumeAverageBandsAreNamedAndPlacedOverTheVolume)
{
    traces.AddVolumeBars();
    traces.ToggleBands(Indicator::VaShort);
    traces.ToggleBands(Indicator::VaLong);
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"Volume",
                                        "Short Term Volume Moving Average 1",
                                        "Long Term Volume Moving Average"}));
    EXPECT_EQ(traces.Item(1)->MasterTrace, 1);
    EXPECT_EQ(traces.Item(0)->TraceColor, clNavy); // a toggle leaves the volume colour alone
}

// Bands toggled on first stay a separate trace when the average is added, and so outlive its
// removal.
TEST_F(GraphTracesTest, BandsAddedBeforeTheAverageStayWhenTheAverageGoes)
{
    traces.ToggleBands(Indicator::Ema2Long);
    traces.AddIndicator(Indicator::Ema2Long);
    EXPECT_EQ(layout(), "13:TrBoll 13:TrMvgAvg");
    traces.RemoveIndicator(Indicator::Ema2Long);
    EXPECT_EQ(layout(), "13:TrBoll");

    traces.AddIndicator(Indicator::Ema2Long);
    traces.ToggleBands(Indicator::Ema2Long); // hides the bands, keeps the average
    EXPECT_EQ(layout(), "13:TrMvgAvg");
}

// The overlay on link 1 uses column 6 too, yet none of the link-0 indicator operations touch it;
// the bands are appended after it.
TEST_F(GraphTracesTest, IndicatorOperationsLeaveOverlayTracesAlone)
{
    traces.AddOverlayTrace(1, 6, "Other");
    traces.AddIndicator(Indicator::Ma1Short);
    traces.RemoveIndicator(Indicator::Ma1Short);
    traces.ToggleBands(Indicator::Ma1Short);
    EXPECT_EQ(layout(), "6:TrLine 6:TrBoll");
}

// Free-style lines are numbered FreeStyle1, FreeStyle2 and so on. They have no column (-1), are
// black and are drawn over the prices. The third line keeps its own two dates and prices.
TEST_F(GraphTracesTest, FreeStyleLinesTakeTheNextFreeNumber)
{
    for (int i = 0; i < 3; ++i)
        traces.AddFreeStyleLine(0, 45000 + i, 1.5f, 45010 + i, 2.5f);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"FreeStyle1", "FreeStyle2", "FreeStyle3"}));
    const qTrace &line = *traces.Item(2);
    EXPECT_EQ(line.FieldIndex, -1);
    EXPECT_EQ(line.TraceType(), TrDateToDate);
    EXPECT_EQ(line.TraceColor, clBlack);
    EXPECT_EQ(line.MasterTrace, 0);
    EXPECT_EQ(line.DateValue, 45002);
    EXPECT_EQ(line.FloatValue, 1.5f);
    EXPECT_EQ(line.DateValue1, 45012);
    EXPECT_EQ(line.FloatValue1, 2.5f);

    // With no free-style lines left, numbering starts again at 1.
    traces.DeleteFreeStyleLines();
    EXPECT_EQ(traces.AddFreeStyleLine(1, 1, 1, 2, 2)->Description, "FreeStyle1");

    traces.AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 2);
    const qTrace &gann = *traces.AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 2);
    EXPECT_EQ(gann.Description, "GannST2");
    EXPECT_EQ(gann.TraceColor, clRed);
    EXPECT_EQ(gann.Width, 2);
    // Only GannST lines exist, so the GannLT prefix starts at 1.
    EXPECT_EQ(traces.NextFreeNumber("GannLT"), 1);
}

// Only drawn lines (column -1) count. Of these names only FreeStyle1 and FreeStyle3 give numbers:
// the bare prefix, a letter, a space and a number too large for an int give none.
TEST_F(GraphTracesTest, NextFreeNumberSkipsTheRemovedAndTheUnreadable)
{
    for (const char *name : {"FreeStyle1",
                             "FreeStyle3",
                             "FreeStyle",
                             "FreeStyleX9",
                             "FreeStyle 2x",
                             "FreeStyle99999999999"}) {
        qTrace *line = traces.NewTrace();
        line->FieldIndex = -1;
        line->Description = name;
    }
    qTrace *notDrawn = traces.NewTrace(); // not a drawn line: its number does not count
    notDrawn->Description = "FreeStyle50";
    // The result is one past the highest number, 3 + 1 = 4, so the gap at 2 is not reused.
    // FreeStyle50 is ignored because it is not a drawn line.
    EXPECT_EQ(traces.NextFreeNumber("FreeStyle"), 4);

    qTrace *top = traces.NewTrace();
    top->FieldIndex = -1;
    top->Description = "FreeStyle2147483647";
    EXPECT_EQ(traces.NextFreeNumber("FreeStyle"), 2147483647); // never past the largest integer
}

TEST_F(GraphTracesTest, DeletionsOfDrawnLinesTakeEveryMatch)
{
    traces.AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 2);
    traces.AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 2);
    traces.AddNumberedLine(0, "BreakOutLT", 1, 1, 2, 2, clRed, 2);
    traces.AddFreeStyleLine(0, 1, 1, 2, 2);
    traces.AddNumberedLine(0, "GannLT", 1, 1, 2, 2, clRed, 2);
    traces.SetStopLoss(1, 1);

    // Both GannST lines go, leaving BreakOutLT1, FreeStyle1, GannLT1 and the stop loss.
    traces.DeleteGannSTLines();
    EXPECT_EQ(descriptions().size(), 4u);
    EXPECT_EQ(descriptions()[0], "BreakOutLT1");
    traces.DeleteGannLines();
    // FreeStyle1 is now first, so DeleteGannLines took the break-out line along with GannLT1.
    EXPECT_EQ(descriptions()[0], "FreeStyle1");
    traces.AddNumberedLine(0, "Gann", 1, 1, 2, 2, clRed, 2);
    // This takes the free-style line and Gann1 and leaves only the stop loss.
    traces.DeleteDrawnLines();
    ASSERT_EQ(traces.Count(), 1);
    EXPECT_TRUE(traces.Item(0)->Description.starts_with("Stop Loss"));
}

TEST_F(GraphTracesTest, StopLossStartGainAndDateLineAreKeptOnce)
{
    double date = -1;
    float price = -1;
    // With no stop loss, the getter returns nullptr and leaves both outputs as they were.
    EXPECT_EQ(traces.GetStopLoss(date, price), nullptr);
    EXPECT_EQ(date, -1);
    EXPECT_EQ(price, -1);

    // Setting a stop loss, start gain or date line again moves the one existing trace rather than
    // adding one, so three kinds make three traces.
    qTrace *stop = traces.SetStopLoss(45000, 2.5f);
    EXPECT_EQ(traces.SetStopLoss(45001, 2.75f), stop);
    qTrace *gain = traces.SetStartGain(45002, 3.5f);
    qTrace *dateLine = traces.SetDateLine(45003);
    EXPECT_EQ(traces.SetDateLine(45004), dateLine);
    EXPECT_EQ(traces.Count(), 3);

    EXPECT_EQ(traces.GetStopLoss(date, price), stop);
    EXPECT_EQ(date, 45001);
    EXPECT_EQ(price, 2.75f);
    EXPECT_EQ(traces.GetStartGain(date, price), gain);
    EXPECT_EQ(date, 45002);
    EXPECT_EQ(price, 3.5f);

    // The stop loss and start gain are horizontal lines from a date over the prices. Draw
    // positions 0 and 1 set them apart.
    EXPECT_EQ(stop->TraceType(), TrHorizFromDate);
    EXPECT_EQ(stop->TraceColor, clRed);
    EXPECT_EQ(stop->MasterTrace, 0);
    EXPECT_EQ(stop->DrawPosition, 0);
    EXPECT_EQ(stop->FieldIndex, -1);
    EXPECT_EQ(
        stop->Description,
        "Stop Loss : Drag to set the price for auto adding to the Stop Loss Portfolio if newly "
        "downloaded data is below this value");
    EXPECT_EQ(gain->TraceColor, clGreen);
    EXPECT_EQ(gain->DrawPosition, 1);
    EXPECT_EQ(
        gain->Description,
        "Start Gain : Drag to set the price for auto adding to the Start Gain Portfolio if newly "
        "downloaded data exceeds this value");
    EXPECT_EQ(dateLine->TraceType(), TrVertical);
    EXPECT_EQ(dateLine->TraceColor, clBlue);
    // The date line keeps its date in FloatValue and has an area of its own.
    EXPECT_EQ(dateLine->FloatValue, 45004.0f);
    EXPECT_EQ(dateLine->MasterTrace, -1);
    EXPECT_EQ(dateLine->Description,
              "Date Line : Drag this triangle sideways to show the lights at the given date");
}

// An overlay trace is an olive line over its own link and column, with its own area (MasterTrace
// -1) and MasterGrid 0.
TEST_F(GraphTracesTest, OverlayTraces)
{
    qTrace *overlay = traces.AddOverlayTrace(2, 1, "BHP");
    EXPECT_EQ(overlay->DataSource, 2);
    EXPECT_EQ(overlay->FieldIndex, 1);
    EXPECT_EQ(overlay->TraceColor, clOlive);
    EXPECT_EQ(overlay->MasterGrid, 0);
    EXPECT_EQ(overlay->MasterTrace, -1);
    EXPECT_EQ(overlay->TraceType(), TrLine);
    EXPECT_EQ(overlay->Description, "BHP");
    traces.AddOverlayTrace(1, 1, "RIO");
    // The delete matches both link and column, so RIO on link 1 stays.
    traces.DeleteOverlayTrace(2, 1);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"RIO"}));
}

// The styles are stored after the traces are made, so every new colour here comes from
// RefreshStyles, matched by each trace's column.
TEST_F(GraphTracesTest, RefreshTakesTheStylesAnewByColumn)
{
    traces.ShowPriceOhlc();
    traces.AddVolumeBars();
    traces.AddIndicator(Indicator::MacdShort);
    traces.AddIndicator(Indicator::Ma2Long);
    traces.AddIndicator(Indicator::VsLong);
    traces.AddOverlayTrace(1, 1, "Overlay");
    traces.SetStopLoss(1, 1);
    storeDistinctStyles();
    traces.RefreshStyles();

    using enum TraceStyle;
    const qTrace &price = *traces.Item(0), &volume = *traces.Item(1), &line = *traces.Item(2),
                 &histogram = *traces.Item(3), &average = *traces.Item(4), &vs = *traces.Item(5),
                 &overlay = *traces.Item(6), &stop = *traces.Item(7);
    EXPECT_EQ(price.TraceColor, distinctColour(CS1));
    EXPECT_EQ(price.TraceColor1, distinctColour(CS2));
    // The price width stays 1 while its colours change.
    EXPECT_EQ(price.Width, 1);
    // The volume stays gray, since the MACD shares its area.
    EXPECT_EQ(volume.TraceColor, clGray);
    EXPECT_EQ(line.TraceColor, distinctColour(MACD1));
    EXPECT_EQ(line.TraceColor1, distinctColour(MACD2));
    EXPECT_EQ(line.Width1, distinctWidth(MACD2));
    EXPECT_EQ(histogram.TraceColor, distinctColour(MACD3));
    // The histogram takes MACD3's colour but MACD1's width.
    EXPECT_EQ(histogram.Width, distinctWidth(MACD1));
    EXPECT_EQ(average.TraceColor, distinctColour(LMA21));
    EXPECT_EQ(average.TraceColor1, distinctColour(LMA22));
    EXPECT_EQ(average.TraceColor2, distinctColour(LMA23));
    EXPECT_EQ(average.Width2, distinctWidth(LMA23));
    EXPECT_EQ(vs.TraceColor, distinctColour(LVS1));
    EXPECT_EQ(vs.Width, distinctWidth(LVS1));
    // The overlay and the stop loss keep their fixed colours.
    EXPECT_EQ(overlay.TraceColor, clOlive);
    EXPECT_EQ(stop.TraceColor, clRed);
}

// Three traces sit on link 0 at columns 25, 31 and 24, and one on link 1 at column 25.
TEST_F(GraphTracesTest, RemoveLongMaeAndBreakOutTakesThoseColumnsOfTheMainLink)
{
    for (const auto &[link, column] :
         {std::pair{0, 25}, std::pair{0, 31}, std::pair{1, 25}, std::pair{0, 24}}) {
        qTrace *trace = traces.NewTrace();
        trace->DataSource = link;
        trace->FieldIndex = column;
    }
    traces.RemoveLongMaeAndBreakOut();
    // Only columns 25 and 31 of link 0 are removed. The link-1 trace on column 25 and the
    // column-24 trace stay, in their order.
    EXPECT_EQ(layout(), "25:TrLine 24:TrLine");
}

} // namespace
} // namespace qb
