// Splits and capitalisations: the range scaled in the stock's own table and in "Stock", volume
// untouched, the stock marked for a full recalculation, a split that dies between its commits finished
// at the next start, and the refusals and failures that change no price.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/incremental_update.h"
#include "database/pending_price_rows.h"
#include "maintenance/splits.h"
#include "maintenance/table_copies.h"
#include "maintenance_fixture_support.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb::test {
namespace {

// Day number 45327, the first of BHP's four days; the split ranges below use offsets 1 and 2 from
// it, which are days 45328 and 45329.
const DayNumber kSplitDay1 = dayNumberFromDate(2024, 2, 5);

// Each test starts from the same prices. BHP has four equal days in its own table and in "Stock".
// RIO has one "Stock" row inside the split range. BHP is freshly recalculated, so its state files
// exist and its CALCD is 1.
class SplitsTest : public MaintenanceFixture
{
protected:
    SplitsTest()
    {
        std::vector<PriceFileRow> days;
        for (int i = 0; i < 4; ++i)
            days.push_back(priceDay(kSplitDay1 + i, 10, 8, 12, 11, 1000));
        key = addListedStock("ASX", "BHP", days);
        for (const PriceFileRow &day : days)
            addCommonRow("ASX", "BHP", day);
        addListedStock("ASX", "RIO");
        addCommonRow("ASX", "RIO", priceDay(kSplitDay1 + 1, 20, 20, 20, 20, 5));
        EXPECT_TRUE(recalculate(key));
        EXPECT_TRUE(hasStateFiles("ASX", key));
        // Cleared so that each test sees only the messages of its own calls.
        notifier.clear();
    }
    std::string key;
    // The expected rows are written as STKDATE followed by the five values in priceDay's argument
    // order, with each row ending in ';'.
    const std::string untouched = "45327,10,8,12,11,1000;45328,10,8,12,11,1000;"
                                  "45329,10,8,12,11,1000;45330,10,8,12,11,1000;";
    // A two for one split over 45328 to 45329 turns 10, 8, 12, 11 into 5, 4, 6, 5.5. The volume
    // stays 1000, and both outer days keep their prices.
    const std::string halved = "45327,10,8,12,11,1000;45328,5,4,6,5.5,1000;45329,5,4,6,5.5,1000;"
                               "45330,10,8,12,11,1000;";
    const std::string commonUntouched = "BHPASX,45327,10,8,12,11,1000;BHPASX,45328,10,8,12,11,1000;"
                                        "BHPASX,45329,10,8,12,11,1000;BHPASX,45330,10,8,12,11,1000;"
                                        "RIOASX,45328,20,20,20,20,5;";
    // RIO's row on 45328 lies inside the range but keeps 20, because only the named stock's rows
    // are scaled.
    const std::string commonHalved = "BHPASX,45327,10,8,12,11,1000;BHPASX,45328,5,4,6,5.5,1000;"
                                     "BHPASX,45329,5,4,6,5.5,1000;BHPASX,45330,10,8,12,11,1000;"
                                     "RIOASX,45328,20,20,20,20,5;";
};

TEST_F(SplitsTest, TwoForOneHalvesTheRangeAndTheNextShowingRecalculates)
{
    // The last two arguments are 2 and 1, and the return value counts the changed days: two rows
    // in the inclusive range.
    EXPECT_EQ(ApplySplitCapitalisation(*dm, key, kSplitDay1 + 1, kSplitDay1 + 2, 2, 1), 2);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Splits / Capitalisations: Complete. 2 days changed."});
    // Both ends of the range are scaled, in the stock's table and in its rows of "Stock"; the volume
    // is not.
    EXPECT_EQ(ownRows("ASX", key), halved);
    EXPECT_EQ(commonRows(), commonHalved);
    // CALCD 0 and the removed state files are what send the next showing down the full
    // recalculation path checked below.
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
    EXPECT_FALSE(hasStateFiles("ASX", key));
    UpdatePath path = UpdatePath::Failed;
    ASSERT_TRUE(dm->AddToStock1IfReqd(key, filesOf(key).qb.string(), &path));
    EXPECT_EQ(path, UpdatePath::FullRecalculation);
}

// "Copy To Multiple Tables" copies "Stock" into the own tables: the split's prices stay.
TEST_F(SplitsTest, ACopyFromStockAfterASplitKeepsTheScaledPrices)
{
    ASSERT_EQ(ApplySplitCapitalisation(*dm, key, kSplitDay1 + 1, kSplitDay1 + 2, 2, 1), 2);
    CopyAllStockData(*dm, log);
    EXPECT_EQ(ownRows("ASX", key), halved);
    EXPECT_EQ(commonRows(), commonHalved);
}

// A split that dies after one of its commits: the next start writes what the own table lacks, and
// the stock ends as an uninterrupted split leaves it, scaled once.
TEST_F(SplitsTest, ASplitThatDiesBetweenItsStepsIsFinishedAtTheNextStart)
{
    // Each point names a step at which dieAt stops the first run of the split. The checks then
    // expect the same end state as an uninterrupted split.
    for (const char *point : {"split: common rows scaled",
                              "split: own rows scaled",
                              "pending price rows: state files removed"}) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(dieAt(point, 1, [&](TQuillbarrowDataModule &module) {
            ApplySplitCapitalisation(module, key, kSplitDay1 + 1, kSplitDay1 + 2, 2, 1);
        }));
        EXPECT_EQ(ownRows("ASX", key), halved);
        EXPECT_EQ(commonRows(), commonHalved);
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
        EXPECT_FALSE(hasStateFiles("ASX", key));
        // No pending price rows table remains once the split has been finished.
        EXPECT_FALSE(tableExists(db(), kPendingPriceRowsTable));
        EXPECT_TRUE(notifier.messages().empty());

        // Back to the prices before, for the next point.
        ASSERT_EQ(ApplySplitCapitalisation(*dm, key, kSplitDay1 + 1, kSplitDay1 + 2, 1, 2), 2);
        // The 1 and 2 split doubles 5, 4, 6, 5.5 back to 10, 8, 12, 11.
        ASSERT_EQ(ownRows("ASX", key), untouched);
        // Recalculating restores CALCD and the state files, so the next point starts as the
        // constructor left things.
        ASSERT_TRUE(recalculate(key));
        notifier.clear();
    }
}

TEST_F(SplitsTest, RangesWithoutATradingDayStillMarkTheStock)
{
    // The first range lies past the last row (45337 to 45347), and the second runs backwards, with
    // first after last. Neither range holds a row.
    for (const auto &[first, last] :
         {std::pair{kSplitDay1 + 10, kSplitDay1 + 20}, std::pair{kSplitDay1 + 2, kSplitDay1}}) {
        // Each pass recalculates first, so the state files found missing below were removed by
        // that pass's call.
        EXPECT_TRUE(recalculate(key));
        notifier.clear();
        // With factors of 1 and 1 and no rows, the call reports 0 days yet still removes the state
        // files.
        EXPECT_EQ(ApplySplitCapitalisation(*dm, key, first, last, 1, 1), 0);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Splits / Capitalisations: Complete. 0 days changed."});
        EXPECT_EQ(ownRows("ASX", key), untouched);
        EXPECT_FALSE(hasStateFiles("ASX", key));
    }
}

TEST_F(SplitsTest, RefusedNumbersAndUnknownStocksChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string refused = "Splits/Capitalisation Error: The numbers of shares must be "
                                "greater than 0.";
    struct Case
    {
        std::string stock;
        double n, m;
        std::string message;
    };
    // Zero, negative, NaN and infinite share counts are refused on either side. Each refusal, like
    // the unknown stock, is followed by the completion message with 0 days.
    for (const Case &c :
         {Case{key, 0, 1, refused},
          Case{key, 1, 0, refused},
          Case{key, -2, 1, refused},
          Case{key, nan, 1, refused},
          Case{key, 1, inf, refused},
          Case{"NONEASX", 2, 1, "Splits/Capitalisation Error: Unable to locate abbreviation."}}) {
        notifier.clear();
        EXPECT_EQ(ApplySplitCapitalisation(*dm, c.stock, kSplitDay1, kSplitDay1 + 3, c.n, c.m), 0);
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      c.message, "Splits / Capitalisations: Complete. 0 days changed."}));
        EXPECT_EQ(ownRows("ASX", key), untouched);
        EXPECT_EQ(commonRows(), commonUntouched);
        // The state files remain, so a refused call does not mark the stock for recalculation.
        EXPECT_TRUE(hasStateFiles("ASX", key));
    }
}

TEST_F(SplitsTest, AFailureHalfWayChangesNoPrice)
{
    {
        // This connection is scoped to the block, so it ends before the split runs.
        Database own(stockFile("ASX", key, ".db"));
        // The trigger aborts the update of 45329, the third of the four days, so scaling fails
        // part way through the range.
        own.exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + quoteName(kFileTableName)
                 + " WHEN old.STKDATE = 45329 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_EQ(ApplySplitCapitalisation(*dm, key, kSplitDay1, kSplitDay1 + 3, 2, 1), 0);
    // The messages are the error followed by the completion; only the error's caption is checked.
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].caption, "Splits/Capitalisation Error");
    // Neither table keeps a halved price. CALCD 1 and the kept state files show the stock was not
    // marked.
    EXPECT_EQ(ownRows("ASX", key), untouched);
    EXPECT_EQ(commonRows(), commonUntouched);
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
    EXPECT_TRUE(hasStateFiles("ASX", key));
}

} // namespace
} // namespace qb::test
