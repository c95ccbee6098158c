// The ten list queries over one small set of lists: a service with a sub-branch, a user portfolio, an
// other-investment list, held and sold stocks and their transactions.
#include "view/stock_list_queries.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {
namespace {

class StockListQueriesTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        // The list table is emptied first, so only the four lists added here exist.
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "NZSE", 2, "New Zealand");
        addList(3, "P001", -2, "Mine");
        addList(4, "O001", -4, "Things");
        //        list    abbrev   price quantity boughtfor bit5
        addHeld("ASX", "AAA", 2, 10, 100, true);
        // Bought for 30 but now holds none.
        addHeld("ASX", "BBB", 3, 0, 30, false); // sold out
        addHeld("ASX", "CCC", 5, 0, 0, true);   // never bought
        addHeld("NZSE", "DDD", 4, 5, 50, false);
        addHeld("OINV", "Gold", 10, 3, 20, false);
        addContent("P001", "AAAASX");
        addContent("P001", "BBBASX");
        addContent("P001", "DDDNZSE");
        addContent("O001", "GoldOINV");
        // The portfolio's own PFO lines hold different quantities from mainPFO: AAA is 4 here
        // against 10. The holdings and worth queries show which quantity they use.
        db().exec("UPDATE PFO SET QUANTITY = 4 WHERE ABBREVPFO = 'AAAASX'");
        db().exec("UPDATE PFO SET QUANTITY = 0 WHERE ABBREVPFO = 'BBBASX'");
        db().exec("UPDATE PFO SET QUANTITY = 5 WHERE ABBREVPFO = 'DDDNZSE'");
        // Told apart by their quantities; dated so that date order differs from key order.
        addTransaction("AAAASX", "B", 45003, 100, 1, 0, "P001");
        addTransaction("BBBASX", "B", 45001, 200, 1);
        addTransaction("DDDNZSE", "B", 45002, 300, 1);
        addTransaction("GoldOINV", "B", 45004, 400, 1);
        // CCC has a transaction but no PFO line.
        addTransaction("CCCASX", "S", 45005, 500, 1); // a stock never bought: no holding
    }

    // Adds the stock, then sets its mainPFO holding fields, finding the row by the key abbrev
    // followed by list, such as "AAAASX".
    void addHeld(const std::string &list,
                 const std::string &abbrev,
                 double price,
                 int quantity,
                 double boughtFor,
                 bool bit5)
    {
        addStock(list, abbrev, abbrev + " Ltd", price);
        Statement(
            db(), "UPDATE mainPFO SET QUANTITY = :q, BOUGHTFOR = :b, BIT5 = :g WHERE ABBREVPFO = :k")
            .bind(":q", Value(quantity))
            .bind(":b", Value(boughtFor))
            .bind(":g", Value(bit5))
            .bind(":k", Value(abbrev + list))
            .run();
    }

    // The query's column names, then the chosen columns of each row.
    std::string run(const ListQuery &query,
                    const std::string &code,
                    int n,
                    const std::vector<std::string> &shown)
    {
        // Every fill is expected to return 0.
        Query q(db());
        EXPECT_EQ(query.fill(q, code, n), 0);
        std::string out;
        for (int i = 0; i < q.fieldCount(); ++i) {
            if (i > 0)
                out += ",";
            out += q.fieldName(i);
        }
        // The ':' separates the column header from the rows, matching the kStocks-style constants
        // below.
        out += ":";
        for (; !q.Eof(); q.Next()) {
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (i > 0)
                    out += ",";
                out += q.FieldByName(shown[i]).toText();
            }
            out += ";";
        }
        return out;
    }
};

// Finds a query by its name. A misspelt name throws, so a case cannot silently test nothing.
const ListQuery &named(std::string_view name)
{
    for (const ListQuery &q : listQueries())
        if (q.name == name)
            return q;
    throw std::logic_error("no query " + std::string(name));
}

constexpr const char *kStocks = "ABBREVPFO,DESCRIP,PRICE,RECDATE,DAY1:";
constexpr const char *kHoldings = "ABBREVPFO,PRICE,QUANTITY,BOUGHTFOR,DIVIDEND,SOLDFOR,IRR:";
constexpr const char *kTransactions
    = "TRNDATE,EFFB4TAX,BOUGHTFOR,TRANSTYPE,QUANTITY,UNITPRICE,COMM,DIVIDEND:";

struct Case
{
    const char *query;
    const char *code;
    int n;
    std::vector<std::string> shown;
    std::string columns;
    std::string rows;
};

// Worked cases: GroupStocks ASX with n=5 keeps only stocks whose BIT5 is set (AAA and CCC). An
// empty code ignores n. GroupHoldings drops the never-bought CCC but keeps the sold-out BBB.
// Transactions come in date order: 45001 is 200, 45002 is 300, 45003 is 100. Group transactions
// skip CCC's 500, which has no holding. PortfolioWorth multiplies price by the portfolio's
// quantity (AAA 2×4 = 8, DDD 4×5 = 20). GroupWorth uses mainPFO's quantity (AAA 2×10 = 20).
TEST_F(StockListQueriesTest, EachQuerySelectsItsListInItsOrder)
{
    const std::vector<std::string> key = {"ABBREVPFO"};
    const std::vector<std::string> holding = {"ABBREVPFO", "PRICE", "QUANTITY"};
    const std::vector<std::string> quantity = {"QUANTITY"};
    const std::vector<std::string> worth = {"WORTH", "ABBREV"};
    const std::vector<std::string> groupWorth = {"WORTH", "ABBREVPFO"};
    const Case cases[] = {
        {"PortfolioStocks", "P001", 0, key, kStocks, "AAAASX;BBBASX;DDDNZSE;"},
        {"PortfolioStocks", "P001", 3, key, kStocks, "AAAASX;BBBASX;DDDNZSE;"},
        {"PortfolioStocks", "", 0, key, kStocks, ""},
        {"GroupStocks", "ASX", 0, key, kStocks, "AAAASX;BBBASX;CCCASX;"},
        {"GroupStocks", "ASX", 5, key, kStocks, "AAAASX;CCCASX;"},
        {"GroupStocks", "", 0, key, kStocks, "AAAASX;BBBASX;CCCASX;DDDNZSE;GoldOINV;"},
        {"GroupStocks", "", 5, key, kStocks, "AAAASX;BBBASX;CCCASX;DDDNZSE;GoldOINV;"},
        // The portfolio's own lines carry its holdings; an other-investment list's stocks their own.
        {"PortfolioHoldings", "P001", 0, holding, kHoldings, "AAAASX,2,4;BBBASX,3,0;DDDNZSE,4,5;"},
        {"PortfolioHoldings", "", 0, holding, kHoldings, ""},
        {"OtherInvestmentHoldings", "O001", 0, holding, kHoldings, "GoldOINV,10,3;"},
        {"GroupHoldings", "ASX", 0, key, kHoldings, "AAAASX;BBBASX;"},
        {"GroupHoldings", "ASX", 5, key, kHoldings, "AAAASX;"},
        {"GroupHoldings", "", 5, key, kHoldings, "AAAASX;BBBASX;DDDNZSE;GoldOINV;"},
        {"PortfolioTransactions", "P001", 0, quantity, kTransactions, "100;"},
        {"PortfolioTransactions", "", 0, quantity, kTransactions, "200;300;100;400;500;"},
        {"GroupTransactions", "ASX", 0, quantity, kTransactions, "200;100;"},
        {"GroupTransactions", "ASX", 5, quantity, kTransactions, "100;"},
        {"GroupTransactions", "", 0, quantity, kTransactions, "200;300;100;400;"},
        {"OtherInvestmentTransactions", "O001", 7, quantity, kTransactions, "400;"},
        {"OtherInvestmentTransactions", "", 0, quantity, kTransactions, ""},
        // Held lines only, priced at the portfolio's own quantity (BBB's line holds none).
        {"PortfolioWorth", "P001", 0, worth, "WORTH,ABBREV:", "8,AAA;20,DDD;"},
        {"PortfolioWorth", "P001", 5, worth, "WORTH,ABBREV:", "8,AAA;"},
        {"PortfolioWorth", "O001", 0, worth, "WORTH,ABBREV:", "30,Gold;"},
        {"GroupWorth", "ASX", 0, groupWorth, "WORTH,ABBREVPFO:", "20,AAAASX;"},
        {"GroupWorth", "NZSE", 5, groupWorth, "WORTH,ABBREVPFO:", ""},
        {"GroupWorth", "", 0, groupWorth, "WORTH,ABBREVPFO:", "20,AAAASX;20,DDDNZSE;30,GoldOINV;"},
    };
    for (const Case &c : cases) {
        // Labels each failure with the query, the code and n.
        SCOPED_TRACE(std::string(c.query) + " '" + c.code + "' " + std::to_string(c.n));
        EXPECT_EQ(run(named(c.query), c.code, c.n, c.shown), c.columns + c.rows);
    }
}

// The injected text matches no list, so only the header comes back.
TEST_F(StockListQueriesTest, CodesAreValuesAndSubBranchesNumbersInRange)
{
    // A code is compared as a value: quotes in it are text, not SQL.
    EXPECT_EQ(run(named("GroupStocks"), "ASX' OR '1'='1", 0, {"ABBREVPFO"}), std::string(kStocks));
    for (const ListQuery &query : listQueries()) {
        SCOPED_TRACE(std::string(query.name));
        Query q(db());
        // Queries whose name contains "Group", and PortfolioWorth, take n and refuse anything
        // outside 0..32. Every query accepts 32.
        const bool takesN = query.name.find("Group") != std::string_view::npos
                            || query.name == "PortfolioWorth";
        if (takesN) {
            EXPECT_THROW(query.fill(q, "ASX", 33), ConvertError);
            EXPECT_THROW(query.fill(q, "ASX", -1), ConvertError);
        }
        EXPECT_NO_THROW(query.fill(q, "ASX", 32));
    }
}

} // namespace
} // namespace qb
