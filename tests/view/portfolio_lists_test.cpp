// Adding stocks and groups to portfolios: a held stock is not added again, a group goes in as one
// transaction with one change told to the tree, and new portfolios tell the tree to rebuild.
#include "view/portfolio_lists.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

// S100, S101, ...
std::string stockName(int i)
{
    // Offsetting by 100 keeps every name three digits long, so key order matches loop order for
    // the 40 stocks the tests add.
    std::string name = "S";
    name += std::to_string(100 + i);
    return name;
}

class PortfolioListsTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        // Leaves ASX (service 1) and two user portfolios; single-portfolio changes are recorded as
        // 'portfolio CODE' and list rebuilds as 'lists'.
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        addList(2, "P001", -2, "Mine");
        addList(3, "P002", -2, "Other");
        lists.setChanges(
            {[this](const std::string &code) { changes.push_back("portfolio " + code); },
             [this] { changes.push_back("lists"); }});
    }
    std::string contents(const std::string &code)
    {
        // Lists a portfolio's stock keys in INDEX order, so the order in which they were added
        // shows.
        return rows("SELECT ABBREVPFO FROM PFO WHERE PFO = '" + code + "' ORDER BY \"INDEX\"");
    }

    PortfolioLists lists{*dm};
    std::vector<std::string> changes;
};

TEST_F(PortfolioListsTest, AHeldStockIsNotAddedAgain)
{
    addStock("ASX", "BHP");
    addStock("ASX", "ANZ");
    lists.AddStockToPortfolio("P001", "BHPASX");
    // The repeat adds no row, yet the change is still told, as the expected changes list shows.
    lists.AddStockToPortfolio("P001", "BHPASX");
    lists.AddStockToPortfolio("P002", "BHPASX");
    EXPECT_TRUE(lists.Holds("P001", "BHPASX"));
    EXPECT_FALSE(lists.Holds("P001", "ANZASX"));
    EXPECT_EQ(contents("P001"), "BHPASX;");
    // The key BHPASX is split into PFOCODE ASX and ABBREV BHP on the new row.
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREV FROM PFO WHERE PFO = 'P002'"), "P002,ASX,BHP;");
    EXPECT_EQ(changes,
              (std::vector<std::string>{"portfolio P001", "portfolio P001", "portfolio P002"}));

    // An unknown key is reported by message and leaves P001's contents as they were.
    lists.AddStockToPortfolio("P001", "XYZASX");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "XYZASX: NewPortfolioAbbrev - Unable to locate Abbrevpfo"}));
    EXPECT_EQ(contents("P001"), "BHPASX;");
}

TEST_F(PortfolioListsTest, AGroupGoesInWholeWithOneChange)
{
    for (int i = 0; i < 40; ++i)
        addStock("ASX", stockName(i));
    // BIT3 marks S120 to S139, the last 20 of the 40 stocks; S125 is put in P001 first so that the
    // group meets a stock already held.
    db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREV >= 'S120'");
    lists.AddStockToPortfolio("P001", "S125ASX");
    changes.clear();

    // Group bit 3 of list ASX adds the 19 marked stocks not yet held, giving 20 distinct rows, and
    // tells a single change for the whole group.
    lists.AddGroupToPortfolio("P001", 1, "ASX", 3);
    EXPECT_EQ(changes, (std::vector<std::string>{"portfolio P001"}));
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT ABBREVPFO) FROM PFO WHERE PFO = 'P001'"),
              "20,20;");
    // The rest of the service, added in key order after the stock held before.
    lists.AddGroupToPortfolio("P001", 1, "ASX", 0);
    // Bit 0 takes the whole list, so the other 20 stocks join for 40 rows; the first three by
    // INDEX are the held S125, then S120 and S121 from the bit-3 group.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO WHERE PFO = 'P001'"), "40;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM PFO WHERE PFO = 'P001' ORDER BY \"INDEX\" LIMIT 3"),
              "S125ASX;S120ASX;S121ASX;");

    // A portfolio's group is a portfolio's stocks.
    lists.AddGroupToPortfolio("P002", -2, "P001", 0);
    // Service -2 with code P001 reads P001's 40 stocks into P002.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO WHERE PFO = 'P002'"), "40;");
}

TEST_F(PortfolioListsTest, AFailedGroupAddsNothing)
{
    for (int i = 0; i < 10; ++i)
        addStock("ASX", stockName(i));
    // The trigger aborts the insert of S105, the sixth of the ten stocks, after five rows have
    // gone in.
    db().exec("CREATE TRIGGER refuse BEFORE INSERT ON PFO WHEN NEW.ABBREV = 'S105' "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    lists.AddGroupToPortfolio("P001", 1, "ASX", 0);
    // No row remains, so the five earlier inserts were undone along with the failed one, and
    // exactly one message is shown.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO"), "0;");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Portfolio Contents Post Error: Exception type", 0), 0u)
        << messages()[0];
}

TEST_F(PortfolioListsTest, UserPortfoliosInTheTreesOrder)
{
    addList(4, "p010", -2, "Lower");
    addList(5, "STOP", -2, "Stop Loss");
    addList(6, "P003", -4, "Coins");
    addList(7, "P000", -3, "Search");
    std::string listed;
    // Only service -2 entries are listed, so P003 (-4), P000 (-3) and ASX are left out. The order
    // follows PFOINDEX, not byte order, in which 'STOP' would come before 'p010'.
    for (const PortfolioEntry &p : UserPortfolios(db()))
        listed += p.code + "=" + p.description + ";";
    EXPECT_EQ(listed, "P001=Mine;P002=Other;p010=Lower;STOP=Stop Loss;");
}

TEST_F(PortfolioListsTest, NewPortfoliosRebuildTheLists)
{
    const std::string code = lists.CreatePortfolio("New Portfolio");
    const std::string other = lists.CreateOtherInvestmentPortfolio("New Investment Portfolio");
    // The two new rows are the only ones past PFOINDEX 3. Their codes are P004 and P005; the
    // ordinary portfolio gets service -2 and the other investment portfolio -4.
    EXPECT_EQ(code, "P004");
    EXPECT_EQ(other, "P005");
    EXPECT_EQ(rows("SELECT CODE, DESCRIP, SERVICE FROM PFOList WHERE PFOINDEX > 3"),
              "P004,New Portfolio,-2;P005,New Investment Portfolio,-4;");
    // Each creation tells one list rebuild and no single-portfolio change.
    EXPECT_EQ(changes, (std::vector<std::string>{"lists", "lists"}));
}

} // namespace
} // namespace qb
