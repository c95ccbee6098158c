// The stock dialogs as the main window's targets.
#include "ui/stock_dialog_targets.h"

#include "ui/change_stock_name.h"
#include "ui/dialog_runner.h"
#include "ui/find_stock_dialog.h"
#include "ui/main_form.h"
#include "ui/new_stop_loss_form.h"
#include "ui/portfolio_contents_form.h"
#include "ui/splits_capitalisations.h"

namespace qb::ui {

// Each target copies `env` and holds the main window by pointer and the runner by reference, so
// both must outlive the targets; the start-up clears the window's targets before either goes.
void addStockDialogTargets(MainFormTargets &targets,
                           TMainForm &mainForm,
                           const DialogEnvironment &env,
                           DialogRunner &dialogs)
{
    TMainForm *owner = &mainForm;
    targets.stopLoss = [env, owner, &dialogs] {
        TNewStopLossForm dialog(env, owner);
        dialogs.run(dialog);
    };
    targets.stockInPortfolio = [env, owner, &dialogs] {
        // The targets being filled here are moved into the window later, so at call time this
        // reads the window's own set, not the local one.
        const MainFormTargets &current = owner->targets();
        TPortfolioContentsForm dialog(env, owner);
        // With no selected-portfolio target set, the dialog is given -1.
        dialog.SetPortfolio(current.selectedPortfolioOrdinal ? current.selectedPortfolioOrdinal()
                                                             : -1);
        dialogs.run(dialog);
        // The refresh is optional as well, and runs only once the modal dialog has closed.
        if (current.refreshActivePage)
            current.refreshActivePage();
    };
    // These three return a dialog the caller owns, parented to the widget it passes, as the
    // interface type the caller reads; only the Find dialog is also set up with SetAsFindStock.
    targets.findStockDialog = [env](QWidget *parent) {
        auto dialog = std::make_unique<TFindStockDialog>(env, parent);
        dialog->SetAsFindStock();
        return std::unique_ptr<FindStockDialog>(std::move(dialog));
    };
    targets.changeStockNameDialog = [env](QWidget *parent) {
        return std::unique_ptr<ChangeStockNameDialog>(
            std::make_unique<TChangeStockName>(env, parent));
    };
    targets.splitsDialog = [env](QWidget *parent) {
        return std::unique_ptr<SplitsDialog>(std::make_unique<TSplitsCapitialisations>(env, parent));
    };
}

} // namespace qb::ui
