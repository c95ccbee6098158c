// Editing the stock view's tree: drags from the Data and Financial grids onto portfolios, in-place
// renaming of a list, and the tree's keys (the graph's date line, Insert and Delete).
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QTabWidget>

#include "database/data_module.h"
#include "graph/graph.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_runner.h"
#include "ui/graph/graph_widget.h"
#include "ui/hand_entered_prices_forms.h"
#include "ui/portfolio_contents_form.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"

namespace qb::ui {

namespace {

// A drag starts once the mouse has moved this far with the button down.
constexpr int kDragThreshold = 3;

} // namespace

void TViewQuillbarrow::DataGridMouseDown(Qt::MouseButton button, QPoint at)
{
    // Only a left press arms a drag from the Data grid. Any press arms one from the Financial
    // grid.
    dragGrid_ = button == Qt::LeftButton ? DataGrid : nullptr;
    dragStart_ = at;
}

void TViewQuillbarrow::FinancialGridMouseDown(Qt::MouseButton, QPoint at)
{
    dragGrid_ = FinancialGrid;
    dragStart_ = at;
}

bool TViewQuillbarrow::eventFilter(QObject *watched, QEvent *event)
{
    // Only events on the armed grid's viewport count, and a release there disarms the drag.
    if (dragGrid_ && watched == dragGrid_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            dragGrid_ = nullptr;
        else if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            // The distance is Manhattan. For example, a press at (10,10) and a move to (12,11)
            // gives 3, which starts a drag.
            if ((at - dragStart_).manhattanLength() >= kDragThreshold) {
                // The grid is disarmed before the drag runs, so moves seen during it start no
                // second drag. Returning true keeps this move from the grid.
                TqDbGrid *grid = std::exchange(dragGrid_, nullptr);
                startGridDrag(*grid, grid == DataGrid ? kDataGridSource : kFinancialGridSource);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TViewQuillbarrow::startGridDrag(TqDbGrid &grid, const char *gridName)
{
    auto *drag = new QDrag(&grid);
    drag->setMimeData(viewDragMime(gridName));
    // exec blocks until the drop or a cancel, and offers only a copy.
    drag->exec(Qt::CopyAction);
}

std::string TViewQuillbarrow::dataGridCurrentKey() const
{
    const QModelIndex current = DataGrid->currentIndex();
    // With no current cell or no model the key is empty, and the drop reports that as an error.
    if (!current.isValid() || !DataGrid->model())
        return {};
    return toSingleByte(DataGrid->model()->index(current.row(), 0).data().toString());
}

void TViewQuillbarrow::TreeView1DragDrop(DropSource source, QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Any drop outside the Portfolios branch is refused.
    if (topNodeOf(node) != pPortfoliosNode) {
        notifier_.error("Add Stock Error", "Stocks can only be added to portfolios");
        return;
    }
    switch (source) {
    case DropSource::DataGrid: {
        QTreeWidgetItem *selected = selectedNode();
        // A selected stock node takes precedence over the Data grid's current row.
        const std::string key = selected && nodeKind(selected) == TreeNodeKind::Stock
                                    ? stockNodeKey(toSingleByte(selected->text(0)))
                                    : dataGridCurrentKey();
        if (key.empty()) {
            notifier_.error("AbbrevPfo Error", "Empty String");
            return;
        }
        std::string target;
        // A drop on the Portfolios node itself makes a new portfolio to take the stock. An empty
        // target adds nothing.
        if (node == pPortfoliosNode)
            target = CreatePortfolio("New Portfolio");
        else if (const std::optional<ListRow> list = listOfNode(groupNodeOf(node)))
            target = list->code;
        if (!target.empty())
            AddStockToPortfolio(target, key);
        return;
    }
    case DropSource::FinancialGrid: {
        // A Financial drop on the Portfolios node is ignored. The allocation runs only when its
        // command is set.
        if (node == pPortfoliosNode)
            return;
        const std::optional<ListRow> list
            = listOfNode(groupNodeOf(node),
                         " - unable to locate pfoindex in PFOListTable. Cannot add transaction.");
        if (list && commands_.allocateTransactionsToPortfolio)
            commands_.allocateTransactionsToPortfolio(list->code);
        return;
    }
    case DropSource::Other:
        notifier_.error("Drag Drop Error", "Stocks cannot be added to portfolios from this source");
        return;
    }
}

void TViewQuillbarrow::TreeView1Edited(QTreeWidgetItem *node, QString &S)
{
    const QString old = node->text(0);
    // An edit that changes nothing is no rename.
    if (S == old)
        return;
    if (nodeLevel(node) == 0) {
        notifier_.error("Read Only Branch", "Editing is not permitted on the top level branches");
        // Setting S back to the old text makes the delegate store the old name.
        S = old;
        return;
    }
    // A stock node silently keeps its text.
    if (nodeKind(node) == TreeNodeKind::Stock) {
        S = old;
        return;
    }
    const std::optional<ListRow> list = findListByIndex(dm_.mainDatabase(), nodePfoIndex(node));
    if (!list) {
        // Nothing was stored: the node keeps its old text.
        notifier_.error("Search Error",
                        std::to_string(nodePfoIndex(node))
                            + " - unable to locate pfoindex in Mainpfotable");
        S = old;
        return;
    }
    if (list->service >= 0) {
        notifier_.error("Edit Error", "Stock names supplied by Quillbarrow cannot be changed");
        S = old;
        return;
    }
    // The description is cut to kListDescriptionLength bytes after conversion. S takes the stored
    // text, so the node shows exactly what was stored.
    const std::string description = toSingleByte(S).substr(0, kListDescriptionLength);
    renameList(dm_.mainDatabase(), list->code, description);
    S = fromSingleByte(description);
    // A caption that names the list takes its new name.
    QTreeWidgetItem *selected = selectedNode();
    QTreeWidgetItem *shown = groupNodeOf(selected);
    // The caption changes only when the selection is in this list's group. It also needs the group
    // itself selected or the Sms page shown.
    if (shown && nodeLevel(shown) > 0 && nodePfoIndex(shown) == list->pfoIndex
        && (selected == shown || PageControl1->currentWidget() == Sms))
        setWindowTitle(S);
}

bool TViewQuillbarrow::TreeView1KeyDown(int key)
{
    QTreeWidgetItem *node = selectedNode();
    switch (key) {
    case Qt::Key_Left:
        // The key is taken only when the line stepped, the Graph page is shown and a non-top node
        // is selected. Otherwise the tree also handles Left.
        bDateLineStepped = pGraph->graph().MoveDateLineBack();
        // On the Graph page a step of the date line keeps the selection where it is.
        return bDateLineStepped && PageControl1->currentWidget() == Graph && node
               && nodeLevel(node) > 0;
    case Qt::Key_Right:
        // Right always goes on to the tree as well.
        pGraph->graph().MoveDateLineForward();
        return false;
    case Qt::Key_Delete:
        // Delete with nothing selected is consumed and does nothing.
        if (!node)
            return true;
        if (nodeLevel(node) == 0)
            notifier_.warning("Delete", "Quillbarrow supplied nodes may not be deleted");
        else if (nodeKind(node) == TreeNodeKind::Group)
            DeletePortfolio1Click();
        else if (PageControl1->currentWidget() == Financial) {
            if (commands_.deleteTransaction)
                commands_.deleteTransaction();
        } else
            DeleteStock1Click();
        return true;
    case Qt::Key_Insert:
        if (!node)
            return true;
        insertKey(node);
        return true;
    default:
        return false;
    }
}

void TViewQuillbarrow::insertKey(QTreeWidgetItem *node)
{
    // Insert on a top node makes a portfolio of that top node's kind and selects it.
    if (nodeLevel(node) == 0) {
        if (node == pOtherInvestmentsNode) {
            CreateOtherInvestmentPortfolio("New Investment Portfolio");
            SelectLastOtherInvestmentPortfolio();
        } else {
            CreatePortfolio("New Portfolio");
            SelectLastPortfolio();
        }
        return;
    }
    if (PageControl1->currentWidget() == Financial) {
        if (commands_.newTransaction)
            commands_.newTransaction();
        return;
    }
    QTreeWidgetItem *top = topNodeOf(node);
    const DialogEnvironment env{dm_, help_, lists_};
    if (top == pPortfoliosNode) {
        {
            TPortfolioContentsForm dialog(env, this);
            dialog.SetPortfolio(SelectedPortfolioOrdinal());
            dialogs_.run(dialog);
        }
        // Only a group node has its stock nodes rebuilt; a stock node's list is not.
        if (nodeKind(node) == TreeNodeKind::Group)
            if (const std::optional<ListRow> list = listOfNode(node))
                UpdateTreeAbbrevs(list->code);
    } else if (top == pOtherInvestmentsNode) {
        // Under Other Investments a stock opens the price form, and a group adds an investment.
        if (nodeKind(node) == TreeNodeKind::Stock) {
            TNewStockPriceForm dialog(env, this);
            dialog.SetStock(stockNodeKey(toSingleByte(node->text(0))));
            dialogs_.run(dialog);
        } else
            NewOtherInvestment1Click();
    }
    // The page is refreshed on every path that gets past the top-node and Financial cases,
    // including a top node other than the two named ones.
    refreshActivePage();
}

} // namespace qb::ui
