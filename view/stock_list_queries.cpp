// The list queries' SQL. Column names built from a number come only from a sub-branch checked to lie
// in 1..32; every other value is a bound parameter.
#include "view/stock_list_queries.h"

#include "database/list_rows.h"
#include "database/schema.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {

namespace {

// " AND m.BITn <> 0" for a sub-branch, nothing for the whole list.
std::string groupCondition(int n)
{
    // The range check runs before the number is pasted into SQL, so the only column names that can
    // be formed are BIT1 to BIT of kLastGroupNumber; a bad n throws before the caller's query is
    // touched.
    if (n < 0 || n > kLastGroupNumber)
        throw ConvertError("Group number " + std::to_string(n) + " is not between 0 and "
                           + std::to_string(kLastGroupNumber));
    // n = 0 adds nothing, so the whole list is kept; n = 3 gives " AND m.BIT3 <> 0".
    return n == 0 ? std::string() : " AND m.BIT" + std::to_string(n) + " <> 0";
}

// The service's stocks (of sub-branch n); every stock for an empty code.
std::string serviceCondition(int n)
{
    // The sub-branch test sits inside the OR, and AND binds tighter than OR. With code "" and n =
    // 3 the text is "(:sCode = '' OR m.PFOCODE = :sCode AND m.BIT3 <> 0)", and the first test
    // alone makes it true, which is why an empty code drops the sub-branch.
    return "(:sCode = '' OR m.PFOCODE = :sCode" + groupCondition(n) + ")";
}

// Every query takes the code as :sCode.
int run(Query &query, std::string sql, const std::string &code)
{
    // The SQL text is set before the code is bound by name. Every path that does not throw returns
    // 0.
    query.SetSql(std::move(sql));
    query.ParamByName("sCode", Value(code));
    query.Open();
    return 0;
}

// A portfolio's code: its lines only, none for an empty code.
constexpr const char *kPortfolioLines = "p.PFO = :sCode AND :sCode <> ''";
// Both stock queries share these aliases, so their rows read back under the same column names.
constexpr const char *kStockColumns = "m.ABBREVPFO AS ABBREVPFO, m.DESCRIP AS DESCRIP, m.PRICE AS "
                                      "PRICE, m.RECDATE AS RECDATE, m.DAY1 AS DAY1";
// The trailing space lets a WHERE clause follow directly.
constexpr const char *kTransactionColumns
    = "SELECT t.TRNDATE AS TRNDATE, t.EFFB4TAX AS EFFB4TAX, t.BOUGHTFOR AS BOUGHTFOR, t.TRANSTYPE "
      "AS "
      "TRANSTYPE, t.QUANTITY AS QUANTITY, t.UNITPRICE AS UNITPRICE, t.COMM AS COMM, t.DIVIDEND AS "
      "DIVIDEND FROM Trans t ";
// INDEX is quoted because it is an SQL keyword; it orders transactions that share a date.
constexpr const char *kTransactionOrder = " ORDER BY t.TRNDATE, t.\"INDEX\"";

// The alias picks whose holding columns are read: "p" for the portfolio's own line, "m" for the
// stock's own row. PRICE always comes from the stock. The trailing space lets FROM follow.
std::string holdingColumns(const char *table)
{
    const std::string t = table;
    return "SELECT " + t + ".ABBREVPFO AS ABBREVPFO, m.PRICE AS PRICE, " + t
           + ".QUANTITY AS QUANTITY, " + t + ".BOUGHTFOR AS BOUGHTFOR, " + t
           + ".DIVIDEND AS DIVIDEND, " + t + ".SOLDFOR AS SOLDFOR, " + t + ".IRR AS IRR ";
}

} // namespace

// The unnamed int makes the sub-branch ignored, so the signature matches ListQuery::fill.
int QueryPortfolioStocks(Query &query, const std::string &code, int)
{
    return run(query,
               std::string("SELECT ") + kStockColumns
                   + " FROM PFO p JOIN mainPFO m ON m.ABBREVPFO = p.ABBREVPFO WHERE "
                   + kPortfolioLines + " ORDER BY m.ABBREVPFO",
               code);
}

// Reads mainPFO alone: service membership is the stock's PFOCODE, narrowed by its BITn flag.
int QueryGroupStocks(Query &query, const std::string &code, int n)
{
    return run(query,
               std::string("SELECT ") + kStockColumns + " FROM mainPFO m WHERE "
                   + serviceCondition(n) + " ORDER BY m.ABBREVPFO",
               code);
}

int QueryPortfolioHoldings(Query &query, const std::string &code)
{
    return run(query,
               holdingColumns("p") + "FROM PFO p JOIN mainPFO m ON m.ABBREVPFO = p.ABBREVPFO WHERE "
                   + kPortfolioLines + " ORDER BY p.ABBREVPFO",
               code);
}

// Same join as the portfolio holdings, but the columns and order come from the stock rows.
int QueryOtherInvestmentHoldings(Query &query, const std::string &code)
{
    return run(query,
               holdingColumns("m") + "FROM PFO p JOIN mainPFO m ON m.ABBREVPFO = p.ABBREVPFO WHERE "
                   + kPortfolioLines + " ORDER BY m.ABBREVPFO",
               code);
}

// BOUGHTFOR <> 0 keeps only stocks that were ever bought.
int QueryGroupHoldings(Query &query, const std::string &code, int n)
{
    return run(query,
               holdingColumns("m") + "FROM mainPFO m WHERE " + serviceCondition(n)
                   + " AND m.BOUGHTFOR <> 0 ORDER BY m.ABBREVPFO",
               code);
}

// Filters on AUXPFOCODE; an empty code makes the OR true for every transaction.
int QueryPortfolioTransactions(Query &query, const std::string &code)
{
    return run(query,
               kTransactionColumns + std::string("WHERE (:sCode = '' OR t.AUXPFOCODE = :sCode)")
                   + kTransactionOrder,
               code);
}

// The subquery picks the bought stocks of the service (and sub-branch), then takes every
// transaction of those stocks.
int QueryGroupTransactions(Query &query, const std::string &code, int n)
{
    return run(query,
               kTransactionColumns
                   + std::string("WHERE t.ABBREVPFO IN (SELECT m.ABBREVPFO FROM mainPFO m WHERE ")
                   + serviceCondition(n) + " AND m.BOUGHTFOR <> 0)" + kTransactionOrder,
               code);
}

// No group condition is added, so n has no effect.
int QueryOtherInvestmentTransactions(Query &query, const std::string &code, int)
{
    return run(query,
               kTransactionColumns
                   + std::string("WHERE t.ABBREVPFO IN (SELECT p.ABBREVPFO FROM PFO p WHERE ")
                   + kPortfolioLines + ")" + kTransactionOrder,
               code);
}

// The EXISTS does not depend on the row, so one column, m.QUANTITY or p.QUANTITY, serves the whole
// query. The CASE is repeated in WHERE so the "> 0" filter uses the same quantity as WORTH.
int QueryPortfolioWorth(Query &query, const std::string &code, int n)
{
    // An other-investment list's lines carry no holdings of their own: its stocks' rows do.
    const std::string quantity = "CASE WHEN EXISTS(SELECT 1 FROM PFOList WHERE CODE = :sCode AND "
                                 "SERVICE = "
                                 + std::to_string(ServiceKind::OtherInvestments)
                                 + ") THEN m.QUANTITY ELSE p.QUANTITY END";
    // The sub-branch test is appended directly here, without serviceCondition, so it applies even
    // for an empty code; an empty code still yields no rows through kPortfolioLines.
    return run(query,
               "SELECT m.PRICE * " + quantity
                   + " AS WORTH, m.ABBREV AS ABBREV FROM PFO p JOIN mainPFO m ON m.ABBREVPFO = "
                     "p.ABBREVPFO WHERE "
                   + kPortfolioLines + " AND " + quantity + " > 0" + groupCondition(n)
                   + " ORDER BY m.ABBREV",
               code);
}

int QueryGroupWorth(Query &query, const std::string &code, int n)
{
    return run(
        query,
        "SELECT m.PRICE * m.QUANTITY AS WORTH, m.ABBREVPFO AS ABBREVPFO FROM mainPFO m WHERE "
            + serviceCondition(n) + " AND m.QUANTITY > 0 ORDER BY m.ABBREVPFO",
        code);
}

// Captureless lambdas convert to the plain function pointer; they adapt the two-argument queries
// by dropping n.
std::span<const ListQuery> listQueries()
{
    static const ListQuery all[] = {
        {"PortfolioStocks", QueryPortfolioStocks},
        {"GroupStocks", QueryGroupStocks},
        {"PortfolioHoldings",
         [](Query &q, const std::string &code, int) { return QueryPortfolioHoldings(q, code); }},
        {"OtherInvestmentHoldings",
         [](Query &q, const std::string &code, int) {
             return QueryOtherInvestmentHoldings(q, code);
         }},
        {"GroupHoldings", QueryGroupHoldings},
        {"PortfolioTransactions",
         [](Query &q, const std::string &code, int) { return QueryPortfolioTransactions(q, code); }},
        {"GroupTransactions", QueryGroupTransactions},
        {"OtherInvestmentTransactions", QueryOtherInvestmentTransactions},
        {"PortfolioWorth", QueryPortfolioWorth},
        {"GroupWorth", QueryGroupWorth},
    };
    // The span views a function-local static array, so it stays valid after the call.
    return all;
}

} // namespace qb
