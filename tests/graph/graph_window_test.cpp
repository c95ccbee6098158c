// The graph's window of visible records over real price tables: daily and weekly placement, the week
// being drawn, the record under an x pixel, scrolling, zoom, the Date Line moves, and tables whose
// dates are NULL, repeated or not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "graph/week_walk.h"
#include "platform/database.h"

namespace qb {
namespace {

using test::kMonday;

// Fixture for the window tests; each helper loads a table through the fixture's `load` and then
// works on the shared `graph`, `data` and `host`.
class GraphWindowTest : public test::GraphFixture
{
protected:
    // Returns the date under pixel `x`, and fails the test naming `x` when the graph finds no
    // record there.
    DayNumber xDate(std::int32_t x)
    {
        // Starts at -1 so that a lookup that fails and leaves the value untouched shows up as -1
        // in the comparison.
        double date = -1;
        EXPECT_TRUE(graph.GetXDate(x, date)) << x;
        return date;
    }
    // Mon 1 to Fri 5 January, Saturday 6, Mon 8 to `lastDay` January 2024.
    void loadWeekWithSaturday(int lastDay)
    {
        // Records kMonday to kMonday + 4, then Saturday as kMonday + 5, then from Monday 8 at
        // kMonday + 7, one record a day up to `lastDay`.
        std::vector<DayNumber> days = test::weekdays(kMonday, 1);
        days.push_back(kMonday + 5);
        for (int day = 8; day <= lastDay; ++day)
            days.push_back(kMonday + day - 1);
        load(days);
    }
    // Loads `records` days from 45000, puts the cursor on the last one and places the window for
    // `width` pixels of bars `step` wide, counting back from that cursor.
    void placeDaily(int records, std::int32_t step, std::int32_t width)
    {
        load(test::consecutiveDays(45000, records));
        data.Last();
        graph.XStep = step;
        ASSERT_TRUE(graph.SetFirstVisibleDate(width));
    }
};

// 60 / 3 gives 20 bars; keeping 4 free walks 16 records back from the last (45099) to 45083, while
// the scroll bar runs from 0 to the record count.
TEST_F(GraphWindowTest, DailyWindowLeavesFourBarsFreeOnTheRight)
{
    placeDaily(100, 3, 60); // 20 bars fit, 16 are used
    EXPECT_EQ(firstVisibleDate(), 45000 + 83);
    EXPECT_EQ(graph.ScrollBar().position, 84);
    EXPECT_EQ(graph.ScrollBar().min, 0);
    EXPECT_EQ(graph.ScrollBar().max, 100);
    EXPECT_EQ(host.bar, graph.ScrollBar());
    EXPECT_TRUE(messages().empty());
}

TEST_F(GraphWindowTest, DailyWindowOfRecordsThatAllFitStartsAtTheFirst)
{
    // Ten records need fewer than the 16 bars, so the walk back stops at the first record and the
    // position is 0.
    placeDaily(10, 3, 60);
    EXPECT_EQ(firstVisibleDate(), 45000);
    EXPECT_EQ(graph.ScrollBar().position, 0);
    EXPECT_EQ(graph.ScrollBar().max, 10);
}

// Three bars less four free is a walk of one record forward, which cannot pass the last record;
// the position then equals max, not beyond it.
TEST_F(GraphWindowTest, DailyWindowOfThreeBarsStaysOnTheLastRecordWithTheScrollBarInRange)
{
    placeDaily(10, 20, 60); // 3 bars fit: one record forward from the last
    EXPECT_EQ(firstVisibleDate(), 45009);
    EXPECT_EQ(graph.ScrollBar().position, 10);
    EXPECT_EQ(graph.ScrollBar().max, 10);
}

// An empty table: placement still succeeds but leaves no bookmark, and both lookups fail without
// touching `date`, in daily and weekly time bases.
TEST_F(GraphWindowTest, WindowOfNoRecordsHasNoFirstRecord)
{
    load(std::vector<DayNumber>{});
    EXPECT_TRUE(graph.SetFirstVisibleDate(100));
    EXPECT_FALSE(graph.FirstVisibleBookmark());
    EXPECT_EQ(graph.ScrollBar().max, 0);
    double date = -1;
    EXPECT_FALSE(graph.GetXDate(50, date));
    EXPECT_FALSE(graph.SetStartandEndOfWeekBookmark(date));
    EXPECT_EQ(date, -1);
    graph.SetTimeBase(1);
    EXPECT_TRUE(graph.SetFirstVisibleDate(100));
    EXPECT_TRUE(messages().empty());
}

// Four weeks of weekdays: 23 pixels at 10 per week hold the last two weeks, so the window opens on
// the second week at its Friday, kMonday + 11, and the position counts weeks from zero.
TEST_F(GraphWindowTest, WeeklyWindowStartsAtTheWeekThatOverflows)
{
    load(test::weekdays(kMonday, 4));
    graph.SetTimeBase(1);
    graph.XStep = 10;
    data.Last();
    ASSERT_TRUE(graph.SetFirstVisibleDate(23));  // room for two weeks: the third overflows
    EXPECT_EQ(firstVisibleDate(), kMonday + 11); // the last record of the second week
    EXPECT_EQ(graph.ScrollBar().position, 1);
    EXPECT_EQ(graph.ScrollBar().max, 4);

    // Placement moves the cursor, so it goes back to the last record before the next placement.
    data.Last();
    ASSERT_TRUE(graph.SetFirstVisibleDate(100)); // every week fits
    EXPECT_EQ(firstVisibleDate(), kMonday);
    EXPECT_EQ(graph.ScrollBar().position, 0);
    EXPECT_EQ(graph.ScrollBar().max, 4);
}

// From Friday 12, one week back lands on Saturday, the end of the first week; another reaches the
// beginning of the table. Forward from there goes to Monday 8 and then ends on the last record.
TEST_F(GraphWindowTest, SaturdayRecordBelongsToTheWeekBeforeIt)
{
    loadWeekWithSaturday(12);
    data.Last();
    walkWeekBack(data);
    EXPECT_EQ(data.date(), kMonday + 5);
    walkWeekBack(data);
    EXPECT_TRUE(data.Bof());
    EXPECT_EQ(data.date(), kMonday);
    walkWeekForward(data);
    EXPECT_EQ(data.date(), kMonday + 7);
    walkWeekForward(data);
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.date(), kMonday + 11);
}

// From the first record the week ends on Saturday and the cursor returns to Monday; six records on
// is Monday 8, whose week ends on Wednesday 10.
TEST_F(GraphWindowTest, WeekBeingDrawnRunsToItsLastRecord)
{
    loadWeekWithSaturday(10);
    double end = 0;
    ASSERT_TRUE(graph.SetStartandEndOfWeekBookmark(end));
    EXPECT_EQ(end, kMonday + 5);
    EXPECT_EQ(data.date(), kMonday); // back on the week's first record
    data.MoveBy(6);
    ASSERT_TRUE(graph.SetStartandEndOfWeekBookmark(end));
    EXPECT_EQ(end, kMonday + 9);
    EXPECT_EQ(data.date(), kMonday + 7);
}

// With the origin at 10 and a step of 200 the record changes at x 60 and 260; pixels left of the
// origin give the first record and those past the end give the last.
TEST_F(GraphWindowTest, DailyDateUnderX)
{
    load(test::consecutiveDays(45000, 10));
    graph.XOrigin = 10;
    graph.XStep = 200;
    const struct
    {
        std::int32_t x;
        DayNumber date;
    } cases[] = {
        {10, 45000},
        {11, 45000},
        {60, 45001},
        {160, 45001},
        {210, 45001},
        {211, 45001},
        {260, 45002},
        {5000, 45009},
        {-500, 45000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xDate(c.x), c.date) << c.x;

    // 1400 / 200 is 7 bars, less 4 free is 3 records back from 45009, so x 10 is 45006 and x 610,
    // two steps on past 260, is 45009.
    data.Last();
    ASSERT_TRUE(graph.SetFirstVisibleDate(1400)); // 7 bars, 3 of them used: from the 7th record
    EXPECT_EQ(xDate(10), 45006);
    EXPECT_EQ(xDate(610), 45009);
}

// Past the last week, weekly lookups give that week's first trading day, Monday 8, and never
// Wednesday 10.
TEST_F(GraphWindowTest, WeeklyDateUnderXPastTheLastWeekIsItsFirstTradingDay)
{
    loadWeekWithSaturday(10);
    graph.SetTimeBase(1);
    graph.XStep = 10;
    EXPECT_EQ(xDate(0), kMonday);
    EXPECT_EQ(xDate(9), kMonday + 7);
    EXPECT_EQ(xDate(10), kMonday + 7);
    EXPECT_EQ(xDate(20), kMonday + 7);
    EXPECT_EQ(xDate(5000), kMonday + 7);
}

// Reloading the table leaves the graph's bookmark unknown to the new data, so the lookup fails,
// keeps `date` and reports the message shown.
TEST_F(GraphWindowTest, StaleWindowIsALocationError)
{
    placeDaily(10, 3, 12);
    Database db(dir / "prices1.db");
    data.loadStockPriceTable(db); // the view reloaded the table behind the graph's back
    double date = -1;
    EXPECT_FALSE(graph.GetXDate(10, date));
    EXPECT_EQ(date, -1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"GetXDate: Location Error - Record not found"}));
}

// Scrolling to a position inside the table moves the first visible record there and repaints once;
// a negative position is written back as 0.
TEST_F(GraphWindowTest, DailyScroll)
{
    placeDaily(10, 3, 12);
    host.repaints = 0;
    std::int32_t position = 4;
    graph.ScrollBarScroll(position);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(firstVisibleDate(), 45004);
    EXPECT_FALSE(graph.RescalePending());
    EXPECT_EQ(graph.ScrollBar().position, 4);
    EXPECT_EQ(host.repaints, 1);

    position = -3;
    graph.ScrollBarScroll(position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(firstVisibleDate(), 45000);
}

// Position 10 is max and 500 is past it: both end with a rescale pending and no bookmark, and the
// bar's position is kept within max.
TEST_F(GraphWindowTest, ScrollToTheEndPlacesTheWindowAsARescale)
{
    placeDaily(10, 3, 12);
    for (std::int32_t end : {10, 500}) {
        std::int32_t position = end;
        graph.ScrollBarScroll(position);
        EXPECT_TRUE(graph.RescalePending()) << end;
        EXPECT_FALSE(graph.FirstVisibleBookmark()) << end;
        EXPECT_LE(graph.ScrollBar().position, graph.ScrollBar().max) << end;
    }
}

// Weekly position 2 is the third week, whose Monday is kMonday + 14; position 4, the week count,
// asks for a rescale.
TEST_F(GraphWindowTest, WeeklyScroll)
{
    load(test::weekdays(kMonday, 4));
    graph.SetTimeBase(1);
    std::int32_t position = 2;
    graph.ScrollBarScroll(position);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(firstVisibleDate(), kMonday + 14);
    EXPECT_FALSE(graph.RescalePending());
    position = 4;
    graph.ScrollBarScroll(position);
    EXPECT_TRUE(graph.RescalePending());
}

// Width 1 is the floor: zooming out there changes nothing and does not repaint.
TEST_F(GraphWindowTest, ZoomOutStopsAtOne)
{
    graph.ZoomOut();
    EXPECT_EQ(graph.OneXWidth, 1);
    EXPECT_EQ(host.repaints, 0);
    graph.OneXWidth = 3;
    graph.ZoomOut();
    EXPECT_EQ(graph.OneXWidth, 2);
    EXPECT_EQ(host.repaints, 1);
}

// Each zoom in widens by one and repaints, even with no data or with a current date that has no
// record to place the window on.
TEST_F(GraphWindowTest, ZoomInWidensAlsoWithoutAWindowToPlace)
{
    graph.ZoomIn(); // no data, no traces
    EXPECT_EQ(graph.OneXWidth, 2);
    load(test::consecutiveDays(45000, 10));
    graph.Traces().ShowPriceOhlc();
    graph.SetCurrentDate(44000); // no record that day
    graph.ZoomIn();
    EXPECT_EQ(graph.OneXWidth, 3);
    EXPECT_FALSE(graph.FirstVisibleBookmark());
    EXPECT_EQ(host.repaints, 2);
}

// The zoom takes the new step from the new width and places the window back from the current date
// set below, not from the cursor's place.
TEST_F(GraphWindowTest, ZoomInKeepsTheLastDrawnRecordAtTheRightWithTheNewBarStep)
{
    load(test::consecutiveDays(45000, 300));
    graph.Traces().ShowPriceAsCandles();
    graph.Traces().Item(0)->PlaceInRect({10, 0, 710, 400}); // 695 pixels wide
    ASSERT_EQ(graph.Traces().Item(0)->GetArea().right, 705);
    graph.XStep = 4;             // candles at width 1
    graph.SetCurrentDate(45249); // the 250th record was drawn last
    graph.ZoomIn();
    EXPECT_EQ(graph.OneXWidth, 2);
    EXPECT_EQ(graph.XStep, 7);
    // 100 bars of 7 pixels fill the width; 96 of them end at the 250th record.
    EXPECT_EQ(firstVisibleDate(), 45000 + 153);
    EXPECT_EQ(graph.ScrollBar().position, 204);
}

// A Date Line on the first record moves back onto the same date and still reports success; every
// move that succeeds repaints.
TEST_F(GraphWindowTest, DateLineMovesOneRecord)
{
    load(test::consecutiveDays(45000, 5));
    qTrace *line = graph.Traces().SetDateLine(45000);
    line->Lastx = 1;                       // drawn by the last paint
    EXPECT_TRUE(graph.MoveDateLineBack()); // on the first record: found, the same date again
    EXPECT_EQ(line->FloatValue, 45000.0f);
    graph.MoveDateLineForward();
    graph.MoveDateLineForward();
    EXPECT_EQ(line->FloatValue, 45002.0f);
    EXPECT_EQ(host.repaints, 3);

    // Each failing move below returns false, keeps the line's date and does not repaint.
    line->FloatValue = 44000; // no record that day
    EXPECT_FALSE(graph.MoveDateLineBack());
    line->FloatValue = 45002;
    line->Lastx = 0; // not drawn
    EXPECT_FALSE(graph.MoveDateLineBack());
    line->Lastx = 1;
    line->DataSource = 3; // a link that does not exist
    EXPECT_FALSE(graph.MoveDateLineBack());
    EXPECT_EQ(line->FloatValue, 45002.0f);
    EXPECT_EQ(host.repaints, 3);
}

// A price table of another program: no unique date index, dates NULL, repeated, out of order and
// beyond any calendar.
void writeForeignTable(const std::filesystem::path &file)
{
    Database db(file);
    std::string columns;
    // Every column of the price table is declared REAL with no index, so nothing prevents repeated
    // or missing dates.
    for (const FieldDef &field : stockPriceTableDef().fields)
        columns += (columns.empty() ? "" : ", ") + quoteName(field.name) + " REAL";
    db.exec("CREATE TABLE data(" + columns + ")");
    const double inf = std::numeric_limits<double>::infinity();
    // Every row's close is 1e308; the date is the only value that changes between rows.
    Statement insert(db, "INSERT INTO data(STKDATE, CLOSE) VALUES(?1, 1e308)");
    for (double date : {45010.0, 45000.0, 45000.0, -inf, 45003.0, inf, 1e300, 45001.0, -1e300})
        insert.bindDouble(1, date).run();
    // A tenth row with a NULL date, which brings the count to the 10 checked by the test.
    insert.bind(1, Value()).run();
}

// For both time bases, with steps including zero and negative and widths including zero,
// placement, x lookups, scrolling past both ends, week bookmarks and Date Line moves must keep the
// cursor on a record, and no message may be reported.
TEST_F(GraphWindowTest, ForeignDatesNeverLeadOutsideTheTable)
{
    writeForeignTable(dir / "foreign.db");
    Database db(dir / "foreign.db");
    data.loadStockPriceTable(db);
    graph.SetDataSource(&data);
    ASSERT_EQ(data.RecordCount(), 10);
    // RecNo counts from 1, so a cursor on a record lies between 1 and the 10 rows.
    const auto inTable = [&] { return data.RecNo() >= 1 && data.RecNo() <= 10; };
    // Lastx 1 marks the line as drawn, so the moves at the end of each pass are attempted.
    graph.Traces().SetDateLine(45000)->Lastx = 1;
    for (std::int32_t timeBase : {0, 1}) {
        graph.SetTimeBase(timeBase);
        for (std::int32_t step : {1, 3, 0, -2}) {
            graph.XStep = step;
            for (std::int32_t width : {0, 5, 40, 1000}) {
                data.Last();
                ASSERT_TRUE(graph.SetFirstVisibleDate(width));
                EXPECT_TRUE(inTable());
                for (std::int32_t x = -50; x < 200; x += 7) {
                    double date = 0;
                    ASSERT_TRUE(graph.GetXDate(x, date));
                    EXPECT_TRUE(inTable());
                }
            }
        }
        for (std::int32_t position = -3; position < 14; ++position) {
            std::int32_t p = position;
            graph.ScrollBarScroll(p);
            EXPECT_TRUE(inTable());
            double end = 0;
            // The week bookmark is taken from the first record after each scroll, whatever the
            // scroll left.
            data.First();
            EXPECT_TRUE(graph.SetStartandEndOfWeekBookmark(end));
        }
        graph.MoveDateLineBack();
        graph.MoveDateLineForward();
    }
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace qb
