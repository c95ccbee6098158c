// The investment tree's layout from the list table, and the lines of a group's stocks.
#include "view/investment_tree.h"

#include "database/schema.h"
#include "platform/database.h"
#include "platform/query.h"
#include "view/stock_list_queries.h"

namespace qb {

namespace {

// Nodes are kept in one flat vector. Each add returns the new node's index, and that index becomes
// the parent of the children added after it. This is how the parent indices in the result are
// formed.
class LayoutBuilder
{
public:
    int add(TreeNodeKind kind, std::string text, std::int64_t pfoIndex, int group, int parent)
    {
        nodes.push_back({kind, std::move(text), pfoIndex, group, parent});
        return static_cast<int>(nodes.size()) - 1;
    }
    int addTop(const char *text) { return add(TreeNodeKind::Top, text, 0, 0, -1); }
    // The list's node with its named groups.
    void addList(const ListRow &list, std::string text, int parent)
    {
        const int at = add(TreeNodeKind::Group, std::move(text), list.pfoIndex, 0, parent);
        // Only named groups get a node. For a list whose groups 1 and 4 have names, the list node
        // gets two children carrying group 1 and group 4, so a child's place does not give its
        // group number.
        for (int n = 1; n <= kLastGroupNumber; ++n)
            if (!list.groupName(n).empty())
                add(TreeNodeKind::Group, list.groupName(n), list.pfoIndex, n, at);
    }

    std::vector<TreeNode> nodes;
};

bool isDelistedRow(const ListRow &list)
{
    // Both tests are needed: the row of this code stands for the delisted node itself and gets no
    // node of its own. Other delisted rows become children of that node.
    return list.service == ServiceKind::Delisted && list.code == kDelistedCode;
}

} // namespace

std::vector<TreeNode> investmentTreeLayout(const std::vector<ListRow> &rows)
{
    LayoutBuilder tree;
    const int stocks = tree.addTop(kStocksNode);
    bool anyDelisted = false;
    std::int64_t delistedIndex = 0;
    for (const ListRow &list : rows) {
        // Rows with SERVICE above 0 go under "Stocks" in table order. Delisted rows are only noted
        // here, because their node must follow every service.
        if (list.service > 0)
            tree.addList(list, list.code + " " + list.description, stocks);
        else if (list.service == ServiceKind::Delisted) {
            anyDelisted = true;
            // The first ZDELISTED row's PFOINDEX is used. If only other delisted rows exist, the
            // index stays 0 and the node names no list.
            if (isDelistedRow(list) && delistedIndex == 0)
                delistedIndex = list.pfoIndex;
        }
    }
    if (anyDelisted) {
        const int delisted = tree.add(TreeNodeKind::Group,
                                      kDelistedNodeText,
                                      delistedIndex,
                                      0,
                                      stocks);
        // Walked from the end, so the delisted lists appear in the reverse of table order.
        for (auto list = rows.rbegin(); list != rows.rend(); ++list)
            if (list->service == ServiceKind::Delisted && !isDelistedRow(*list))
                tree.addList(*list, list->description, delisted);
    }
    const auto addLists = [&](int top, std::int32_t service) {
        for (const ListRow &list : rows)
            if (list.service == service)
                tree.addList(list, list.description, top);
    };
    // The argument is evaluated before the lambda runs, so the top node is always added, even with
    // no matching rows, and always ahead of its lists.
    addLists(tree.addTop(kOtherInvestmentsNode), ServiceKind::OtherInvestments);
    addLists(tree.addTop(kPortfoliosNode), ServiceKind::UserPortfolio);
    // "Selection" is added only when some row is a selection portfolio. The break stops it being
    // added a second time.
    for (const ListRow &list : rows)
        if (list.service == ServiceKind::SelectionPortfolio) {
            addLists(tree.addTop(kSelectionNode), ServiceKind::SelectionPortfolio);
            break;
        }
    return std::move(tree.nodes);
}

std::string stockNodeText(const std::string &abbrevPfo, const std::string &description)
{
    return abbrevPfo + " " + description;
}

std::string stockNodeKey(const std::string &text)
{
    // find returns npos when there is no blank, and substr then returns the whole text. For
    // example, "ABCOINV Acme Ltd" gives "ABCOINV".
    return text.substr(0, text.find(' '));
}

std::vector<StockLine> groupStockLines(Database &db, const ListRow &list, int group)
{
    Query stocks(db);
    // SERVICE below 0 marks a portfolio, which has its own query; every other list is read by
    // group.
    if (list.service < 0)
        QueryPortfolioStocks(stocks, list.code, group);
    else
        QueryGroupStocks(stocks, list.code, group);
    std::vector<StockLine> out;
    out.reserve(static_cast<std::size_t>(stocks.RecordCount()));
    const int key = stocks.FieldIndex("ABBREVPFO");
    const int description = stocks.FieldIndex("DESCRIP");
    for (; !stocks.Eof(); stocks.Next()) {
        std::string abbrevPfo = stocks.Fields(key).toText();
        std::string text = stockNodeText(abbrevPfo, stocks.Fields(description).toText());
        out.push_back({std::move(abbrevPfo), std::move(text)});
    }
    return out;
}

bool renameList(Database &db, const std::string &code, const std::string &description)
{
    Statement rename(db, "UPDATE PFOList SET DESCRIP = :sDescrip WHERE CODE = :sCode");
    rename.bind(":sDescrip", Value(description.substr(0, kListDescriptionLength)))
        .bind(":sCode", Value(code));
    // run returns the number of rows changed, so 0 means no row has the code.
    return rename.run() > 0;
}

} // namespace qb
