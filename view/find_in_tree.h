// Where the investment tree's Find goes next: from the list (and group) of the selected node, through
// the lists in the order the tree shows them (the services, the delisted node and the delisted lists
// under it, the other investments, the portfolios, the search results), each first as a whole and
// then by its named groups, to the first list or group that holds the stock. The selected stock's
// own place is passed over, so that a repeated Find moves on to the stock's next occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/investment_tree.h"

namespace qb {

// Where a search starts: a group node (stockPosition 0) or the stockPosition-th stock (1-based) of
// a group node.
struct TreePlace
{
    std::int64_t pfoIndex = 0;
    int group = 0;
    int stockPosition = 0;
};

struct FoundStock
{
    const ListRow *list = nullptr; // one of the rows searched
    int group = 0;
    int position = 0; // 1-based, in the group's list in key order
};

struct StockSearch
{
    bool listMissing = false; // the start names no list row: nothing was searched
    std::optional<FoundStock> found;
};

// Searches the tree that `lists` (readListRows) make for the key, from the start on; the lists and
// groups before the start are not searched.
StockSearch findStockInLists(Database &db,
                             const std::vector<ListRow> &lists,
                             const TreePlace &start,
                             const std::string &key);

} // namespace qb
