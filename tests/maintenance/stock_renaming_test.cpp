// Renaming a stock: the merge of the own tables, "Stock" and "Trans" moved in one transaction, the to
// stock's last price and day taken from its merged table, a renaming that dies between its commits
// finished at the next start, the refusals before anything is written, and a failure that leaves
// both tables as they were.
#include <gtest/gtest.h>

#include "database/pending_price_rows.h"
#include "database/reconciliation.h"
#include "maintenance/stock_renaming.h"
#include "maintenance_fixture_support.h"
#include "platform/database.h"

namespace qb::test {
namespace {

const DayNumber kDay1 = dayNumberFromDate(2024, 2, 5);
const DayNumber kDay2 = kDay1 + 1;
const DayNumber kDay3 = kDay1 + 2;

class StockRenamingTest : public MaintenanceFixture
{
protected:
    StockRenamingTest()
    {
        from = addListedStock("NZSE",
                              "O'N\"E",
                              {priceDay(kDay1, 1, 1, 1, 1, 10), priceDay(kDay2, 2, 2, 2, 2, 20)});
        to = addListedStock("ASX",
                            "TWO",
                            {priceDay(kDay2, 5, 5, 5, 5, 50), priceDay(kDay3, 6, 6, 6, 6, 60)});
        markCalculated("ASX", to);
        addCommonRow("NZSE", "O'N\"E", priceDay(kDay2, 2, 2, 2, 2, 20));
        addCommonRow("ASX", "TWO", priceDay(kDay2, 5, 5, 5, 5, 50));
        addCommonRow("ASX", "TWO", priceDay(kDay3, 6, 6, 6, 6, 60));
        addTransaction(from, "B", kDay1, 100, 1.0);
    }
    std::string movedRows()
    {
        return commonRows() + "|" + rows("SELECT ABBREV, ABBREVPFO, PFOCODE FROM Trans");
    }
    std::string from, to;
};

TEST_F(StockRenamingTest, TheFromStocksDataMovesOntoTheToStock)
{
    ASSERT_TRUE(ChangeStockName(*dm, from, to));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Name Change: Transaction and Stock data updated."});
    // The from stock's days replace the to stock's days of the same dates; the others stay.
    EXPECT_EQ(ownRows("ASX", to), "45327,1,1,1,1,10;45328,2,2,2,2,20;45329,6,6,6,6,60;");
    EXPECT_EQ(movedRows(), "TWOASX,45328,2,2,2,2,20;TWOASX,45329,6,6,6,6,60;|TWO,TWOASX,ASX;");
    // The to stock recalculates from its new days; the from stock keeps its row and its table.
    EXPECT_EQ(rows("SELECT ABBREVPFO, CALCD FROM mainPFO ORDER BY ABBREVPFO"),
              from + ",NULL;" + to + ",0;");
    EXPECT_FALSE(hasStateFiles("ASX", to));
    EXPECT_EQ(ownRows("NZSE", from), "45327,1,1,1,1,10;45328,2,2,2,2,20;");

    // Again: the merge finds nothing to change and the to stock stays calculated.
    markCalculated("ASX", to);
    notifier.clear();
    ASSERT_TRUE(ChangeStockName(*dm, from, to));
    EXPECT_TRUE(hasStateFiles("ASX", to));
    EXPECT_EQ(ownRows("ASX", to), "45327,1,1,1,1,10;45328,2,2,2,2,20;45329,6,6,6,6,60;");
}

// The to stock's last price and day are its merged table's last day's, whether that day is the from
// stock's (a delisted copy renamed onto its listing again, which has no days) or a later one of the
// to stock's own; the holding moved with the trades is worth its quantity at that price.
TEST_F(StockRenamingTest, TheToStockTakesTheLastDayOfItsMergedTable)
{
    const std::string copy = addListedStock("1ZNZSE",
                                            "S0004",
                                            {priceDay(kDay1, 1, 1, 1, 1, 10),
                                             priceDay(kDay2, 1.5, 1.5, 1.5, 1.5, 20)});
    const std::string listing = addListedStock("NZSE", "S0004");
    addTransaction(copy, "B", kDay1, 300, 1.0);
    const struct
    {
        std::string from, to;
        std::string lastDay; // "RECDATE,PRICE;"
        double worth;
    } cases[] = {
        {copy, listing, "45328,1.5;", 300 * 1.5},
        {from, to, "45329,6;", 100 * 6.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(ChangeStockName(*dm, c.from, c.to));
        EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO WHERE ABBREVPFO = '" + c.to + "'"),
                  c.lastDay);
        EXPECT_EQ(workOutStockHolding(db(), c.to, std::nullopt, [] {}).worth,
                  Currency::fromDouble(c.worth));
        // No recalculation is started.
        EXPECT_EQ(mainPfoField(c.to, "CALCD").toInteger(), 0);
    }
}

// A renaming that dies after one of its commits: the next start merges what the to stock's table
// lacks, so that its transactions and its prices are on the same stock, as an uninterrupted renaming
// leaves them.
TEST_F(StockRenamingTest, ARenamingThatDiesBetweenItsStepsIsFinishedAtTheNextStart)
{
    int n = 0;
    for (const char *point : {"renaming: common rows moved",
                              "renaming: rows merged",
                              "pending price rows: state files removed"}) {
        SCOPED_TRACE(point);
        const std::string suffix = std::to_string(n++);
        const std::string f = addListedStock("NZSE",
                                             "F" + suffix,
                                             {priceDay(kDay1, 1, 1, 1, 1, 10),
                                              priceDay(kDay2, 2, 2, 2, 2, 20)});
        const std::string t = addListedStock("ASX",
                                             "T" + suffix,
                                             {priceDay(kDay2, 5, 5, 5, 5, 50),
                                              priceDay(kDay3, 6, 6, 6, 6, 60)});
        markCalculated("ASX", t);
        addCommonRow("NZSE", "F" + suffix, priceDay(kDay2, 2, 2, 2, 2, 20));
        addTransaction(f, "B", kDay1, 100, 1.0);
        ASSERT_TRUE(dieAt(point, 1, [&](TQuillbarrowDataModule &module) {
            ChangeStockName(module, f, t);
        }));
        EXPECT_EQ(ownRows("ASX", t), "45327,1,1,1,1,10;45328,2,2,2,2,20;45329,6,6,6,6,60;");
        EXPECT_EQ(rows("SELECT ABBREVPFO, STKDATE FROM Stock WHERE ABBREV = 'T" + suffix + "'"),
                  t + ",45328;");
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans WHERE ABBREV = 'T" + suffix + "'"), t + ";");
        EXPECT_EQ(mainPfoField(t, "CALCD").toInteger(), 0);
        EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO WHERE ABBREVPFO = '" + t + "'"),
                  "45329,6;");
        EXPECT_FALSE(hasStateFiles("ASX", t));
        EXPECT_EQ(ownRows("NZSE", f), "45327,1,1,1,1,10;45328,2,2,2,2,20;");
        EXPECT_FALSE(tableExists(db(), kPendingPriceRowsTable));
        EXPECT_TRUE(notifier.messages().empty());
    }
}

TEST_F(StockRenamingTest, RefusalsComeBeforeAnythingIsWritten)
{
    struct Case
    {
        std::string from, to, message;
    };
    const std::string before = movedRows() + ownRows("ASX", to);
    for (const Case &c :
         {Case{from,
               from,
               "Stock Name Selection Error: The from and To stocks that have been "
               "selected are the same. Choose different stocks."},
          Case{"NONE",
               to,
               "Stock Name Selection Error: Unable to locate stock to change "
               "from."},
          Case{from, "NONE", "Stock Name Selection Error: Unable to locate stock to change to."}}) {
        notifier.clear();
        EXPECT_FALSE(ChangeStockName(*dm, c.from, c.to));
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(movedRows() + ownRows("ASX", to), before);
    }
}

TEST_F(StockRenamingTest, AFailureInTransLeavesStockAndTransAsTheyWere)
{
    const std::string before = movedRows() + rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO");
    db().exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON Trans BEGIN SELECT RAISE(ABORT, 'held'); END");
    const std::string ownBefore = ownRows("ASX", to);
    EXPECT_FALSE(ChangeStockName(*dm, from, to));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Change Name Error");
    EXPECT_EQ(movedRows() + rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO"), before);
    EXPECT_EQ(ownRows("ASX", to), ownBefore);
    EXPECT_TRUE(hasStateFiles("ASX", to));
}

} // namespace
} // namespace qb::test
