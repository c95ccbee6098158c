// The stock view's operations handed to the main window.
#include "ui/view/view_targets.h"

#include "graph/graph.h"
#include "ui/graph/graph_widget.h"
#include "ui/main_form_targets.h"
#include "ui/view/view_quillbarrow.h"

namespace qb::ui {

// Fills the main window's targets with callbacks that hold a pointer to the view, so the view must
// outlive the targets. The graph pointer is taken now, not at each call.
void addStockViewTargets(MainFormTargets &targets, TViewQuillbarrow &view)
{
    TViewQuillbarrow *v = &view;
    targets.graph = &view.pGraph->graph();
    targets.shownStock = [v] { return v->shownStock(); };
    targets.findStockInTree = [v](const std::string &abbrevPfo) { v->FindStockInTree(abbrevPfo); };
    targets.selectedPortfolioOrdinal = [v] { return v->SelectedPortfolioOrdinal(); };
    targets.refreshActivePage = [v] { v->refreshActivePage(); };
    targets.newPortfolio = [v] { v->NewPortfolio1Click(); };
    targets.day1 = [v] { v->Day11Click(); };
    targets.select = [v] { v->Select1Click(); };
    targets.reloadTree = [v] { v->ReloadTree(); };
    targets.reDisplayTreeView = [v] { v->ReDisplayTreeView(); };
}

} // namespace qb::ui
