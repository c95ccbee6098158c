// The Find search through the tree's lists and their groups.
#include "view/find_in_tree.h"

#include <algorithm>

namespace qb {

namespace {

// A group node of the tree with the list row it stands for.
struct SearchedGroup
{
    const ListRow *list = nullptr;
    int group = 0;
};

// The tree's group nodes in the order it shows them (investmentTreeLayout). A node whose list has no
// row, the delisted node without a "ZDELISTED" row, holds no stocks and is left out.
std::vector<SearchedGroup> groupsInTreeOrder(const std::vector<ListRow> &lists)
{
    std::vector<SearchedGroup> groups;
    for (const TreeNode &node : investmentTreeLayout(lists)) {
        if (node.kind != TreeNodeKind::Group)
            continue;
        const auto list = std::find_if(lists.begin(), lists.end(), [&](const ListRow &row) {
            return row.pfoIndex == node.pfoIndex;
        });
        if (list != lists.end())
            groups.push_back({&*list, node.group});
    }
    return groups;
}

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
    if (here && !(start.stockPosition > 0 && *here == start.stockPosition)) {
        search.found = FoundStock{&*first, start.group, *here};
        return search;
    }
    // On from the start's list node: its later named groups, then the nodes after it in the tree.
    const std::vector<SearchedGroup> groups = groupsInTreeOrder(lists);
    auto next = std::find_if(groups.begin(), groups.end(), [&](const SearchedGroup &g) {
        return g.list == &*first && g.group == 0;
    });
    for (; next != groups.end() && !search.found; ++next) {
        if (next->list == &*first && next->group <= start.group)
            continue;
        if (const std::optional<int> position = positionIn(db, *next->list, next->group, key))
            search.found = FoundStock{next->list, next->group, *position};
    }
    return search;
}

} // namespace qb
