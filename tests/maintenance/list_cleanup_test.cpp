// The list clean-up: which lists stay, the portfolios numbered afresh with their transactions and
// contents, lists whose old and new codes cross, and a run that fails changing nothing.
#include <gtest/gtest.h>

#include "maintenance/list_cleanup.h"
#include "maintenance_fixture_support.h"
#include "platform/database.h"

namespace qb::test {
namespace {

const DayNumber kDay = dayNumberFromDate(2024, 1, 10);
const std::string kClosing
    = "CleanUpPortfolioList: Complete. Please close Quillbarrow and start it again.";

class ListCleanUpTest : public MaintenanceFixture
{
protected:
    ListCleanUpTest() { addStock("ASX", "BHP"); }
    void addPortfolio(std::int64_t index, const std::string &code, std::int32_t service = -2)
    {
        addList(index, code, service, "list " + code);
        addContent(code, "BHPASX");
        addTransaction("BHPASX", "B", kDay, index, 1.0, 0, code);
    }
    // Each list's description with its code, and the codes its contents and transactions carry.
    std::string lists()
    {
        return rows("SELECT CODE, DESCRIP, SERVICE FROM PFOList ORDER BY PFOINDEX") + "|"
               + rows("SELECT PFO FROM PFO ORDER BY PFO") + "|"
               + rows("SELECT AUXPFOCODE, QUANTITY FROM Trans ORDER BY QUANTITY");
    }
};

TEST_F(ListCleanUpTest, PortfoliosAreNumberedAfreshAndStrayListsGo)
{
    addPortfolio(10, "P007");
    addPortfolio(11, "P001");
    addPortfolio(12, "P004", -3);
    addPortfolio(13, "STOP");
    addPortfolio(14, "START");
    addList(15, "", -2);
    db().exec("UPDATE PFOList SET D3PARENT = 7 WHERE CODE = 'P004'");

    ListCleanUp result;
    ASSERT_TRUE(CleanUpPortfolioList(*dm, &result));
    EXPECT_EQ(messages(), std::vector<std::string>{kClosing});
    // Services and the delisted list first (CODE order), then the portfolios by their old codes.
    EXPECT_EQ(lists(),
              "ASX,Australian Stock Exchange,2;NZSE,New Zealand Stock Exchange,1;P001,list P001,-2;"
              "P002,list P004,-3;P003,list P007,-2;ZDELISTED,Delisted Stocks,0;"
              "|P001;P002;P003;START;STOP;"
              "|P003,10;P001,11;P002,12;STOP,13;START,14;");
    EXPECT_EQ(rows("SELECT PFOINDEX, D3PARENT FROM PFOList WHERE CODE = 'P002'"), "4,7;");
    EXPECT_EQ(result.dropped, (std::vector<std::string>{"", "START", "STOP"}));
    EXPECT_TRUE(tableExists(db(), "NewPFOList"));

    // A second run gives the same list.
    const std::string first = lists();
    ASSERT_TRUE(CleanUpPortfolioList(*dm));
    EXPECT_EQ(lists(), first);
    EXPECT_EQ(rows("SELECT MIN(PFOINDEX) FROM PFOList"), "1;");
}

TEST_F(ListCleanUpTest, ListsWhoseCodesCrossKeepTheirTransactionsApart)
{
    addPortfolio(10, "P0");   // becomes P001
    addPortfolio(11, "P001"); // becomes P002
    ASSERT_TRUE(CleanUpPortfolioList(*dm));
    EXPECT_EQ(rows("SELECT DESCRIP, CODE FROM PFOList WHERE SERVICE < 0 ORDER BY CODE"),
              "list P0,P001;list P001,P002;");
    EXPECT_EQ(rows("SELECT QUANTITY, AUXPFOCODE FROM Trans ORDER BY QUANTITY"), "10,P001;11,P002;");
}

TEST_F(ListCleanUpTest, AFailedRunChangesNothing)
{
    addPortfolio(10, "P007");
    const std::string before = lists();
    db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON PFO BEGIN SELECT RAISE(ABORT, 'held'); END");
    EXPECT_FALSE(CleanUpPortfolioList(*dm));
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].caption, "CleanUpPortfolioList Error");
    EXPECT_EQ(messages()[1], kClosing);
    EXPECT_EQ(lists(), before);
    EXPECT_TRUE(dm->PFOListTable.Active());
}

} // namespace
} // namespace qb::test
