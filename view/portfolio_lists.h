// What the stock view does to its lists from outside the tree: adds a stock or a whole group to a user
// portfolio, and creates a user or other-investment portfolio. A stock that a portfolio holds already
// is not added again. The tree follows through two callbacks: a portfolio whose stocks changed, and
// lists that were added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class Database;
class TQuillbarrowDataModule;

// A user portfolio as the dialogs list it.
struct PortfolioEntry
{
    std::string code;
    std::string description;
};
// The user portfolios in the order of their codes (letter case aside), which is the order in which the
// investment tree lists them: a portfolio's position here is its ordinal among the user portfolios.
std::vector<PortfolioEntry> UserPortfolios(Database &db);

struct ListChanges
{
    // The stocks of the portfolio with this code changed (the view drops its stock nodes).
    std::function<void(const std::string &code)> portfolioChanged;
    // A list was added (the view rebuilds its tree).
    std::function<void()> listsChanged;
};

class PortfolioLists
{
public:
    explicit PortfolioLists(TQuillbarrowDataModule &dm, ListChanges changes = {})
        : dm_(dm)
        , changes_(std::move(changes))
    {}
    void setChanges(ListChanges changes) { changes_ = std::move(changes); }

    // True when the portfolio has a line of the stock.
    bool Holds(const std::string &portfolioCode, const std::string &abbrevPfo);
    // Adds the stock unless the portfolio holds it; then the portfolio has changed.
    void AddStockToPortfolio(const std::string &portfolioCode, const std::string &abbrevPfo);
    // The same for several stocks in one transaction; the number added, -1 after a reported failure.
    int AddStocksToPortfolio(const std::string &portfolioCode,
                             const std::vector<std::string> &abbrevPfos);
    // Adds the stocks of a list (a portfolio when `service` is below 0, else a service's sub-branch n)
    // that the portfolio does not hold, in one transaction.
    void AddGroupToPortfolio(const std::string &portfolioCode,
                             std::int32_t service,
                             const std::string &groupCode,
                             int n);
    // A new user (other-investment) portfolio with the description; its code, empty after a reported
    // failure. The lists have changed.
    std::string CreatePortfolio(const std::string &description);
    std::string CreateOtherInvestmentPortfolio(const std::string &description);

private:
    void portfolioChanged(const std::string &code);
    void listsChanged();

    TQuillbarrowDataModule &dm_;
    ListChanges changes_;
};

} // namespace qb
