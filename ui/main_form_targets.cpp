// The main window's targets that the data module carries out.
#include "ui/main_form_targets.h"

#include "database/data_module.h"

namespace qb::ui {

// Each lambda captures the data module by reference, so the module must outlive these targets and
// every copy of them. Targets other than these five keep whatever they already held.
void addDataModuleTargets(MainFormTargets &targets, TQuillbarrowDataModule &dm)
{
    targets.saveTransTable = [&dm](const std::string &table, const std::string &xml) {
        return dm.SaveTransTable(table, xml);
    };
    targets.restoreTransactions = [&dm] { dm.RenameRestoreTransTable(); };
    targets.regeneratePortfolios = [&dm] { dm.RegeneratePortfolioContents(); };
    targets.regeneratePortfolioList = [&dm] { dm.RegeneratePortfolioList(); };
    targets.regenerateTransactions = [&dm] { dm.RegenerateTransactions(); };
}

} // namespace qb::ui
