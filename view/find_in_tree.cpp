// The Find search through the lists and their groups.
#include "view/find_in_tree.h"

#include <algorithm>

namespace qb {

namespace {

// The key's 1-based place in the list's group, in key order.
std::optional<int> positionIn(Database &db, const ListRow &list, int group, const std::string &key)
{
    const std::vector<StockLine> stocks = groupStockLines(db, list, group);
    const auto at = std::find_if(stocks.begin(), stocks.end(), [&](const StockLine &stock) {
        return stock.abbrevPfo == key;
    });
    if (at == stocks.end())
        return std::nullopt;
    return static_cast<int>(at - stocks.begin()) + 1;
}

// The first of the list's named groups after `after` that holds the key.
std::optional<FoundStock> searchGroupsAfter(Database &db,
                                            const ListRow &list,
                                            int after,
                                            const std::string &key)
{
    for (int group = after + 1; group <= kLastGroupNumber; ++group) {
        if (list.groupName(group).empty())
            continue;
        if (const std::optional<int> position = positionIn(db, list, group, key))
            return FoundStock{&list, group, *position};
    }
    return std::nullopt;
}

} // namespace

StockSearch findStockInLists(Database &db,
                             const std::vector<ListRow> &lists,
                             const TreePlace &start,
                             const std::string &key)
{
    const auto first = std::find_if(lists.begin(), lists.end(), [&](const ListRow &list) {
        return list.pfoIndex == start.pfoIndex;
    });
    if (first == lists.end())
        return {true, std::nullopt};

    StockSearch search;
    const std::optional<int> here = positionIn(db, *first, start.group, key);
    if (here && !(start.stockPosition > 0 && *here == start.stockPosition))
        search.found = FoundStock{&*first, start.group, *here};
    else
        search.found = searchGroupsAfter(db, *first, start.group, key);

    for (auto list = first + 1; !search.found && list != lists.end(); ++list) {
        if (const std::optional<int> position = positionIn(db, *list, 0, key))
            search.found = FoundStock{&*list, 0, *position};
        else
            search.found = searchGroupsAfter(db, *list, 0, key);
    }
    return search;
}

} // namespace qb
