// The signal search from the tree: the Select command, and the "Selection" branch that the search
// fills with its runs and their stocks.
#include <QApplication>
#include <QTabWidget>

#include "database/data_module.h"
#include "graph/graph.h"
#include "platform/errors.h"
#include "ui/busy_cursor.h"
#include "ui/dialog_runner.h"
#include "ui/graph/graph_widget.h"
#include "ui/perform_selection.h"
#include "ui/select_dialog.h"
#include "ui/text_codec.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"
#include "view/tree_search_candidates.h"

namespace qb::ui {

// Keeps both windows and enables Select only when both are set; from then on, the search window's
// busyChanged disables the command while a search runs and enables it again when it ends.
void TViewQuillbarrow::setSearchWindows(TSelect *select, TPerformSelection *performSelection)
{
    select_ = select;
    performSelection_ = performSelection;
    Select1->setEnabled(select_ && performSelection_);
    if (performSelection_)
        connect(performSelection_, &TPerformSelection::busyChanged, this, [this](bool busy) {
            Select1->setEnabled(!busy);
        });
}

// Runs only when both windows are set and the Select dialog is accepted. With no selected group,
// or a group at the tree's root level, the search covers all stocks. Otherwise it covers the
// group's candidates, looked up in the main database by the group's pfo index and group. A failed
// lookup reports the index and returns before the search window opens.
void TViewQuillbarrow::Select1Click()
{
    if (!select_ || !performSelection_ || dialogs_.run(*select_) != QDialog::Accepted)
        return;
    try {
        std::optional<SearchCandidates> candidates;
        {
            BusyCursor busy;
            // The group that holds the selected node, or the node itself when it is a group.
            QTreeWidgetItem *group = groupNodeOf(selectedNode());
            if (!group || nodeLevel(group) == 0)
                candidates = SearchCandidates::allStocks();
            else if (!(candidates = listSearchCandidates(dm_.mainDatabase(),
                                                         nodePfoIndex(group),
                                                         nodeGroup(group)))) {
                notifier_.error("Search Error",
                                std::to_string(nodePfoIndex(group))
                                    + " - unable to locate pfoindex in Mainpfotable");
                // The busy cursor ends with this block, so it also ends on this early return.
                return;
            }
        }
        // The nodes the search adds appear when it has ended.
        TreeUpdate update(*TreeView1);
        // In front at each search, also when an earlier one's box left it behind.
        performSelection_->show();
        performSelection_->raise();
        performSelection_->activateWindow();
        // The last argument is true only when the dialog was closed on its Advanced page.
        performSelection_->SelectStored(*candidates,
                                        *this,
                                        select_->activePageCaption() == TSelect::kAdvancedPage);
    } catch (const std::exception &e) {
        // Any std::exception from the lookup or from starting the search ends here, shown under
        // this caption.
        notifier_.error("Date Error", exceptionText(e));
    }
}

// Makes the top-level Selection node on the first run and keeps it. Each run is appended under it
// as a Group node that carries the run's pfo index.
void TViewQuillbarrow::AddSelectionRun(const std::string &runName, std::int64_t pfoIndex)
{
    if (!pSelectionNode) {
        pSelectionNode = makeTreeNode(TreeNodeKind::Top, kSelectionNode);
        TreeView1->addTopLevelItem(pSelectionNode);
    }
    pSelectionNode->addChild(makeTreeNode(TreeNodeKind::Group, fromSingleByte(runName), pfoIndex));
}

// Adds the stock under the newest run, so it must follow that run's AddSelectionRun. The stock is
// dropped when there is no run yet.
void TViewQuillbarrow::AddSelectionStock(const std::string &abbrevPfo)
{
    if (!pSelectionNode || pSelectionNode->childCount() == 0)
        return;
    QTreeWidgetItem *run = pSelectionNode->child(pSelectionNode->childCount() - 1);
    run->addChild(makeTreeNode(TreeNodeKind::Stock,
                               fromSingleByte(selectionStockText(dm_.mainDatabase(), abbrevPfo))));
}

// Selects the newest run, switches to the Graph page, then selects the run's first stock so the
// graph shows it. The graph's updates are held between BeginUpdate and EndUpdate.
void TViewQuillbarrow::LoadLastSelection()
{
    if (!pSelectionNode || pSelectionNode->childCount() == 0)
        return;
    TqGraph &graph = pGraph->graph();
    graph.BeginUpdate();
    try {
        // Lets the queued tree and page changes run without taking user input in between.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QTreeWidgetItem *run = pSelectionNode->child(pSelectionNode->childCount() - 1);
        selectNode(run);
        PageControl1->setCurrentWidget(Graph);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (run->childCount() > 0)
            selectNode(run->child(0));
        // Updates are released before Rescale so the rescale sees the stock's data.
        graph.EndUpdate();
        graph.Rescale();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception &e) {
        // Releases the held updates on failure too. There is no rescale on this path.
        graph.EndUpdate();
        notifier_.error("LoadLastSelection Error", exceptionText(e));
    }
}

} // namespace qb::ui
