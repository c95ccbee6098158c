// The hint for a bar: the day's or the week's date, prices and volume, the values of the indicator
// traces by their type, and the labels dropped from eight traces on.
#include <gtest/gtest.h>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "platform/number_format.h"

namespace qb {
namespace {

using test::kMonday;

// Bars of 3 pixels from x 10, the window from the first record.
class HintTest : public test::GraphFixture
{
protected:
    HintTest()
    {
        graph.SetKind(gkXY);
        graph.XOrigin = 10;
        graph.XStep = 3;
        graph.Traces().ShowPriceAsBars();
        graph.Traces().AddVolumeBars();
    }
    std::string hintAt(std::size_t bar)
    {
        std::string text;
        graph.GetHintText(10 + 3 * static_cast<std::int32_t>(bar) + 2, 100, text);
        return text;
    }
};

TEST_F(HintTest, ADaysPricesVolumeAndIndicatorValues)
{
    float average = 0, bandWidth = 0, macd = 0, signal = 0;
    const float ma = PackValuePair(10.5f, 0.4f), pair = PackValuePair(0.5f, 0.25f);
    UnpackValuePair(ma, average, bandWidth);
    UnpackValuePair(pair, macd, signal);
    test::PriceRows rows;
    rows.day(kMonday, 1, 1, 1, 1, 1);
    rows.day(kMonday + 1, 12.345, 11.5, 1234.5, 12.3456, 2500000000.0)
        .with(spMA1SHORT, ma)
        .with(spPSSHORT, 12.345)
        .with(spPSLONG, 123.45)
        .with(spDMSHORT, PackDirectionalMovement(31.2f, 25, 18))
        .with(spRSISHORT, PackRsiValue(47, 21))
        .with(spCDSHORT, pair);
    load(rows);
    EXPECT_EQ(hintAt(1),
              "02/01/2024  Open:12.345  Low:11.500  High:1235  Close:12.346  Volume:2500000000");

    qGraphTraces &traces = graph.Traces();
    traces.AddIndicator(Indicator::DmShort);
    traces.AddIndicator(Indicator::RsiShort);
    traces.AddIndicator(Indicator::Ma1Short);
    traces.AddIndicator(Indicator::PsShort); // six traces
    const std::string values = "  (25.0:18.0=31.0  47.0  " + formatGeneral(average, 6) + "  12.30";
    EXPECT_EQ(hintAt(1),
              "02/01/2024  Open:12.345  Low:11.500  High:1235  Close:12.346  Volume:2500000000"
                  + values + ")");

    // From eight traces on the numbers stand without labels.
    traces.AddIndicator(Indicator::MacdShort); // its line and its histogram
    EXPECT_EQ(hintAt(1),
              "02/01/2024  12.345  11.500  1235  12.346  2500000000" + values + "  "
                  + formatGeneral(macd, 6) + ":" + formatGeneral(signal, 6) + "  )");

    traces.ToggleBands(Indicator::Ma1Short);
    traces.AddIndicator(Indicator::PsLong);
    const std::string text = hintAt(1);
    EXPECT_NE(text.find("  " + formatGeneral(average, 6) + "," + formatGeneral(bandWidth, 6) + "  "),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("  123)")) << text;
}

TEST_F(HintTest, AWeeksFirstOpenLowestLowHighestHighLastCloseAndSummedVolume)
{
    test::PriceRows rows;
    for (int day = 0; day < 5; ++day) // Monday 1 to Friday 5 January
        rows.day(kMonday + day, 1, 1, 1, 1, 1);
    rows.day(kMonday + 7, 5.5, 5.2, 6.1, 5.9, 2e9) // Monday 8 January
        .day(kMonday + 8, 5.9, 4.75, 6.0, 5.0, 2e9)
        .day(kMonday + 9, 5.0, 4.9, 7.25, 6.5, 2e9)
        .with(spDMSHORT, PackDirectionalMovement(20, 30, 10))
        .day(kMonday + 12, 6.5, 6.0, 7.0, 6.75, 2e9) // Saturday 13 January, still that week
        .day(kMonday + 14, 8, 8, 8, 8, 100)          // Monday 15 January
        .day(kMonday + 15, 9, 7.5, 9.5, 9, 200);
    load(rows);
    graph.SetTimeBase(1);
    const std::string secondWeek
        = "08/01/2024  Open:5.500  Low:4.750  High:7.250  Close:6.750  Volume:8000000000";
    EXPECT_EQ(hintAt(1), secondWeek);
    // Beyond the last week: the last week from its first record.
    const std::string lastWeek
        = "15/01/2024  Open:8.000  Low:7.500  High:9.500  Close:9.000  Volume:300";
    EXPECT_EQ(hintAt(2), lastWeek);
    EXPECT_EQ(hintAt(40), lastWeek);

    // The indicator values are the week's first record's.
    graph.Traces().AddIndicator(Indicator::DmShort);
    EXPECT_EQ(hintAt(1), secondWeek + "  (0.0:0.0=0.0)");
}

} // namespace
} // namespace qb
