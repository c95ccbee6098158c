// Allotting a stock's transactions to a user portfolio from the Financial page: the one transaction
// shown in the grid's current row (told apart by its INDEX), or every transaction of a stock of a
// group. The portfolio gets the stock first when it lacks it. The user's questions come first; the
// transactions change and the stock's holdings are worked out again in one database transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

class PortfolioLists;
class TQuillbarrowDataModule;

// Sets the portfolio of the transaction `index`, adding its stock to the portfolio when it lacks it,
// and works out the stock's holdings again; false when there is no such transaction.
bool allotTransaction(TQuillbarrowDataModule &dm,
                      PortfolioLists &lists,
                      std::int64_t index,
                      const std::string &portfolioCode);

// Where the Financial page stands when its transactions are allotted.
struct AllocationSource
{
    // The stock: the selected stock node's key, or the stock of the group grid's current row.
    std::string stock;
    // True when a stock node is selected: only the transaction `index` (the grid's current row,
    // nullopt when the grid is empty) moves. Otherwise every transaction of the stock moves.
    bool stockNode = true;
    std::optional<std::int64_t> index;
    // True when the selected node lies under the Stocks node; otherwise the transactions come from the
    // list of the nearest group node, `groupPfoIndex`, whose node reads `groupText`.
    bool underStocks = true;
    std::int64_t groupPfoIndex = 0;
    std::string groupText;
};

// Asks what the Financial page asks before allotting transactions to the user portfolio `targetCode`,
// then allots them; true when transactions moved (the caller then shows the page again). Missing lists
// and a failure to write are reported; a No changes nothing.
bool AllocateTransactionsToPortfolio(TQuillbarrowDataModule &dm,
                                     PortfolioLists &lists,
                                     const AllocationSource &source,
                                     const std::string &targetCode);

} // namespace qb
