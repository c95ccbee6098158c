// The tree's portfolio and stock commands: Find, new and deleted portfolios, other investments, a
// stock taken out of a portfolio, and one day of a stock's prices deleted.
#include <QApplication>
#include <QTabWidget>

#include "database/data_module.h"
#include "database/schema.h"
#include "graph/graph.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/graph/graph_widget.h"
#include "ui/hand_entered_prices_forms.h"
#include "ui/link/day1_forms.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"
#include "view/find_in_tree.h"
#include "view/findex.h"
#include "view/portfolio_lists.h"
#include "view/stock_day_deletion.h"

namespace qb::ui {

namespace {

std::string trimmed(const QString &text)
{
    // The text is trimmed before it is converted to single-byte.
    return toSingleByte(text.trimmed());
}

} // namespace

void TViewQuillbarrow::refreshActivePage()
{
    // This runs the tree's change handler again on the current selection, so the shown page reads
    // its data again.
    TreeView1Change(selectedNode());
}

bool TViewQuillbarrow::FindStockInTree(const std::string &abbrevPfo)
{
    QTreeWidgetItem *start = selectedNode();
    // From a top node the search starts at its first child. With no selection, or a top node
    // without children, nothing is searched and the result is false.
    if (start && nodeLevel(start) == 0)
        start = start->childCount() > 0 ? start->child(0) : nullptr;
    if (!start)
        return false;
    TreePlace place;
    if (nodeKind(start) == TreeNodeKind::Stock) {
        QTreeWidgetItem *group = start->parent();
        int position = 0;
        // The position counts stock children from the first up to and including the start node.
        // For example, with children stock, other kind, stock, where the start is the third child,
        // the position is 2.
        for (int i = 0; i <= group->indexOfChild(start); ++i)
            if (nodeKind(group->child(i)) == TreeNodeKind::Stock)
                ++position;
        place.stockPosition = position;
        start = group;
    }
    // The place names the group by its PFOINDEX and group number.
    place.pfoIndex = nodePfoIndex(start);
    place.group = nodeGroup(start);

    const std::vector<ListRow> lists = readListRows(dm_.mainDatabase());
    const StockSearch search = findStockInLists(dm_.mainDatabase(), lists, place, abbrevPfo);
    if (search.listMissing) {
        notifier_.error("Search Error",
                        std::to_string(place.pfoIndex)
                            + " - unable to locate pfoindex in Mainpfotable");
        return false;
    }
    // When no stock is found, the function returns false without any message.
    if (!search.found)
        return false;

    TqGraph &graph = pGraph->graph();
    // Graph updates are held while the group and stock are selected. EndUpdate is reached on both
    // the normal and the thrown path.
    graph.BeginUpdate();
    try {
        QTreeWidgetItem *group = groupNodeFor(search.found->list->pfoIndex, search.found->group);
        if (!group)
            throw DatabaseError("The list " + search.found->list->code + " has no node in the tree");
        selectNode(group);
        // The group is filled before its children are counted, because a group gets its stocks
        // only when first expanded.
        fillGroup(group, *search.found->list);
        QTreeWidgetItem *stock = nullptr;
        // The found position counts stock children from 1, the same way as above, so position 2
        // picks the second stock child.
        for (int i = 0, seen = 0; i < group->childCount() && !stock; ++i)
            if (nodeKind(group->child(i)) == TreeNodeKind::Stock && ++seen == search.found->position)
                stock = group->child(i);
        graph.EndUpdate();
        if (stock)
            selectNode(stock);
    } catch (const std::exception &e) {
        graph.EndUpdate();
        notifier_.error("Find Stock Error", exceptionText(e));
    }
    // Pending paints run, but user input does not, so the new selection shows before returning.
    // The result is true even after a caught error.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void TViewQuillbarrow::NewPortfolio1Click()
{
    CreatePortfolio("New Portfolio");
    SelectLastPortfolio();
}

void TViewQuillbarrow::NewOtherInvestmentPortfolio1Click()
{
    CreateOtherInvestmentPortfolio("New Investment Portfolio");
    SelectLastOtherInvestmentPortfolio();
}

void TViewQuillbarrow::NewOtherInvestment1Click()
{
    QTreeWidgetItem *node = selectedNode();
    // A node counts only if it is a non-top node under Other Investments; a stock there resolves
    // to its group.
    if (!node || nodeLevel(node) == 0 || topNodeOf(node) != pOtherInvestmentsNode) {
        notifier_
            .information("Adding Other Investments",
                         "Select the Other Investment Portfolio to add a new Other Investment");
        return;
    }
    const std::optional<ListRow> list = listOfNode(groupNodeOf(node));
    if (!list)
        return;
    TNewOtherInvestmentForm dialog(DialogEnvironment{dm_, help_, lists_}, this);
    // A cancelled dialog, or an empty abbreviation, stores nothing.
    if (dialogs_.run(dialog) != QDialog::Accepted || dialog.sAbbrevPfo.empty())
        return;
    dm_.NewPortfolioAbbrev(list->code, dialog.sAbbrevPfo);
    // The list's stock nodes are rebuilt from the stored data before the page is refreshed.
    UpdateTreeAbbrevs(list->code);
    refreshActivePage();
}

void TViewQuillbarrow::DeletePortfolio1Click()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    // Top nodes are never deleted.
    if (nodeLevel(node) == 0) {
        notifier_.warning("Delete", "Quillbarrow supplied nodes may not be deleted");
        return;
    }
    const std::optional<ListRow> list = listOfNode(groupNodeOf(node));
    if (!list)
        return;
    // Neither a data service nor a delisted list: the stocks of a delisted list would be left in no
    // list at all.
    if (list->service >= 0) {
        // Only a list with a negative service can be deleted.
        notifier_.warning("Delete", "Quillbarrow supplied portfolios may not be deleted");
        return;
    }
    // A portfolio under Other Investments goes through DeleteOIPortfolio, whose question says that
    // its investments go with it.
    const bool otherInvestments = topNodeOf(node) == pOtherInvestmentsNode;
    if (notifier_.question(otherInvestments ? "Delete Portfolio and Associated Investments"
                                            : "Delete Portfolio",
                           "Do you wish to delete '" + trimmed(fromSingleByte(list->description))
                               + "'")
        != Answer::Yes)
        return;
    if (otherInvestments)
        dm_.DeleteOIPortfolio(list->code);
    else
        dm_.DeletePortfolio(list->code, 0);
    // The whole tree is rebuilt after the deletion.
    ReloadTree();
}

void TViewQuillbarrow::DeleteStock1Click()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || nodeKind(node) != TreeNodeKind::Stock)
        return;
    const std::optional<ListRow> list = listOfNode(node->parent());
    if (!list)
        return;
    // Here only a service above 0 refuses, so stocks can be removed from a list whose service is
    // 0.
    if (list->service > 0) {
        notifier_.warning("Delete", "Quillbarrow supplied stocks may not be deleted");
        return;
    }
    const std::string text = trimmed(node->text(0));
    if (notifier_.question("Delete Stock from Portfolio " + list->description,
                           "Do you wish to delete '" + text + "'")
        != Answer::Yes)
        return;
    // On success only this node is removed. Otherwise the list's stock nodes are rebuilt from what
    // was stored.
    if (dm_.DeleteAbbrevPfo(list->code, stockNodeKey(text)))
        delete node;
    else
        UpdateTreeAbbrevs(list->code);
    refreshActivePage();
}

void TViewQuillbarrow::DeleteStockData1Click()
{
    constexpr const char *kCaption = "Delete Stock Date";
    QTreeWidgetItem *node = selectedNode();
    // The checks run in order: the tab, then a stock node, then the grid's rows. The first check
    // that fails gives its own message.
    if (PageControl1->currentWidget() != Data) {
        notifier_
            .error(kCaption,
                   "To delete stock data for a particular date the Data tab must be selected.");
        return;
    }
    if (!node || nodeKind(node) != TreeNodeKind::Stock) {
        notifier_.error(kCaption, "To delete a stock date a stock must be selected in the tree.");
        return;
    }
    const QAbstractItemModel *rows = DataGrid->model();
    if (!rows || rows->rowCount() == 0) {
        notifier_.warning(kCaption, "There is no data to delete.");
        return;
    }
    // With no current row the index is -1, so the first row is used.
    const int row = std::max(DataGrid->currentIndex().row(), 0);
    // EditRole gives the first column's stored day number, not its formatted text.
    const DayNumber day = rows->index(row, 0).data(Qt::EditRole).toDouble();
    const std::string key = stockNodeKey(toSingleByte(node->text(0)));
    const std::string shown = formatDate(day, dm_.locale());
    if (notifier_.question(kCaption,
                           "Do you wish to delete the data on " + shown + " for the stock " + key)
        != Answer::Yes)
        return;
    StockDayDeletion deleted = StockDayDeletion::NoSuchDay;
    try {
        // A throw stops here with its message, and the tree is not refreshed.
        deleted = DeleteStockDay(dm_, key, day);
    } catch (const std::exception &e) {
        // Such as the stock held by another program past the bound.
        notifier_.error("Delete Stock Date Error", exceptionText(e));
        return;
    }
    // NoSuchDay means there was no row for this stock on that day.
    if (deleted == StockDayDeletion::NoSuchDay) {
        notifier_.error("Delete Stock Date Error", key + " - unable to locate date " + shown);
        return;
    }
    refreshActivePage();
}

} // namespace qb::ui

namespace qb::ui {

void TViewQuillbarrow::Day11Click()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const DialogEnvironment env{dm_, help_, lists_};
    // A stock node opens the stock dialog for its key. A group opens the list dialog with its
    // PFOINDEX and group encoded together. A top node passes 0.
    if (nodeKind(node) == TreeNodeKind::Stock)
        runDay1StockDialog(env, dialogs_, this, stockNodeKey(toSingleByte(node->text(0))));
    else
        runDay1Dialog(env,
                      dialogs_,
                      this,
                      nodeLevel(node) == 0 ? 0.0f
                                           : encodeFIndex(nodePfoIndex(node), nodeGroup(node)));
}

} // namespace qb::ui
