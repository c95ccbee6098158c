// The investment tree's shape, worked out from the list table without widgets: the top nodes, one
// group node per list (placed by its kind of list) with a node per named group of its stocks, and
// the stock nodes a group shows when it is filled. The stock view builds its tree from this list of
// nodes, and qbtool prints it. Group nodes carry the list's PFOINDEX and the group number n (0 the
// whole list, 1..32 the stocks whose BITn is set) as integers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/list_rows.h"

namespace qb {

class Database;

inline constexpr const char *kStocksNode = "Stocks";
inline constexpr const char *kOtherInvestmentsNode = "Other Investments";
inline constexpr const char *kPortfoliosNode = "Portfolios";
inline constexpr const char *kSelectionNode = "Selection";
// The delisted lists' node under "Stocks": it stands for the list of this code.
inline constexpr const char *kDelistedCode = "ZDELISTED";
inline constexpr const char *kDelistedNodeText = "ZDELISTED Delisted Stocks";
// The longest description a list row holds.
inline constexpr std::size_t kListDescriptionLength = 50;

enum class TreeNodeKind { Top, Group, Stock };

struct TreeNode
{
    TreeNodeKind kind = TreeNodeKind::Top;
    std::string text;
    std::int64_t pfoIndex = 0; // group nodes; 0 names no list
    int group = 0;             // group nodes: 0 the list itself, 1..32 one of its named groups
    int parent = -1;           // the parent's place in the node list; -1 for a top node
};

// The tree without stock nodes, each node before its children and the children in display order:
// "Stocks" (the data services in table order, then the delisted node with the delisted lists in the
// reverse of table order), "Other Investments", "Portfolios", and "Selection" when a search run
// exists. A list's named groups are its first children, n = 1 to 32. Rows of any other SERVICE get
// no node. Without rows: the three top nodes. Find walks the group nodes in this order.
std::vector<TreeNode> investmentTreeLayout(const std::vector<ListRow> &rows);

// A stock node's text, and the key it stands for (its text up to the first blank).
std::string stockNodeText(const std::string &abbrevPfo, const std::string &description);
std::string stockNodeKey(const std::string &text);

struct StockLine
{
    std::string abbrevPfo;
    std::string text; // "ABBREVPFO DESCRIP"
};
// The stocks a group node is filled with, in key order: a portfolio's (SERVICE below 0) or a
// service's group n.
std::vector<StockLine> groupStockLines(Database &db, const ListRow &list, int group);

// Stores a list's new description, cut to the column's size; false when no row has the code.
bool renameList(Database &db, const std::string &code, const std::string &description);

} // namespace qb
