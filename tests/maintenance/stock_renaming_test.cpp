// Renaming a stock: the merge of the own tables, "Stock", "Trans" and the portfolio lines moved in one
// transaction, the to stock's last price and day taken from its merged table (DAY1 kept where either
// stock's row asked for days again), the trades kept in their portfolios through the next
// reconciliation and shown there at once, a renaming that dies between its commits finished at the
// next start, the refusals before anything is written, and a failure that leaves both tables as they
// were.
#include <gtest/gtest.h>

#include "database/pending_price_rows.h"
#include "database/reconciliation.h"
#include "database/schema.h"
#include "maintenance/stock_renaming.h"
#include "maintenance_fixture_support.h"
#include "platform/database.h"
#include "view/financial_overview.h"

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
    // A copy of a stock in a delisted list, with days, and the stock listed again, without any.
    void addDelistedCopy()
    {
        copy = addListedStock("1ZNZSE",
                              "S0004",
                              {priceDay(kDay1, 1, 1, 1, 1, 10),
                               priceDay(kDay2, 1.5, 1.5, 1.5, 1.5, 20)});
        listing = addListedStock("NZSE", "S0004");
    }
    std::string from, to, copy, listing;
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
    addDelistedCopy();
    addTransaction(copy, "B", kDay1, 300, 1.0);
    const struct
    {
        std::string from, to;
        std::string lastDay; // "RECDATE,DAY1,PRICE;"
        double worth;
    } cases[] = {
        {copy, listing, "45328,45328,1.5;", 300 * 1.5},
        {from, to, "45329,45329,6;", 100 * 6.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(ChangeStockName(*dm, c.from, c.to));
        EXPECT_EQ(rows("SELECT RECDATE, DAY1, PRICE FROM mainPFO WHERE ABBREVPFO = '" + c.to + "'"),
                  c.lastDay);
        EXPECT_EQ(workOutStockHolding(db(), c.to, std::nullopt, [] {}).worth,
                  Currency::fromDouble(c.worth));
        // No recalculation is started.
        EXPECT_EQ(mainPfoField(c.to, "CALCD").toInteger(), 0);
    }
}

// The to stock's DAY1 stays where either stock's row was left to ask for days again, so that the next
// download asks for them: the to stock's RECDATE stood before its table's last day (a download left a
// day out, and the days after it came in through its pending list), or the from stock's DAY1 was
// moved back before its RECDATE. Its RECDATE and PRICE are its merged table's last day's all the
// same.
TEST_F(StockRenamingTest, TheToStockKeepsTheDayEitherRowAskedForAgain)
{
    const auto setDays = [this](const std::string &key, DayNumber received, DayNumber day1) {
        Statement(db(), "UPDATE mainPFO SET RECDATE = ?1, DAY1 = ?2 WHERE ABBREVPFO = ?3")
            .bindDouble(1, received)
            .bindDouble(2, day1)
            .bind(3, Value(key))
            .run();
    };
    const struct
    {
        const char *name;
        DayNumber toReceived, fromDay1, toDay1After;
    } cases[] = {
        {"a day left out of the to stock", kDay2, kDay2, kDay2},
        {"the from stock's DAY1 moved back", kDay3, kDay1, kDay1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setDays(to, c.toReceived, c.toReceived);
        setDays(from, kDay2, c.fromDay1);
        ASSERT_TRUE(ChangeStockName(*dm, from, to));
        EXPECT_EQ(rows("SELECT RECDATE, DAY1, PRICE FROM mainPFO WHERE ABBREVPFO = '" + to + "'"),
                  std::to_string(static_cast<int>(kDay3)) + ","
                      + std::to_string(static_cast<int>(c.toDay1After)) + ",6;");
    }
}

// The portfolio lines move with the trades, so that the reconciliation a download runs next keeps
// every trade in its portfolio: a portfolio that held the from stock holds the to stock, one that held
// both keeps one line, and a delisted copy renamed onto its listing again takes its line along.
TEST_F(StockRenamingTest, TradesStayInTheirPortfoliosThroughTheNextReconciliation)
{
    addDelistedCopy();
    const struct
    {
        std::string code;
        std::vector<std::string> held;
        std::string bought, worth; // the portfolio's overview after the reconciliation
    } portfolios[] = {
        {"P001", {from}, "200.00", "1200.00"},
        {"P002", {from, to}, "150.00", "360.00"},
        {"P003", {copy}, "300.00", "450.00"},
    };
    std::int64_t pfoIndex = 30;
    for (const auto &p : portfolios) {
        addList(pfoIndex++, p.code, ServiceKind::UserPortfolio, "Mine");
        for (const std::string &stock : p.held)
            addContent(p.code, stock);
    }
    addTransaction(from, "B", kDay1, 200, 1.0, 0, "P001");
    addTransaction(from, "B", kDay2, 50, 2.0, 0, "P002");
    addTransaction(to, "B", kDay2, 10, 5.0, 0, "P002");
    addTransaction(copy, "B", kDay1, 300, 1.0, 0, "P003");

    ASSERT_TRUE(ChangeStockName(*dm, from, to));
    ASSERT_TRUE(ChangeStockName(*dm, copy, listing));
    dm->ReconcileTransactions(log);

    EXPECT_EQ(rows("SELECT ABBREVPFO, AUXPFOCODE FROM Trans ORDER BY \"INDEX\""),
              to + ",;" + to + ",P001;" + to + ",P002;" + to + ",P002;" + listing + ",P003;");
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREV, ABBREVPFO, QUANTITY, BOUGHTFOR FROM PFO ORDER BY "
                   "PFO"),
              "P001,ASX,TWO," + to + ",200,200;P002,ASX,TWO," + to + ",60,150;P003,NZSE,S0004,"
                  + listing + ",300,300;");
    for (const auto &p : portfolios) {
        SCOPED_TRACE(p.code);
        const OverviewLabels shown = groupFinancialOverview(db(),
                                                            notifier,
                                                            {p.code, ServiceKind::UserPortfolio, 0});
        EXPECT_EQ(shown.bought, p.bought);
        EXPECT_EQ(shown.worth, p.worth);
    }
    EXPECT_EQ(messages(),
              std::vector<std::string>(2, "Name Change: Transaction and Stock data updated."));
}

// Right after the renaming, and after the next start, both stocks' rows and every portfolio line show
// what the reconciliation of the same trades makes of them: P001 held both stocks and keeps one line
// of every trade of either, P002 held only the from stock, and the from stock holds nothing.
TEST_F(StockRenamingTest, HoldingsShowTheMovedTradesAtOnce)
{
    addList(30, "P001", ServiceKind::UserPortfolio, "Both");
    addList(31, "P002", ServiceKind::UserPortfolio, "From");
    addContent("P001", from);
    addContent("P001", to);
    addContent("P002", from);
    addTransaction(from, "B", kDay1, 1000, 1.0, 0, "P001");
    addTransaction(to, "B", kDay2, 500, 5.0, 0, "P001");
    addTransaction(from, "B", kDay2, 40, 2.0, 0, "P002");
    addTransaction(from, "D", kDay2, 0, 25.0, 0, "P002");
    dm->ReconcileTransactions(log);
    const auto holdings = [&] {
        std::string shown;
        for (const char *code : {"P001", "P002"}) {
            const OverviewLabels o = groupFinancialOverview(db(),
                                                            notifier,
                                                            {code, ServiceKind::UserPortfolio, 0});
            shown += std::string(code) + ":" + o.bought + "," + o.worth + "," + o.dividends + ","
                     + o.gain + "," + o.rate + ";";
        }
        return shown
               + rows("SELECT PFO, ABBREVPFO, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR, IRR FROM PFO "
                      "ORDER BY PFO")
               + rows("SELECT ABBREVPFO, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR, IRR FROM mainPFO "
                      "ORDER BY ABBREVPFO");
    };

    ASSERT_TRUE(ChangeStockName(*dm, from, to));
    const std::string afterRenaming = holdings();
    restart();
    const std::string afterStart = holdings();
    dm->ReconcileTransactions(log);
    const std::string reconciled = holdings();
    EXPECT_EQ(afterRenaming, reconciled);
    EXPECT_EQ(afterStart, reconciled);
    EXPECT_EQ(rows("SELECT PFO, QUANTITY FROM PFO ORDER BY PFO"), "P001,1500;P002,40;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM mainPFO ORDER BY ABBREVPFO"),
              from + ",0;" + to + ",1640;");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Name Change: Transaction and Stock data updated."});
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

// A failure in "Trans" or in the portfolio lines leaves every row and the to stock's table as they were.
TEST_F(StockRenamingTest, AFailureInTransOrThePortfolioLinesChangesNothing)
{
    addList(30, "P001", ServiceKind::UserPortfolio, "Mine");
    addContent("P001", from);
    const auto stored = [&] {
        return movedRows() + rows("SELECT * FROM PFO")
               + rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO");
    };
    const std::string before = stored();
    const std::string ownBefore = ownRows("ASX", to);
    for (const std::string table : {"Trans", "PFO"}) {
        SCOPED_TRACE(table);
        notifier.clear();
        db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + table
                  + " BEGIN SELECT RAISE(ABORT, 'held'); END");
        EXPECT_FALSE(ChangeStockName(*dm, from, to));
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].caption, "Change Name Error");
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(ownRows("ASX", to), ownBefore);
        EXPECT_TRUE(hasStateFiles("ASX", to));
        db().exec("DROP TRIGGER refuse");
    }
}

} // namespace
} // namespace qb::test
