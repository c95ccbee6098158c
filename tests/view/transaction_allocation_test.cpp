// Allotting the Financial page's transactions to a portfolio: the questions as the page asks them, the
// row shown moved by its INDEX, a group's stock moved whole or only from its own portfolio, the stock
// added to the portfolio first, and a No or a missing list changing nothing.
#include "view/transaction_allocation.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "database/schema.h"
#include "view/portfolio_lists.h"

namespace qb {
namespace {

class TransactionAllocationTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(7, "P001", ServiceKind::UserPortfolio, "Mine");
        addList(8, "P002", ServiceKind::UserPortfolio, "Other");
        addStock("ASX", "ABC", "ABC Ltd", 2, kDay + 10);
        addContent("P001", "ABCASX");
        // Two buys of one date kept apart only by their INDEX, and one of the portfolio P001.
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "B", kDay + 1, 40, 2, 10, "P001");
        dm->ReconcileStockTransactions("ABCASX");
        notifier.clear();
    }
    bool allocate(const AllocationSource &source, const std::string &target)
    {
        return AllocateTransactionsToPortfolio(*dm, lists, source, target);
    }
    // The portfolio of each transaction in INDEX order, and the portfolios holding the stock.
    std::string portfolios()
    {
        return rows("SELECT AUXPFOCODE FROM Trans ORDER BY \"INDEX\"")
               + rows("SELECT PFO, QUANTITY FROM PFO ORDER BY PFO");
    }
    std::vector<std::string> questions() const
    {
        std::vector<std::string> out;
        for (const auto &m : notifier.messages())
            out.push_back(m.caption + ": " + m.text);
        return out;
    }

public:
    static AllocationSource shownRow(std::optional<std::int64_t> index, bool underStocks)
    {
        return {"ABCASX", true, index, underStocks, underStocks ? 1 : 7, ""};
    }
    static AllocationSource groupStock(bool underStocks)
    {
        return {"ABCASX", false, std::nullopt, underStocks, underStocks ? 1 : 7, "Mine"};
    }
    static constexpr DayNumber kDay = 36896; // 5 January 2001

protected:
    PortfolioLists lists{*dm};
};

TEST_F(TransactionAllocationTest, TheRowShownMovesAfterTheStockJoinsThePortfolio)
{
    notifier.script({Answer::Yes});
    EXPECT_TRUE(allocate(shownRow(2, true), "P002"));
    EXPECT_EQ(questions(),
              std::vector<std::string>{
                  "Add Transactions to Portfolio: Do you wish to add ABCASX to "
                  "the portfolio Other and also add the transaction from "
                  "05/01/2001"});
    // Only the second of the two buys of that date moves; P002 now holds the 100 it bought.
    EXPECT_EQ(portfolios(), ";P002;P001;P001,40;P002,100;");
}

struct AllocationCase
{
    AllocationSource source;
    const char *target;
    const char *question;
    const char *after;
};

class AllocationQuestionTest : public TransactionAllocationTest,
                               public ::testing::WithParamInterface<AllocationCase>
{};

TEST_P(AllocationQuestionTest, NoChangesNothingAndYesMoves)
{
    const AllocationCase &c = GetParam();
    const std::string before = portfolios();
    notifier.script({Answer::No});
    EXPECT_FALSE(allocate(c.source, c.target));
    EXPECT_EQ(questions(), std::vector<std::string>{c.question});
    EXPECT_EQ(portfolios(), before);

    notifier.script({Answer::Yes});
    EXPECT_TRUE(allocate(c.source, c.target));
    EXPECT_EQ(portfolios(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    EachPlace,
    AllocationQuestionTest,
    ::testing::Values(
        AllocationCase{TransactionAllocationTest::shownRow(1, true),
                       "P001",
                       "Add Transactions to Portfolio: ABCASX - Do you wish to add the transaction "
                       "05/01/2001 to the portfolio Mine",
                       "P001;;P001;P001,140;"},
        AllocationCase{TransactionAllocationTest::shownRow(3, false),
                       "P002",
                       "Add Transactions to Portfolio: Unable to locate ABCASX in the portfolio "
                       "'Other' - Do you wish to add the stock and the allocate the transaction "
                       "from 06/01/2001 to the portfolio Other",
                       ";;P002;P001,0;P002,40;"},
        AllocationCase{
            TransactionAllocationTest::groupStock(true),
            "P001",
            "Allocate Transactions: Do you wish to allocate all transactions from ABCASX "
            "to the portfolio Mine",
            "P001;P001;P001;P001,240;"},
        AllocationCase{TransactionAllocationTest::groupStock(false),
                       "P001",
                       "Allocate Transactions: Do you wish to reallocate all transactions from "
                       "ABCASX belonging to portfolio 'Mine'  to the portfolio Mine",
                       ";;P001;P001,40;"},
        AllocationCase{TransactionAllocationTest::groupStock(true),
                       "P002",
                       "Add Stock and Transactions to Portfolio: Do you wish to add ABCASX and "
                       "associated transactions to the portfolio Other",
                       "P002;P002;P002;P001,0;P002,240;"},
        AllocationCase{TransactionAllocationTest::groupStock(false),
                       "P002",
                       "Add Stock and Transactions to Portfolio: Do you wish to add ABCASX and "
                       "reallocate transactions to the portfolio Other",
                       ";;P002;P001,0;P002,40;"}));

TEST_F(TransactionAllocationTest, AnEmptyGridOffersTheStockAlone)
{
    notifier.script({Answer::Yes});
    EXPECT_FALSE(allocate(shownRow(std::nullopt, true), "P002"));
    EXPECT_EQ(questions(),
              std::vector<std::string>{
                  "Add Transactions to Portfolio: No transactions available to "
                  "add. Do you wish to add ABCASX to the portfolio Other "
                  "anyway."});
    EXPECT_EQ(portfolios(), ";;P001;P001,40;P002,NULL;");
}

TEST_F(TransactionAllocationTest, MissingListsAreReported)
{
    const std::string before = portfolios();
    EXPECT_FALSE(allocate(shownRow(1, true), "P009"));
    AllocationSource lost = shownRow(3, false);
    lost.groupPfoIndex = 99;
    EXPECT_FALSE(allocate(lost, "P002"));
    EXPECT_EQ(questions(),
              (std::vector<std::string>{"PFOListTable Locate Error: Unable to locate P009",
                                        "Search Error: 99 - unable to locate pfoindex in "
                                        "PFOListTable"}));
    EXPECT_EQ(portfolios(), before);

    // A group whose list is gone moves the stock's transactions from wherever they are.
    notifier.clear();
    notifier.script({Answer::Yes});
    AllocationSource group = groupStock(false);
    group.groupPfoIndex = 99;
    EXPECT_TRUE(allocate(group, "P001"));
    EXPECT_EQ(portfolios(), "P001;P001;P001;P001,240;");
}

TEST_F(TransactionAllocationTest, AllotByIndexAddsTheStock)
{
    EXPECT_TRUE(allotTransaction(*dm, lists, 1, "P002"));
    EXPECT_FALSE(allotTransaction(*dm, lists, 42, "P002"));
    EXPECT_EQ(portfolios(), "P002;;P001;P001,40;P002,100;");
    EXPECT_TRUE(notifier.messages().empty());
}

} // namespace
} // namespace qb
