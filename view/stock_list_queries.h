// The stock view's lists as queries on the main database: the stocks, holdings, transactions and
// holdings' worth of a list named by its code and a sub-branch number n (0 the whole list, 1 to 32 the
// stocks whose group flag BITn is set). Each fills the caller's query (read-only) with the list's
// rows in the list's order, opens it and returns 0; a failure to run throws DatabaseError. Codes go in
// as parameters; a sub-branch outside 0..32 throws ConvertError.
//
// A service list with an empty code covers every stock (and drops the sub-branch); a portfolio list
// with an empty code covers none, except the portfolio transactions, which then cover all.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qb {

class Query;

// ABBREVPFO, DESCRIP, PRICE, RECDATE, DAY1 of the portfolio's stocks (n is ignored).
int QueryPortfolioStocks(Query &query, const std::string &code, int n);
// The same columns of the service's stocks (of sub-branch n).
int QueryGroupStocks(Query &query, const std::string &code, int n);
// ABBREVPFO, PRICE, QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR, IRR of the portfolio's lines: the holdings
// of the portfolio's own lines, or (other investments) of the stocks themselves.
int QueryPortfolioHoldings(Query &query, const std::string &code);
int QueryOtherInvestmentHoldings(Query &query, const std::string &code);
// The same columns of the service's stocks (of sub-branch n) that were ever bought.
int QueryGroupHoldings(Query &query, const std::string &code, int n);
// TRNDATE, EFFB4TAX, BOUGHTFOR, TRANSTYPE, QUANTITY, UNITPRICE, COMM, DIVIDEND of the transactions
// allotted to the portfolio; of the bought stocks of the service (sub-branch n); of the stocks of the
// other-investment list (which has no sub-branches: n is ignored). In date order.
int QueryPortfolioTransactions(Query &query, const std::string &code);
int QueryGroupTransactions(Query &query, const std::string &code, int n);
int QueryOtherInvestmentTransactions(Query &query, const std::string &code, int n);
// WORTH (PRICE x QUANTITY) and ABBREV of the portfolio's held stocks (of sub-branch n), counted as the
// holdings are: the portfolio's own quantity, the stock's own for an other-investment list.
int QueryPortfolioWorth(Query &query, const std::string &code, int n);
// WORTH and ABBREVPFO of the service's held stocks (of sub-branch n).
int QueryGroupWorth(Query &query, const std::string &code, int n);

// The ten by name without "Query" ("PortfolioStocks" .. "GroupWorth"), each taking a code and an n
// (which those without one ignore).
struct ListQuery
{
    std::string_view name;
    int (*fill)(Query &query, const std::string &code, int n);
};
std::span<const ListQuery> listQueries();

} // namespace qb
