// The signal lights: each rule on plain values, and the lights of a record from its indicator columns
// and those of the day or the week before.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/packed_value.h"
#include "analysis/technique_parameters.h"
#include "graph/graph.h"
#include "graph/graph_support.h"

namespace qb {
namespace {

using test::kMonday;

// Packs an average with its band, 0 unless given, into one float in the layout the indicator
// columns use.
float average(float value, float band = 0)
{
    return PackValuePair(value, band);
}

// B, H and S are the three lights; a missing or non-numeric input gives H in every rule.
TEST(SignalLightRules, EachRuleOnItsValues)
{
    // Each case computes its glyph when the array is built, so the loop only compares and names
    // the case that failed.
    const struct
    {
        const char *what;
        char got, expected;
    } cases[] = {
        {"average rising under a close above it",
         TqGraph::GetAverageGlyph(false, average(9.8f), average(10), 10.5f),
         'B'},
        {"average flat under a close above it",
         TqGraph::GetAverageGlyph(false, average(10), average(10), 10.5f),
         'H'},
        {"average falling over a close below it",
         TqGraph::GetAverageGlyph(false, average(10.2f), average(10), 9.9f),
         'S'},
        {"close on the average",
         TqGraph::GetAverageGlyph(false, average(10.2f), average(10), 10),
         'S'},
        {"close above a rising upper band",
         TqGraph::GetAverageGlyph(true, average(9.9f, 0.4f), average(10, 0.4f), 10.5f),
         'B'},
        {"close inside the bands",
         TqGraph::GetAverageGlyph(true, average(9.9f, 0.4f), average(10, 0.4f), 10.3f),
         'H'},
        {"close below a falling lower band",
         TqGraph::GetAverageGlyph(true, average(10.1f, 0.4f), average(10, 0.4f), 9.5f),
         'S'},
        {"no previous average", TqGraph::GetAverageGlyph(false, kNoValue, average(10), 10.5f), 'H'},
        {"no average", TqGraph::GetAverageGlyph(false, average(9), kNoValue, 10.5f), 'H'},
        {"close on the stop", TqGraph::GetStopGlyph(5.0f, 5.0f), 'S'},
        {"close above the stop", TqGraph::GetStopGlyph(5.0f, 5.01f), 'B'},
        {"no stop", TqGraph::GetStopGlyph(kNoValue, 5.01f), 'H'},
        {"MACD above its signal below zero",
         TqGraph::GetMacdGlyph(PackValuePair(-0.2f, -0.3f)),
         'H'},
        {"MACD below its signal above zero", TqGraph::GetMacdGlyph(PackValuePair(0.1f, 0.2f)), 'H'},
        {"MACD above its signal above zero", TqGraph::GetMacdGlyph(PackValuePair(0.5f, 0.2f)), 'B'},
        {"MACD below its signal below zero",
         TqGraph::GetMacdGlyph(PackValuePair(-0.5f, -0.2f)),
         'S'},
        {"no MACD", TqGraph::GetMacdGlyph(kNoValue), 'H'},
        {"ADX rising above -DI, +DI leading",
         TqGraph::GetDmGlyph(PackDirectionalMovement(24, 30, 20),
                             PackDirectionalMovement(25, 30, 20)),
         'B'},
        {"ADX below -DI",
         TqGraph::GetDmGlyph(PackDirectionalMovement(17, 30, 20),
                             PackDirectionalMovement(18, 30, 20)),
         'H'},
        {"ADX rising above +DI, -DI leading",
         TqGraph::GetDmGlyph(PackDirectionalMovement(34, 20, 30),
                             PackDirectionalMovement(35, 20, 30)),
         'S'},
        {"ADX falling",
         TqGraph::GetDmGlyph(PackDirectionalMovement(26, 30, 20),
                             PackDirectionalMovement(25, 30, 20)),
         'H'},
        {"no directional movement", TqGraph::GetDmGlyph(kNoValue, kNoValue), 'H'},
        {"RSI buy state", TqGraph::GetRsGlyph(PackRsiValue(30, 21)), 'B'},
        {"RSI sell state", TqGraph::GetRsGlyph(PackRsiValue(70, 24)), 'S'},
        {"RSI overbought state", TqGraph::GetRsGlyph(PackRsiValue(75, 22)), 'H'},
        {"no RSI", TqGraph::GetRsGlyph(kNoValue), 'H'},
        {"a stop that is no number",
         TqGraph::GetStopGlyph(std::numeric_limits<float>::quiet_NaN(), 5),
         'H'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

// Lights fixture with a short-term average over 14 days and a long-term one over 7 weeks; the
// tests below change only the long-term unit.
class SignalLightsTest : public test::GraphFixture
{
protected:
    SignalLightsTest()
    {
        parameters.movingAverage1[kShortTerm] = {14, kUnitDays, 0, false};
        parameters.movingAverage1[kLongTerm] = {7, kUnitWeeks, 0, false};
    }
    // Puts the cursor on `day`, reads its lights and checks the cursor came back; every message is
    // kept as "caption: text" and the letters come back as a string.
    std::string lightsOn(DayNumber day)
    {
        EXPECT_TRUE(data.Locate(day));
        // Zero-filled, so a letter the call does not set would not read as H.
        SignalLights letters{};
        GraphMessages met;
        graph.GetLights(parameters, letters, met);
        EXPECT_EQ(data.date(), day); // back on the record
        for (const GraphMessage &m : met.list())
            reported.push_back(m.caption + ": " + m.text);
        return std::string(letters.begin(), letters.end());
    }

    TechniqueParameters parameters;
    std::vector<std::string> reported;
};

// With no record before it, even the stop of 5 under a close of 10 shows H on the first record; on
// the second record it shows B at letter 5.
TEST_F(SignalLightsTest, TheFirstRecordHoldsEverything)
{
    test::PriceRows rows;
    rows.day(kMonday, 10, 10, 10, 10, 10).with(spPSSHORT, 5).with(spMA1SHORT, average(9));
    rows.day(kMonday + 1, 10, 10, 10, 10, 10).with(spPSSHORT, 5).with(spMA1SHORT, average(9));
    load(rows);
    EXPECT_EQ(lightsOn(kMonday), std::string(22, 'H'));
    EXPECT_EQ(lightsOn(kMonday + 1)[5], 'B');
}

TEST_F(SignalLightsTest, DaysCompareWithTheDayBeforeWeeksWithTheLastRecordOfTheWeekBefore)
{
    // Mon 1 to Fri 5 January 2024, a record on Saturday 6, Mon 8 to Wed 10; closes of 10.5. The
    // long-term average fell from Friday to Saturday and rises into the next week.
    test::PriceRows rows;
    // One record a day: open 10, low 10, high 11, close 10.5, volume 100, with the two averages
    // given.
    const auto day = [&](int dayOfMonth, float shortAverage, float longAverage) {
        rows.day(kMonday + dayOfMonth - 1, 10, 10, 11, 10.5, 100)
            .with(spMA1SHORT, average(shortAverage))
            .with(spMA1LONG, average(longAverage));
    };
    for (int d = 1; d <= 5; ++d)
        day(d, 9 + 0.1f * d, 10.5f);
    // Saturday's long average of 9.5 is below Friday's, so it falls into Saturday; from there it
    // rises to 9.9, 10.2, and then 10 on Wednesday.
    day(6, 9.6f, 9.5f);
    day(8, 9.7f, 9.9f);
    day(9, 9.8f, 10.2f);
    day(10, 10, 10);
    load(rows);

    // On Wednesday the short average rose from 9.8 to 10 under the close, so its light is B. In
    // weeks the long one compares with Saturday's 9.5 and rises, giving B; in days it compares
    // with Tuesday's 10.2 and falls, giving H. In the first week there is no week before, so it is
    // H.
    const struct
    {
        const char *what;
        std::int32_t longUnit;
        int dayOfMonth;
        char shortLight, longLight;
    } cases[] = {
        {"weeks: Saturday's record ends the week before", kUnitWeeks, 10, 'B', 'B'},
        {"a unit other than days reads as weeks", -1, 10, 'B', 'B'},
        {"days: Tuesday's record", kUnitDays, 10, 'B', 'H'},
        {"weeks in the data's first week", kUnitWeeks, 3, 'B', 'H'},
    };
    for (const auto &c : cases) {
        parameters.movingAverage1[kLongTerm].unit = c.longUnit;
        const std::string letters = lightsOn(kMonday + c.dayOfMonth - 1);
        EXPECT_EQ(letters[3], c.shortLight) << c.what;
        EXPECT_EQ(letters[12], c.longLight) << c.what;
        EXPECT_EQ(letters.substr(18, 2), "HH") << c.what;
    }
    EXPECT_TRUE(reported.empty());
}

// State 25 on the short RSI is not a known state: its light holds and one message is reported,
// while state 21 on the long RSI still gives B.
TEST_F(SignalLightsTest, AnUnknownRsiStateIsReportedAndHolds)
{
    test::PriceRows rows;
    // A first record, so the second one has a record before it.
    rows.day(kMonday, 10, 10, 10, 10, 10).with(spRSISHORT, PackRsiValue(50, 21));
    rows.day(kMonday + 1, 10, 10, 10, 10, 10)
        .with(spRSISHORT, PackRsiValue(50, 25))
        .with(spRSILONG, PackRsiValue(50, 21));
    load(rows);
    const std::string letters = lightsOn(kMonday + 1);
    EXPECT_EQ(letters[6], 'H');
    EXPECT_EQ(letters[15], 'B');
    EXPECT_EQ(reported, (std::vector<std::string>{"GetRsGlyph: Unknown RSI position light"}));
}

} // namespace
} // namespace qb
