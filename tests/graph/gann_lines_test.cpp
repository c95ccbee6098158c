// The Gann and break-out lines from the states of the break-out columns: one segment or two between
// the confirmed swings, the crossing searches, the long-term kinds on the weeks' last records with
// daily counts, unknown states once, and the saved toolbar state that draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "platform/number_format.h"

namespace qb {
namespace {

using test::kMonday;

struct Day
{
    double low, high;
    int state = 0; // of the break-out column
};

class GannTest : public test::GraphFixture
{
protected:
    // One weekday per entry from the Monday; the states go into the column.
    void loadDays(const std::vector<Day> &entries, int column)
    {
        days = test::weekdays(kMonday, static_cast<int>(entries.size() + 4) / 5);
        days.resize(entries.size());
        test::PriceRows rows;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Day &d = entries[i];
            rows.day(days[i], d.low, d.low, d.high, d.high, 100);
            if (d.state != 0)
                rows.with(column, d.state);
        }
        load(rows);
    }
    // "NAME COLOUR dI VALUE dJ VALUE" of each date-to-date line, dates as indexes of the days.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        const qGraphTraces &traces = graph.Traces();
        for (int i = 0; i < traces.Count(); ++i) {
            const qTrace &t = *traces.Item(i);
            EXPECT_EQ(t.Width, 2);
            EXPECT_EQ(t.MasterTrace, 0);
            std::string line = t.Description;
            line += t.TraceColor == clGreen ? " green " : " red ";
            line += day(t.DateValue) + " " + formatGeneral(t.FloatValue, 7) + " ";
            line += day(t.DateValue1) + " " + formatGeneral(t.FloatValue1, 7);
            out.push_back(line);
        }
        return out;
    }
    std::string day(double date) const
    {
        const auto at = std::find(days.begin(), days.end(), date);
        std::string text = "d";
        text += at == days.end() ? "?" : std::to_string(at - days.begin());
        return text;
    }

    std::vector<DayNumber> days;
};

TEST_F(GannTest, SwingsBecomeSegmentsSplitWhereThePriceCrossedAnEarlierSwing)
{
    const Day plain{10, 11};
    const struct
    {
        const char *name;
        std::vector<Day> days;
        std::vector<std::string> lines;
    } cases[] = {
        {"no states", {plain, plain, plain}, {}},
        {"a high confirmed, then a low of the same direction: one green segment each",
         {plain, {9.5, 10, 8}, {9, 10.5, 13}, {9.8, 10.4, 4}},
         {"GannST1 green d0 10 d1 10", "GannST2 green d1 10 d2 9"}},
        {"levels 0.00003 apart are never split",
         {plain, {9.5, 10, 8}, {9, 10.5, 13}, {9.99997, 10.4, 2}, {9.8, 10.4, 4}},
         {"GannST1 green d0 10 d1 10", "GannST2 red d1 10 d3 9.99997"}},
        {"a rise above the high pivot within its days splits the fall there",
         {plain, {10, 12, 10}, {9, 11.5, 13}, {10, 12.5}, {9.5, 11, 4}},
         {"GannST1 red d0 10 d1 12", "GannST2 red d1 12 d3 10.5", "GannST3 green d3 10.5 d2 9"}},
        {"no rise above it: one segment",
         {plain, {10, 12, 10}, {9, 11.5, 13}, {10, 11.9}, {9.5, 11, 4}},
         {"GannST1 red d0 10 d1 12", "GannST2 green d1 12 d2 9"}},
        {"a fall below the low pivot splits at its level, counted back from the candidate",
         {plain, {9, 10, 3}, {9.5, 10.5, 5}, {9.6, 10.4, 13}, {8, 10, 2}, {8.5, 9, 4}},
         {"GannST1 green d0 11 d1 9",
          "GannST2 green d1 9 d2 10.5",
          "GannST3 green d2 10.5 d3 9",
          "GannST4 red d3 9 d4 8"}},
    };
    for (const auto &c : cases) {
        loadDays(c.days, spBOSHORT);
        graph.Traces().DeleteGannLines();
        host.repaints = 0;
        graph.AddGann(true, false, false, false);
        EXPECT_EQ(lines(), c.lines) << c.name;
        EXPECT_EQ(host.repaints, 1);
        EXPECT_TRUE(data.Eof()) << c.name;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(GannTest, LongTermKindsChangeOnTheWeeksLastRecordAndCountDays)
{
    // Five weeks of days between 9.8 and 10.2; the states on the Fridays, one on a Wednesday.
    std::vector<Day> entries(25, Day{9.8, 10.2});
    entries[0] = {10, 11};
    entries[2].state = 13; // a Wednesday: not looked at
    entries[4] = {9, 10, 3};
    entries[9] = {9.5, 10.5, 5};
    entries[14] = {9.6, 10.4, 13};
    entries[19] = {8, 10, 2};
    entries[24] = {8.5, 9, 4};
    loadDays(entries, spBOLONG);
    graph.AddGann(false, false, true, false);
    // The high pivot was confirmed 10 days before: 10 x (9 - 8) / (10.5 - 8) = 4 days back from the
    // candidate's day.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"GannLT1 green d0 11 d4 9",
                                        "GannLT2 green d4 9 d9 10.5",
                                        "GannLT3 green d9 10.5 d15 9",
                                        "GannLT4 red d15 9 d19 8"}));
    graph.Traces().DeleteGannLines();
    graph.AddGann(true, true, false, false); // the short-term kinds read the other column
    EXPECT_TRUE(lines().empty());
}

// A column value whose Gann state is `gann` and whose break-out bits hold `breakOut`.
float bothStates(int gann, int breakOut)
{
    const std::uint32_t bits = floatBits(static_cast<float>(gann));
    return floatFromBits((bits & ~(31u << 6)) | (static_cast<std::uint32_t>(breakOut) << 6));
}

TEST_F(GannTest, AnUnknownStateIsReportedOnceAndTheOtherKindReadsItsOwnBits)
{
    days = test::weekdays(kMonday, 1);
    test::PriceRows rows;
    rows.day(days[0], 10, 10, 11, 11, 1).with(spBOSHORT, bothStates(9, 0));
    rows.day(days[1], 9.5, 9.5, 10, 10, 1).with(spBOSHORT, bothStates(9, 8));
    rows.day(days[2], 9, 9, 10.5, 10.5, 1).with(spBOSHORT, bothStates(25, 13));
    rows.day(days[3], 9, 9, 10.5, 10.5, 1).with(spBOSHORT, std::numeric_limits<double>::quiet_NaN());
    load(rows);
    ASSERT_EQ(GetGannBuySellHold(bothStates(9, 8)), 9);
    graph.AddGann(true, true, false, false);
    EXPECT_EQ(lines(), std::vector<std::string>{"BreakOutST1 green d0 10 d1 10"});
    EXPECT_EQ(messages(),
              std::vector<std::string>{"TrGann: Unknown response from GetGannBuySellHold"});

    // Each call reports anew.
    graph.AddGann(true, false, false, false);
    EXPECT_EQ(messages().size(), 2u);
}

TEST_F(GannTest, TheSavedToolbarStateDrawsTheGannLinesOnly)
{
    days = test::weekdays(kMonday, 1);
    test::PriceRows rows;
    rows.day(days[0], 10, 10, 11, 11, 1);
    rows.day(days[1], 9.5, 9.5, 10, 10, 1).with(spBOSHORT, bothStates(8, 8));
    rows.day(days[2], 9, 9, 10.5, 10.5, 1).with(spBOSHORT, bothStates(13, 13));
    load(rows);
    GraphDisplayOptions record{};
    record[27] = 1;
    graph.ApplyDisplayOptions(record, 2);
    EXPECT_EQ(lines(), std::vector<std::string>{"GannST1 green d0 10 d1 10"});

    // Without data, or with no kind asked for, nothing is added; the graph repaints all the same.
    graph.Traces().DeleteGannLines();
    host.repaints = 0;
    graph.AddGann(false, false, false, false);
    graph.SetDataSource(nullptr);
    graph.AddGann(true, true, true, true);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(host.repaints, 2);
}

TEST_F(GannTest, CrossingSearchesFailWhenNothingCrosses)
{
    loadDays({{10, 11}, {9, 10}, {9.5, 12}, {8, 9}}, spBOSHORT);
    data.Last();
    double found = -1;
    std::int32_t count = -1;
    EXPECT_TRUE(graph.FindHighAbove(3, found, count, 11.5f, days[0]));
    EXPECT_EQ(found, days[2]);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(data.RecNo(), 4);                                         // the cursor came back
    EXPECT_FALSE(graph.FindHighAbove(1, found, count, 11.5f, days[0])); // not within one record
    EXPECT_FALSE(graph.FindHighAbove(9, found, count, 12, days[0]));    // nothing above
    EXPECT_TRUE(graph.FindLowBelow(9, found, count, 8.5f, days[1]));
    EXPECT_EQ(found, days[3]);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(graph.FindLowBelow(9, found, count, 8.5f, days[0] - 1)); // no such day
    EXPECT_EQ(count, 0);
    EXPECT_EQ(data.RecNo(), 4);
}

} // namespace
} // namespace qb
