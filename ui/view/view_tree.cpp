// The stock view's tree: loading and reloading it from the list table, filling a group with its
// stocks once, dropping a portfolio's stock nodes, and the portfolio the selection lies in.
#include <QApplication>
#include <QTabWidget>

#include "database/data_module.h"
#include "platform/errors.h"
#include "platform/guarded.h"
#include "ui/busy_cursor.h"
#include "ui/graph/graph_widget.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"
#include "view/portfolio_lists.h"

namespace qb::ui {

namespace {

// Builds "<pfoIndex><tail>", and uses the Mainpfotable text when tail is null; for example, index
// 7 with a null tail gives "7 - unable to locate pfoindex in Mainpfotable".
std::string searchErrorText(std::int64_t pfoIndex, const char *tail)
{
    return std::to_string(pfoIndex)
           + (tail ? tail : " - unable to locate pfoindex in Mainpfotable");
}

} // namespace

QTreeWidgetItem *TViewQuillbarrow::selectedNode() const
{
    return TreeView1->currentItem();
}

void TViewQuillbarrow::selectNode(QTreeWidgetItem *node)
{
    TreeView1->setCurrentItem(node);
}

// Builds the tree from a flat layout in one pass. made[i] holds the item for nodes[i], so each
// non-top node's parent index must name an earlier entry. A top node reuses its existing item
// instead of adding a second one.
void TViewQuillbarrow::addTopNodes(const std::vector<TreeNode> &nodes)
{
    std::vector<QTreeWidgetItem *> made(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode &node = nodes[i];
        if (node.kind == TreeNodeKind::Top) {
            // This is a reference to one of the four member pointers, so creating the item below
            // also stores it in that member. Any text other than the first three lands in
            // pSelectionNode.
            QTreeWidgetItem *&top = node.text == kStocksNode             ? pStocksNode
                                    : node.text == kOtherInvestmentsNode ? pOtherInvestmentsNode
                                    : node.text == kPortfoliosNode       ? pPortfoliosNode
                                                                         : pSelectionNode;
            if (!top) {
                top = makeTreeNode(TreeNodeKind::Top, fromSingleByte(node.text));
                TreeView1->addTopLevelItem(top);
            }
            made[i] = top;
            continue;
        }
        made[i] = makeTreeNode(node.kind, fromSingleByte(node.text), node.pfoIndex, node.group);
        // The parent's item must already be built here, or made holds null at that index.
        made[static_cast<std::size_t>(node.parent)]->addChild(made[i]);
    }
}

// Reads the list rows from the main database, lays them out and adds them. The read and the layout
// run inside guarded under the caption "Tree Loading Error".
void TViewQuillbarrow::LoadTree()
{
    TreeUpdate update(*TreeView1);
    guarded(notifier_, "Tree Loading Error", [&] {
        addTopNodes(investmentTreeLayout(readListRows(dm_.mainDatabase())));
    });
}

// Does nothing until the view is activated. bLoadingTree stays true across the clear and the
// reload.
void TViewQuillbarrow::ReloadTree()
{
    if (!bActivated)
        return;
    bLoadingTree = true;
    guarded(notifier_, "Tree Loading Error", [&] {
        {
            TreeUpdate update(*TreeView1);
            TreeView1->clear();
            // clear() deletes every item, so the four top pointers are reset. Otherwise
            // addTopNodes would reuse deleted items instead of making fresh ones.
            pStocksNode = pOtherInvestmentsNode = pPortfoliosNode = pSelectionNode = nullptr;
        }
        LoadTree();
    });
    bLoadingTree = false;
    // Choosing "Stocks" shows it on the active page as any choice does: the page and the caption
    // name no node that may be gone.
    selectNode(pStocksNode);
}

// Runs the change handler again for the current item, so the page shows it afresh. It is skipped
// before activation.
void TViewQuillbarrow::ReDisplayTreeView()
{
    if (!bActivated)
        return;
    guarded(notifier_, "ViewQuillbarrow::ReDisplayTreeView", [&] {
        TreeView1Change(selectedNode());
    });
}

// Looks up the list row by the node's pfoIndex. When there is none, it reports "Search Error" with
// the index and tail, and returns empty.
std::optional<ListRow> TViewQuillbarrow::listOfNode(QTreeWidgetItem *group, const char *tail)
{
    std::optional<ListRow> list = findListByIndex(dm_.mainDatabase(), nodePfoIndex(group));
    if (!list)
        notifier_.error("Search Error", searchErrorText(nodePfoIndex(group), tail));
    return list;
}

void TViewQuillbarrow::fillGroup(QTreeWidgetItem *group, const ListRow &list)
{
    const std::vector<StockLine> stocks = groupStockLines(dm_.mainDatabase(),
                                                          list,
                                                          nodeGroup(group));
    const std::size_t shown = static_cast<std::size_t>(stockChildCount(group));
    if (stocks.size() <= shown)
        return;
    QList<QTreeWidgetItem *> added;
    added.reserve(static_cast<qsizetype>(stocks.size() - shown));
    for (std::size_t i = shown; i < stocks.size(); ++i)
        added.append(makeTreeNode(TreeNodeKind::Stock, fromSingleByte(stocks[i].text)));
    TreeUpdate update(*TreeView1);
    group->addChildren(added);
}

// Only group nodes below the top level get filled; top and stock nodes return at once. The busy
// cursor covers the database read.
void TViewQuillbarrow::TreeView1Expanding(QTreeWidgetItem *node)
{
    if (!node || nodeLevel(node) == 0 || nodeKind(node) != TreeNodeKind::Group)
        return;
    BusyCursor busy;
    guarded(notifier_, "Tree Loading Error", [&] {
        if (const std::optional<ListRow> list = listOfNode(node))
            fillGroup(node, *list);
    });
}

// Removes the stock children of every group node whose list has this code, and keeps their other
// children. Because shown then counts zero, the next expansion refills them through fillGroup.
void TViewQuillbarrow::UpdateTreeAbbrevs(const std::string &code)
{
    const std::optional<ListRow> list = findListByCode(dm_.mainDatabase(), code);
    if (!list) {
        notifier_.error("UpdateTreeAbbrevs Search Error",
                        code + " - unable to locate code in pfolisttable");
        return;
    }
    // Groups are collected first and changed afterwards, so the iterator never walks a tree that
    // is being edited.
    std::vector<QTreeWidgetItem *> groups;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (nodeKind(*it) == TreeNodeKind::Group && nodePfoIndex(*it) == list->pfoIndex)
            groups.push_back(*it);
    TreeUpdate update(*TreeView1);
    for (QTreeWidgetItem *group : groups)
        for (int i = group->childCount() - 1; i >= 0; --i)
            if (nodeKind(group->child(i)) == TreeNodeKind::Stock)
                delete group->takeChild(i);
}

// Returns -1 for no selection or one outside Portfolios, and 0 for the Portfolios node itself.
// Otherwise it returns the index, among Portfolios' children, of the ancestor directly below it.
int TViewQuillbarrow::SelectedPortfolioOrdinal() const
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || topNodeOf(node) != pPortfoliosNode)
        return -1;
    if (node == pPortfoliosNode)
        return 0;
    while (node->parent() != pPortfoliosNode)
        node = node->parent();
    return pPortfoliosNode->indexOfChild(node);
}

namespace {

// Switches to the Data page and selects the last child of top. It does nothing when top is null or
// has no children.
void selectLastChild(TViewQuillbarrow &view, QTreeWidgetItem *top)
{
    if (!top || top->childCount() == 0)
        return;
    view.PageControl1->setCurrentWidget(view.Data);
    view.selectNode(top->child(top->childCount() - 1));
}

} // namespace

void TViewQuillbarrow::SelectLastPortfolio()
{
    selectLastChild(*this, pPortfoliosNode);
}

void TViewQuillbarrow::SelectLastOtherInvestmentPortfolio()
{
    selectLastChild(*this, pOtherInvestmentsNode);
}

// Returns the first group node in the tree walk with both this pfoIndex and this group number, or
// null when there is none.
QTreeWidgetItem *TViewQuillbarrow::groupNodeFor(std::int64_t pfoIndex, int group) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (nodeKind(*it) == TreeNodeKind::Group && nodePfoIndex(*it) == pfoIndex
            && nodeGroup(*it) == group)
            return *it;
    return nullptr;
}

// This method and the two below pass straight to lists_ and do not touch the tree here.
std::string TViewQuillbarrow::CreatePortfolio(const std::string &description)
{
    return lists_.CreatePortfolio(description);
}

std::string TViewQuillbarrow::CreateOtherInvestmentPortfolio(const std::string &description)
{
    return lists_.CreateOtherInvestmentPortfolio(description);
}

void TViewQuillbarrow::AddStockToPortfolio(const std::string &portfolioCode,
                                           const std::string &abbrevPfo)
{
    lists_.AddStockToPortfolio(portfolioCode, abbrevPfo);
}

} // namespace qb::ui
