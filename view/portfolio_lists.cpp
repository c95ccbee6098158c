// Adding stocks and groups to portfolios and creating portfolios.
#include "view/portfolio_lists.h"

#include "database/data_module.h"
#include "database/portfolio_store.h"
#include "database/schema.h"
#include "platform/query.h"
#include "view/stock_list_queries.h"

namespace qb {

std::vector<PortfolioEntry> UserPortfolios(Database &db)
{
    // rowid breaks ties between codes that differ only in letter case, so the order, and with it
    // each portfolio's ordinal, is stable.
    Statement lists(db,
                    "SELECT CODE, DESCRIP FROM PFOList WHERE SERVICE = :iService ORDER BY CODE "
                    "COLLATE NOCASE, rowid");
    lists.bind(":iService", Value(ServiceKind::UserPortfolio));
    std::vector<PortfolioEntry> out;
    while (lists.step())
        out.push_back({lists.column(0).toText(), lists.column(1).toText()});
    return out;
}

bool PortfolioLists::Holds(const std::string &portfolioCode, const std::string &abbrevPfo)
{
    Statement held(dm_.mainDatabase(),
                   "SELECT 1 FROM PFO WHERE ABBREVPFO = :sAbbrevPfo AND PFO = :sPortfolioCode");
    held.bind(":sAbbrevPfo", Value(abbrevPfo)).bind(":sPortfolioCode", Value(portfolioCode));
    // A first row is enough. step is false when the portfolio has no line of the stock.
    return held.step();
}

void PortfolioLists::AddStockToPortfolio(const std::string &portfolioCode,
                                         const std::string &abbrevPfo)
{
    AddStocksToPortfolio(portfolioCode, {abbrevPfo});
}

int PortfolioLists::AddStocksToPortfolio(const std::string &portfolioCode,
                                         const std::vector<std::string> &abbrevPfos)
{
    // The store skips stocks that are already held. The callback below fires whatever the store
    // returns, including 0 and -1.
    const int added = PortfolioStore(dm_.mainDatabase(), dm_.notifier())
                          .addStocksNotHeld(portfolioCode, abbrevPfos);
    portfolioChanged(portfolioCode);
    return added;
}

void PortfolioLists::AddGroupToPortfolio(const std::string &portfolioCode,
                                         std::int32_t service,
                                         const std::string &groupCode,
                                         int n)
{
    Query group(dm_.mainDatabase());
    // A negative service picks the portfolio query and any other value picks the group query;
    // groupCode and n go to either.
    if (service < 0)
        QueryPortfolioStocks(group, groupCode, n);
    else
        QueryGroupStocks(group, groupCode, n);
    std::vector<std::string> stocks;
    // The codes are gathered first so that the whole group goes to the store in one call, in one
    // transaction, with one callback.
    for (; !group.Eof(); group.Next())
        stocks.push_back(group.FieldByName("ABBREVPFO").toText());
    AddStocksToPortfolio(portfolioCode, stocks);
}

std::string PortfolioLists::CreatePortfolio(const std::string &description)
{
    std::string code;
    // NewPortfolio fills code. When it returns false, the empty string is returned and the lists
    // callback does not fire.
    if (!dm_.NewPortfolio(code, description))
        return {};
    listsChanged();
    return code;
}

std::string PortfolioLists::CreateOtherInvestmentPortfolio(const std::string &description)
{
    std::string code;
    if (!dm_.NewOtherInvestmentPortfolio(code, description))
        return {};
    listsChanged();
    return code;
}

void PortfolioLists::portfolioChanged(const std::string &code)
{
    // Either callback may be empty, because ListChanges defaults to none, and calling an empty
    // std::function would throw.
    if (changes_.portfolioChanged)
        changes_.portfolioChanged(code);
}

void PortfolioLists::listsChanged()
{
    if (changes_.listsChanged)
        changes_.listsChanged();
}

} // namespace qb
