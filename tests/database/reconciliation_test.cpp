// Transaction reconciliation: holdings and money of every kind of transaction, the rate of return, the
// portfolio lines, the full pass's progress lines and link clean-up, and that the full pass and the
// one-stock pass store the same values.
#include <gtest/gtest.h>

#include <cmath>

#include "database/schema.h"
#include "module_fixture_support.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {
namespace {

// The day the tests' first transactions fall on; each stock's price date is set as an offset from
// it.
const DayNumber kDay0 = dayNumberFromDate(2023, 1, 10);

// Runs both reconciliation passes over the fixture's database and renders what they store as text,
// so the two passes can be compared string for string.
class ReconciliationTest : public test::ModuleFixture
{
public:
    // Results are set to something else first, so that each pass must write every one of them.
    void spoilResults()
    {
        // Both the stock rows and the portfolio lines are spoiled, since each pass writes both
        // tables.
        db().exec(
            "UPDATE mainPFO SET QUANTITY = 5, BOUGHTFOR = 5, DIVIDEND = 5, SOLDFOR = 5, IRR = 5");
        db().exec("UPDATE PFO SET QUANTITY = 5, BOUGHTFOR = 5, DIVIDEND = 5, SOLDFOR = 5, IRR = 5");
    }
    std::string fullPass()
    {
        spoilResults();
        // The full pass returns 0 here even when a stock fails, as BADASX and CCCASX do below; its
        // failures reach the progress lines instead.
        EXPECT_EQ(dm->ReconcileTransactions(progress), 0);
        return results();
    }
    std::string stockPasses()
    {
        spoilResults();
        // The one-stock pass runs once for each mainPFO row in code order. It takes no progress
        // sink, so its failures go to the notifier.
        Query stocks(db(), "SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO");
        stocks.Open();
        for (; !stocks.Eof(); stocks.Next())
            EXPECT_EQ(dm->ReconcileStockTransactions(stocks.Fields(0).toText()), 0);
        return results();
    }
    std::string results()
    {
        // Stock rows sort by code and portfolio lines by insertion index, so both passes render in
        // the same order.
        return rows("SELECT ABBREVPFO, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR, IRR FROM mainPFO "
                    "ORDER BY ABBREVPFO")
               + rows("SELECT PFO, ABBREVPFO, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR, IRR FROM PFO "
                      "ORDER BY \"INDEX\"");
    }
    double irrOf(const std::string &abbrevPfo)
    {
        Query q(db(), "SELECT IRR FROM mainPFO WHERE ABBREVPFO = :k");
        q.ParamByName("k", Value(abbrevPfo));
        q.Open();
        return q.Fields(0).toFloat();
    }
    // Only fullPass feeds this sink; it keeps the full pass's progress lines and its pump count.
    RecordingProgressSink progress;
};

TEST_F(ReconciliationTest, EveryKindOfTransactionInBothPasses)
{
    addStock("ASX", "NONE", "", 1.0, kDay0 + 100);
    addStock("ASX", "BUY", "", 1.0, kDay0 + 100);
    // 1000 × 1.50 + 30 commission gives BOUGHTFOR 1530.
    addTransaction("BUYASX", "B", kDay0, 1000, 1.50, 30);
    addStock("ASX", "SELL", "", 1.0, kDay0 + 100);
    addTransaction("SELLASX", "B", kDay0, 1000, 1.50, 30);
    // The sale leaves 600 shares and adds 400 × 2.00 − 25 = 775 to SOLDFOR. BOUGHTFOR stays at
    // 1530.
    addTransaction("SELLASX", "S", kDay0 + 10, 400, 2.00, 25);
    addStock("ASX", "INST", "", 1.0, kDay0 + 100);
    addTransaction("INSTASX", "B", kDay0, 100, 1.0);
    // An instalment moves no shares; its unit price 500 is added to the cost, 100 + 500 = 600.
    addTransaction("INSTASX", "I", kDay0 + 10, 0, 500);
    addStock("ASX", "DIV", "", 1.0, kDay0 + 100);
    addTransaction("DIVASX", "B", kDay0, 100, 1.0);
    // A dividend's unit price goes to DIVIDEND (42.5); quantity and cost stay at 100.
    addTransaction("DIVASX", "D", kDay0 + 10, 0, 42.5);
    addStock("ASX", "OVER", "", 1.0, kDay0 + 100); // nothing checks that shares were held
    // Quantity goes to −50 and SOLDFOR to 50 × 2.0 − 5 = 95.
    addTransaction("OVERASX", "S", kDay0, 50, 2.0, 5);
    addStock("ASX", "ODD", "", 3.0, kDay0 + 100); // a value that single precision shows
    // 2500 × 3.456 + 10 is 8650 in decimal, but the stored cost is 8650.0002.
    addTransaction("ODDASX", "B", kDay0, 2500, 3.456, 10);
    addStock("ASX", "TYPES", "", 1.0, kDay0 + 100);
    // Only "B" counts as a buy. Lower-case "b", the empty code and "X" each raise an unknown-type
    // report, so the stock ends with 10 shares, not 40.
    for (const char *type : {"B", "b", "", "X"})
        addTransaction("TYPESASX", type, kDay0, 10, 1.0);
    addStock("ASX", "BAD", "", 1.0, kDay0 + 100);
    addTransaction("BADASX", "B", kDay0, 10, 1.0);
    // A unit price that is not a number fails the whole stock. Every result of BADASX, its rate of
    // return included, becomes −1 rather than the sum of its valid 10-share buy.
    db().exec("INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE) "
              "VALUES(44950, 'BADASX', 'B', 5, 'abc')");

    // The full pass runs first and the one-stock passes after it, each on spoiled results, so
    // equal strings mean both write the same values.
    const std::string full = fullPass();
    const std::string single = stockPasses();
    EXPECT_EQ(single, full);
    EXPECT_EQ(
        rows("SELECT ABBREVPFO, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR FROM mainPFO ORDER BY "
             "ABBREVPFO"),
        "BADASX,-1,-1,-1,-1;BUYASX,1000,1530,0,0;DIVASX,100,100,42.5,0;INSTASX,100,600,0,0;NONEASX,"
        "0,0,0,0;"
        "ODDASX,2500,8650.0002,0,0;OVERASX,-50,0,0,95;SELLASX,600,1530,0,775;TYPESASX,10,10,0,0;");
    // A stock with no transactions gets a rate of return of 0.
    EXPECT_EQ(irrOf("NONEASX"), 0);
    EXPECT_EQ(irrOf("BADASX"), -1);

    // The full pass reports in its progress lines, the one-stock pass in boxes.
    const std::string badRow = "Exception type ConvertError returned error message: 'abc' is not a "
                               "valid floating point value";
    auto count = [](const std::vector<std::string> &lines, const std::string &line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    // The three unknown types are reported by both passes: as progress lines by the full pass and
    // as boxes by the one-stock pass. The notifier's total of 4 is the one-stock pass's own boxes,
    // so the full pass raises none.
    EXPECT_EQ(count(progress.lines, "Unknown transaction type for TYPES"), 3);
    EXPECT_EQ(count(progress.lines, badRow), 1);
    EXPECT_EQ(count(progress.lines, "Unable to update transactions for BAD"), 1);
    EXPECT_EQ(count(messages(), "Transaction Calculation Error: Unknown transaction type"), 3);
    EXPECT_EQ(count(messages(), "Unable to Update Transactions: " + badRow), 1);
    EXPECT_EQ(notifier.messages().size(), 4u);
}

TEST_F(ReconciliationTest, FullPassProgressLinesAndPortfolioLines)
{
    addStock("ASX", "AAA", "Alpha", 2.0, kDay0 + 200);
    addStock("ASX", "BBB", "Beta", 2.0, kDay0 + 200);
    addStock("ASX", "CCC", "Gamma", 2.0, kDay0 + 200);
    addList(4, "P001", ServiceKind::UserPortfolio, "Mine");
    // P001 holds AAA and BBB. ZZZASX gets a portfolio line by direct insert but has no stock row.
    addContent("P001", "AAAASX");
    addContent("P001", "BBBASX");
    db().exec(
        "INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO) VALUES('P001', 'ASX', 'ZZZ', 'ZZZASX')");
    addTransaction("AAAASX", "B", kDay0, 100, 1.0, 0, "P001");
    // With no portfolio code, this buy counts toward the stock row only.
    addTransaction("AAAASX", "B", kDay0, 10, 1.0);
    addTransaction("CCCASX", "B", kDay0, 10, 1.0);
    // A commission of 'x' fails CCC's conversion. This gives the exception line and then the
    // "Unable to update" line.
    db().exec("UPDATE Trans SET COMM = 'x' WHERE ABBREVPFO = 'CCCASX'");
    addTransaction("ZZZASX", "B", kDay0, 7, 1.0, 0, "P001"); // a stock no longer listed
    addTransaction("ZZZASX", "D", kDay0 + 30, 0, 9.0, 0, "P001");

    fullPass();
    // Stock lines name the stock by its name, and only stocks with transactions appear; Beta has
    // none. The failure line and the portfolio lines use the code instead.
    EXPECT_EQ(progress.lines,
              (std::vector<std::string>{"Recalculating Financial Values",
                                        "Updating transactions for Alpha",
                                        "Updating transactions for Gamma",
                                        "Exception type ConvertError returned error message: 'x' "
                                        "is not a valid floating point value",
                                        "Unable to update transactions for CCC",
                                        "Updating portfolio transactions for AAAASX",
                                        "Updating portfolio transactions for ZZZASX",
                                        "Unable to locate price information for ZZZASX",
                                        "Completed Financial update"}));
    EXPECT_EQ(progress.pumps,
              7); // after every line but the first; the failure's two lines share one
    // A portfolio line counts only its own transactions: AAAASX holds the 100 bought in P001, not
    // the stock's 110. ZZZASX still gets 7 although no price is found for it.
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY, BOUGHTFOR FROM PFO ORDER BY \"INDEX\""),
              "AAAASX,100,100;BBBASX,0,0;ZZZASX,7,7;");
    // Without a price and its date there is no rate of return.
    EXPECT_EQ(rows("SELECT IRR FROM PFO WHERE ABBREVPFO = 'ZZZASX'"), "0;");
    // CCCASX's failure shows as −1 in quantity and cost, as BADASX's does.
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY, BOUGHTFOR FROM mainPFO ORDER BY ABBREVPFO"),
              "AAAASX,110,110;BBBASX,0,0;CCCASX,-1,-1;");
    ASSERT_TRUE(
        dm->MainPFOTable.Locate("ABBREVPFO", {Value("AAAASX")})); // the cursor sees the results
    EXPECT_EQ(dm->MainPFOTable.FieldByName("QUANTITY").asInteger(), 110);
}

TEST_F(ReconciliationTest, LinesHoldTheirOwnTransactionsAndOnlyTheFullPassDropsStaleLinks)
{
    addStock("ASX", "AAA", "Alpha", 2.0, kDay0 + 300);
    addList(4, "P001", ServiceKind::UserPortfolio);
    addList(5, "P002", ServiceKind::UserPortfolio);
    addContent("P001", "AAAASX");
    addContent("P002", "AAAASX");
    addTransaction("AAAASX", "B", kDay0, 100, 1.0, 0, "P001");
    addTransaction("AAAASX", "B", kDay0 + 1, 50, 1.2, 0, "P002");
    addTransaction("AAAASX", "S", kDay0 + 2, 20, 1.5, 0, "P002");
    addTransaction("AAAASX", "B", kDay0 + 3, 10, 1.0);
    addTransaction("AAAASX", "B", kDay0 + 4, 5, 1.0, 0, "P007"); // its portfolio does not hold the stock
    // There is one link per transaction in index order; the fourth transaction has none.
    const std::string links = "P001;P002;P002;;P007;";

    // The one-stock pass runs first and leaves the P007 link in place.
    const std::string single = stockPasses();
    EXPECT_EQ(rows("SELECT AUXPFOCODE FROM Trans ORDER BY \"INDEX\""), links);
    const std::string full = fullPass();
    // The full pass clears only the P007 link, whose portfolio has no line for the stock; the
    // other transactions keep theirs.
    EXPECT_EQ(rows("SELECT AUXPFOCODE FROM Trans ORDER BY \"INDEX\""), "P001;P002;P002;;;");
    // One result was taken with the stale link and the other after its removal, and they still
    // match. The link changes no stored value.
    EXPECT_EQ(single, full);
    // P002 buys 50 × 1.2 = 60 and sells 20 × 1.5 = 30, holding 30. The stock row sums all five
    // transactions: 100 + 50 − 20 + 10 + 5 = 145 shares, and a cost of 100 + 60 + 10 + 5 = 175.
    EXPECT_EQ(rows("SELECT PFO, QUANTITY, BOUGHTFOR, SOLDFOR FROM PFO ORDER BY PFO"),
              "P001,100,100,0;P002,30,60,30;");
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO"), "145,175,30;");
}

TEST_F(ReconciliationTest, BothPassesStoreExactSumsWhereSinglePrecisionSumsDrift)
{
    addStock("ASX", "MANY", "", 14.0, kDay0 + 400);
    addList(4, "P001", ServiceKind::UserPortfolio);
    addContent("P001", "MANYASX");
    float boughtAsFloat = 0;
    for (int i = 0; i < 250; ++i) {
        // Each buy costs 37 × 13.37 + 19.95 = 514.64, so 250 of them total 128660. The float sum
        // repeats the same additions in single precision.
        addTransaction("MANYASX", "B", kDay0 + i, 37, 13.37, 19.95, "P001");
        boughtAsFloat += static_cast<float>(static_cast<float>(37) * 13.37f) + 19.95f;
    }
    for (int i = 0; i < 100; ++i)
        addTransaction("MANYASX", "S", kDay0 + 250 + i, 20, 15.11, 9.95, "P001");
    // 250 x (494.69 + 19.95) and 100 x (302.2 - 9.95): single-precision running sums miss by more than a cent.
    ASSERT_GT(std::abs(static_cast<double>(boughtAsFloat) - 128660.0), 0.01);

    const std::string full = fullPass();
    EXPECT_EQ(stockPasses(), full);
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO"), "7250,128660,29225;");
    // The portfolio line holds all 350 transactions, so it matches the stock row.
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM PFO"), "7250,128660,29225;");
}

TEST_F(ReconciliationTest, RateOfReturnOfABuyAndALaterPrice)
{
    struct Case
    {
        const char *abbrev;
        DayNumber bought;
        double price;
        DayNumber priced;
        double lastPrice;
    };
    const std::vector<Case> cases = {
        {"ONE", dayNumberFromDate(2020, 1, 15), 2.00, dayNumberFromDate(2021, 6, 30), 2.35},
        {"TWO",
         dayNumberFromDate(2022, 5, 1),
         0.80,
         dayNumberFromDate(2023, 5, 1),
         0.85}, // worth 850.00
        {"SIX", dayNumberFromDate(2019, 7, 1), 5.00, dayNumberFromDate(2023, 2, 14), 1.90},
    };
    for (const Case &c : cases) {
        // The stock's last price and its date are what the rate is measured against.
        addStock("ASX", c.abbrev, "", c.lastPrice, c.priced);
        addTransaction(std::string(c.abbrev) + "ASX", "B", c.bought, 1000, c.price);
    }
    const std::string full = fullPass();
    EXPECT_EQ(stockPasses(), full);
    for (const Case &c : cases) {
        // The expected rate annualises the price ratio over the days held, using a 365-day year,
        // as a percentage. A fall, as in SIX from 5.00 to 1.90, gives a negative rate.
        const double expected = (std::pow(c.lastPrice / c.price, 365.0 / (c.priced - c.bought)) - 1)
                                * 100;
        EXPECT_NEAR(irrOf(std::string(c.abbrev) + "ASX"), expected, 0.006) << c.abbrev;
    }
    // TWO is held exactly 365 days, so the exponent is 1 and the rate is (0.85 / 0.80 − 1) × 100 =
    // 6.25, which must come out exactly.
    EXPECT_EQ(irrOf("TWOASX"), 6.25);
}

TEST_F(ReconciliationTest, AFailingPassWritesNothing)
{
    addStock("ASX", "AAA", "", 1.0, kDay0 + 10);
    addList(4, "P001", ServiceKind::UserPortfolio);
    addContent("P001", "AAAASX");
    addTransaction("AAAASX", "B", kDay0, 100, 1.0, 0, "P001");
    // A full pass would clear this P009 link, so links that stay unchanged show the clean-up is
    // undone as well.
    addTransaction("AAAASX", "B", kDay0, 5, 1.0, 0, "P009");
    spoilResults();
    // Any update of PFO aborts, and both passes write PFO.
    db().exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON PFO BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = results() + rows("SELECT AUXPFOCODE FROM Trans");
    EXPECT_THROW(dm->ReconcileTransactions(progress), DatabaseError);
    EXPECT_THROW(dm->ReconcileStockTransactions("AAAASX"), DatabaseError);
    // Both passes throw rather than return a code. Results and links match the spoiled state, so
    // nothing written before the abort is kept.
    EXPECT_EQ(results() + rows("SELECT AUXPFOCODE FROM Trans"), before);
}

TEST_F(ReconciliationTest, AStockThatIsNotListedIsReported)
{
    // A stock with no mainPFO row returns 0 as a success would; the failure shows only as a
    // notifier message.
    EXPECT_EQ(dm->ReconcileStockTransactions("XYZASX"), 0);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Transaction Table Locate Error: Unable to locate  XYZASX in mainpfo."});
}

} // namespace
} // namespace qb
