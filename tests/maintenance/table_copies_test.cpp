// The copies between "Stock" and the stocks' own tables and the stocks' last days: what is written
// where, what is left alone, progress lines, and the stocks marked for recalculation.
#include <gtest/gtest.h>

#include "maintenance/table_copies.h"
#include "maintenance_fixture_support.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb::test {
namespace {

// The three days are consecutive day numbers, so kCopyDay1 + 0.5 below falls between the first day
// and the second.
const DayNumber kCopyDay1 = dayNumberFromDate(2024, 2, 5);
const DayNumber kCopyDay2 = kCopyDay1 + 1;
const DayNumber kCopyDay3 = kCopyDay1 + 2;

class TableCopiesTest : public MaintenanceFixture
{};

// Stock is the common table; each stock's own table is named by its code and then its exchange, so
// BHP on ASX is written to BHPASX in the ASX directory.
TEST_F(TableCopiesTest, CopyToOwnTablesWritesEachStockIntoItsListsDirectory)
{
    addStock("ASX", "BHP");
    addStock("NZSE", "AIR");
    addCommonRow("ASX", "BHP", priceDay(kCopyDay1, 10, 9, 11, 10.5, 100));
    addCommonRow("ASX", "BHP", priceDay(kCopyDay2, 10.5, 10, 12, 11, 200));
    addCommonRow("NZSE", "AIR", priceDay(kCopyDay1, 1, 0.9, 1.1, 1.05, 7));

    // The own tables start with no rows, so all three common rows count as written.
    const CopyCounts first = CopyAllStockData(*dm, log);
    EXPECT_EQ(first.written, 3);
    EXPECT_EQ(first.unchanged, 0);
    // There is one progress line per stock, in the order of the combined names (AIRNZSE before
    // BHPASX), not in the order the stocks were added.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Loading AIRNZSE", "Loading BHPASX"}));
    EXPECT_EQ(ownRows("ASX", "BHPASX"), "45327,10,9,11,10.5,100;45328,10.5,10,12,11,200;");
    EXPECT_EQ(ownRows("NZSE", "AIRNZSE"), "45327,1,0.9,1.1,1.05,7;");

    // Nothing differs the second time: nothing is written.
    const CopyCounts second = CopyAllStockData(*dm, log);
    // All three rows now match their own tables, so all three count as unchanged.
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.unchanged, 3);
    EXPECT_EQ(ownRows("ASX", "BHPASX"), "45327,10,9,11,10.5,100;45328,10.5,10,12,11,200;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(TableCopiesTest, CopyToOwnTablesMarksOnlyChangedStocksForRecalculation)
{
    const std::string same = addListedStock("ASX", "SAM", {priceDay(kCopyDay1, 1, 1, 1, 1, 1)});
    const std::string changed = addListedStock("ASX", "CHG", {priceDay(kCopyDay1, 2, 2, 2, 2, 2)});
    addCommonRow("ASX", "SAM", priceDay(kCopyDay1, 1, 1, 1, 1, 1));
    // Only the volume differs, 3 against 2, and that is enough for CHG to count as changed.
    addCommonRow("ASX", "CHG", priceDay(kCopyDay1, 2, 2, 2, 2, 3)); // the volume differs
    // Both stocks start out calculated, so the copy's marking shows in CALCD and in the state
    // files.
    markCalculated("ASX", same);
    markCalculated("ASX", changed);

    CopyAllStockData(*dm, log);
    EXPECT_EQ(ownRows("ASX", changed), "45327,2,2,2,2,3;");
    // The changed stock loses its state files and gets CALCD 0; SAM, whose row matched, keeps
    // CALCD 1 and its files.
    EXPECT_FALSE(hasStateFiles("ASX", changed));
    EXPECT_EQ(rows("SELECT ABBREVPFO, CALCD FROM mainPFO ORDER BY ABBREVPFO"), "CHGASX,0;SAMASX,1;");
    EXPECT_TRUE(hasStateFiles("ASX", same));
}

TEST_F(TableCopiesTest, AFailingStockEndsTheCopyWithItsRowsAsTheyWere)
{
    addListedStock("ASX", "AAA", {priceDay(kCopyDay1, 1, 1, 1, 1, 1)});
    addCommonRow("ASX", "AAA", priceDay(kCopyDay1, 5, 5, 5, 5, 5));
    addCommonRow("ASX", "AAA", priceDay(kCopyDay2, 6, 6, 6, 6, 6));
    // ZZZ has no own table and sorts after AAA, so its empty result shows that the copy stops at
    // the failing stock.
    addCommonRow("ASX", "ZZZ", priceDay(kCopyDay1, 7, 7, 7, 7, 7));
    {
        // The trigger aborts any insert into AAA's own table, and the second common day is new
        // there; the block closes this connection before the copy runs.
        Database own(stockFile("ASX", "AAAASX", ".db"));
        own.exec("CREATE TRIGGER refuse BEFORE INSERT ON " + quoteName(kFileTableName)
                 + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    CopyAllStockData(*dm, log);
    // Exactly one message appears, and its caption names the function and the count of errors.
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "CopyAllStockData 1 Error");
    EXPECT_EQ(ownRows("ASX", "AAAASX"), "45327,1,1,1,1,1;"); // the edit of the first day rolled back
    EXPECT_EQ(log.lines, std::vector<std::string>{"Loading AAAASX"});
    EXPECT_EQ(ownRows("ASX", "ZZZASX"), "");
}

TEST_F(TableCopiesTest, CopyToCommonTakesTheDaysAfterTheStartAndWritesOnlyWhatDiffers)
{
    const std::string key = addListedStock("ASX",
                                           "BHP",
                                           {priceDay(kCopyDay1, 1, 1, 1, 1, 10),
                                            priceDay(kCopyDay2, 2, 2, 2, 2, 20),
                                            priceDay(kCopyDay3, 3, 3, 3, 3, 30)});
    markCalculated("ASX", key);
    // The second day in Stock already matches the own table.
    addCommonRow("ASX", "BHP", priceDay(kCopyDay2, 2, 2, 2, 2, 20));
    // The third day's common row carries other codes and volume 31, where the own table has 30.
    Statement(db(),
              "INSERT INTO Stock(PFOCODE, ABBREV, ABBREVPFO, STKDATE, OPEN, LOW, HIGH, "
              "CLOSE, VOLUME) VALUES('OLD', 'OLD', ?1, ?2, 3, 3, 3, 3, 31)")
        .bind(1, Value(key))
        .bind(2, Value(kCopyDay3))
        .run();

    // Each case holds a start day and the written and unchanged counts expected from it.
    struct Case
    {
        const char *name;
        DayNumber start;
        int written, unchanged;
    };
    // The start day's row and the rows before it stay out; a start without a row of its own begins
    // at the first later day.
    for (const Case &c :
         {Case{"start on a day", kCopyDay1, 1, 1}, Case{"again", kCopyDay1 + 0.5, 0, 2}}) {
        log.lines.clear();
        // With start kCopyDay1, days 2 and 3 are compared: day 2 matches and day 3's volume
        // differs, giving 1 written and 1 unchanged. With kCopyDay1 + 0.5 the same two days follow
        // and both now match, giving 0 and 2. The last argument lies 100 days before the start in
        // both cases.
        const CopyCounts counts = CopyFromMultipleToSingle(*dm, log, c.start, c.start - 100);
        EXPECT_EQ(counts.written, c.written) << c.name;
        EXPECT_EQ(counts.unchanged, c.unchanged) << c.name;
        EXPECT_EQ(log.lines, std::vector<std::string>{"Loading BHPASX"}) << c.name;
    }
    // The day whose volume alone differed took all five values and the stock's codes.
    EXPECT_EQ(rows("SELECT PFOCODE, ABBREV, ABBREVPFO, STKDATE, CLOSE, VOLUME FROM Stock "
                   "ORDER BY STKDATE"),
              "ASX,BHP,BHPASX,45328,2,20;ASX,BHP,BHPASX,45329,3,30;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(TableCopiesTest, LastDaysComeFromWhicheverTableEndsLater)
{
    // NON has rows in neither table, so its days come out as 0.
    const std::string none = addListedStock("ASX", "NON");
    // OWN ends on day 3 in its own table but on day 1 in Stock; COM ends on day 1 in its own table
    // and on day 2 in Stock.
    const std::string own = addListedStock("ASX", "OWN", {priceDay(kCopyDay3, 1, 1, 1, 1, 1)});
    addCommonRow("ASX", "OWN", priceDay(kCopyDay1, 1, 1, 1, 1, 1));
    const std::string common = addListedStock("ASX", "COM", {priceDay(kCopyDay1, 1, 1, 1, 1, 1)});
    addCommonRow("ASX", "COM", priceDay(kCopyDay2, 1, 1, 1, 1, 1));

    std::vector<StockLastDay> days;
    // The call gives one entry per stock, and the last day found is also written to RECDATE and
    // DAY1 in mainPFO.
    ASSERT_TRUE(GetLastDaysData(*dm, &days));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(rows("SELECT ABBREVPFO, RECDATE, DAY1 FROM mainPFO ORDER BY ABBREVPFO"),
              common + ",45328,45328;" + none + ",0,0;" + own + ",45329,45329;");
    EXPECT_TRUE(notifier.messages().empty());
}

} // namespace
} // namespace qb::test
