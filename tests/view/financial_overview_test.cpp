// The Financial page's overview of a stock and of a list, over one small set: a service with a
// sub-branch, a user portfolio, a selection and an other-investment list.
#include "view/financial_overview.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "platform/database.h"

namespace qb {
namespace {

constexpr DayNumber kBought = 45000;
constexpr DayNumber kPriced = kBought + 365; // a year later: the rate is the year's growth

std::vector<std::string> texts(const OverviewLabels &l)
{
    return {l.bought, l.sold, l.worth, l.dividends, l.gain, l.rate};
}

class FinancialOverviewTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "P001", -2, "Mine");
        addList(3, "S001", -3, "Run");
        addList(4, "O001", -4, "Things");
        addStock("ASX", "ABC", "ABC Ltd", 2.5, kPriced);
        addStock("ASX", "NIL", "Never bought", 1, kPriced);
        addContent("P001", "ABCASX");
        addContent("S001", "ABCASX");
    }

    OverviewLabels stock(const std::string &abbrevPfo, std::optional<std::int64_t> group)
    {
        return stockFinancialOverview(db(), notifier, abbrevPfo, group);
    }
    OverviewLabels group(const std::string &code, std::int32_t service, int n = 0)
    {
        return groupFinancialOverview(db(), notifier, {code, service, n});
    }
    void reconcile() { dm->ReconcileStockTransactions("ABCASX"); }
};

TEST_F(FinancialOverviewTest, StockBuyWithCommissionGainsOnItsPrice)
{
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30);
    EXPECT_EQ(texts(stock("ABCASX", std::nullopt)),
              (std::vector<std::string>{"230.00", "0.00", "250.00", "0.00", "8.7% (20.00)", "8.7%"}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FinancialOverviewTest, NothingToShowIsZeroWithoutARate)
{
    const std::vector<std::string> zeros{"0.00", "0.00", "0.00", "0.00", "0.0% (0.00)", ""};
    EXPECT_EQ(texts(stock("NILASX", std::nullopt)), zeros);
    // The row of a stock gone from mainPFO: its transactions still count, without worth or rate.
    addTransaction("GONEASX", "D", kBought, 0, 12.5);
    EXPECT_EQ(texts(stock("GONEASX", std::nullopt)),
              (std::vector<std::string>{"0.00", "0.00", "0.00", "12.50", "0.0% (12.50)", ""}));
    // A selection's totals are not worked out, whatever it holds.
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30, "S001");
    reconcile();
    EXPECT_EQ(texts(group("S001", -3)), zeros);
}

TEST_F(FinancialOverviewTest, StockUnderAPortfolioCountsOnlyItsOwnTransactions)
{
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30, "P001");
    addTransaction("ABCASX", "B", kBought, 100, 1.00, 0);
    addTransaction("ABCASX", "S", kPriced, 50, 3.00, 10);
    addTransaction("ABCASX", "D", kPriced, 0, 7);
    addTransaction("ABCASX", "I", kPriced, 0, 40, 0, "P001");
    EXPECT_EQ(
        texts(stock("ABCASX", 2)), // P001
        (std::vector<std::string>{"270.00", "0.00", "250.00", "0.00", "-7.4% (-20.00)", "-8.7%"}));
    // Under the service, and under an other-investment list, every transaction counts.
    for (std::optional<std::int64_t> g : {std::optional<std::int64_t>(),
                                          std::optional<std::int64_t>(1),
                                          std::optional<std::int64_t>(4)})
        EXPECT_EQ(texts(stock("ABCASX", g)).at(0), "370.00");
    EXPECT_EQ(texts(stock("ABCASX", 1)),
              (std::vector<std::string>{
                  "370.00", "140.00", "375.00", "7.00", "41.1% (152.00)", "46.1%"}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FinancialOverviewTest, StockReportsWhatItCannotUse)
{
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30, "P001");
    addTransaction("ABCASX", "B", kBought, 100, 1.00);
    db().exec("INSERT INTO Trans (ABBREVPFO, TRNDATE, TRANSTYPE, QUANTITY, UNITPRICE, EFFB4TAX) "
              "VALUES ('ABCASX', 45001, 'X', 5, 1, 0)");
    // A group gone from the list table: reported, and every transaction counts.
    EXPECT_EQ(texts(stock("ABCASX", 99)).at(0), "330.00");
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"Search Error: 99 - unable to locate pfoindex in Mainpfotable",
                                  "Portfolio IRR Calculation Error: unknown transaction type"}));
}

TEST_F(FinancialOverviewTest, PortfolioTakesItsOwnQuantityAndServiceTheStocks)
{
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30, "P001");
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30);
    reconcile();
    EXPECT_EQ(texts(group("P001", -2)),
              (std::vector<std::string>{"230.00", "0.00", "250.00", "0.00", "8.7% (20.00)", "8.7%"}));
    EXPECT_EQ(texts(group("ASX", 1)),
              (std::vector<std::string>{"460.00", "0.00", "500.00", "0.00", "8.7% (40.00)", "8.7%"}));
    // The "Stocks" node: every bought stock.
    EXPECT_EQ(texts(group("", 1)).at(2), "500.00");
    // A sub-branch none of whose stocks is flagged holds nothing.
    EXPECT_EQ(texts(group("ASX", 1, 5)),
              (std::vector<std::string>{"0.00", "0.00", "0.00", "0.00", "0.0% (0.00)", ""}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FinancialOverviewTest, GroupReportsUnknownTypesAndFailedSums)
{
    addTransaction("ABCASX", "B", kBought, 100, 2.00, 30, "P001");
    reconcile();
    db().exec("INSERT INTO Trans (ABBREVPFO, TRNDATE, TRANSTYPE, QUANTITY, UNITPRICE, EFFB4TAX, "
              "AUXPFOCODE) VALUES ('ABCASX', 45001, '', 5, 1, 0, 'P001')");
    EXPECT_EQ(texts(group("P001", -2)).at(0), "230.00");
    // A failure while summing shows -1 for the money summed.
    db().exec("UPDATE Trans SET QUANTITY = 'many' WHERE TRANSTYPE = 'B'");
    EXPECT_EQ(texts(group("P001", -2)).at(0), "-1.00");
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Portfolio IRR Calculation Error: unknown transaction type");
    EXPECT_EQ(shown[1].rfind("Unable to update transactions: Exception type ", 0), 0u) << shown[1];
}

} // namespace
} // namespace qb
