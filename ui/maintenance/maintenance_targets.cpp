// The maintenance routines as the main window's targets.
#include "ui/maintenance/maintenance_targets.h"

#include "database/data_module.h"
#include "maintenance/splits.h"
#include "maintenance/stock_renaming.h"
#include "ui/dialog_runner.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui/maintenance/help_about_form.h"
#include "view/splits.h"

namespace qb::ui {

void addMaintenanceTargets(MainFormTargets &targets,
                           TMainForm &mainForm,
                           TQuillbarrowDataModule &dm,
                           DialogRunner &dialogs,
                           const HelpService &help)
{
    TMainForm *owner = &mainForm;
    TQuillbarrowDataModule *module = &dm;
    targets.about = [owner, module, &dialogs, &help] {
        // No owner: the box lives for one showing and outlasts a main window released by a command.
        THelpAboutForm about(MaintenanceEnvironment{*module,
                                                    dialogs,
                                                    owner->targets().internetDownload,
                                                    chooseExistingFile,
                                                    help.helpDirectory()});
        dialogs.run(about);
    };
    targets.changeStockName = [module](const std::string &from, const std::string &to) {
        // As after a download: no node shows a portfolio line that moved to the to stock, and the
        // pages show the holdings worked out again.
        if (ChangeStockName(*module, from, to))
            if (DataModuleHooks *hooks = module->hooks())
                hooks->ReloadTree(*module);
    };
    targets.applySplitCapitalisation = [module](const SplitsRequest &request) {
        ApplySplitCapitalisation(*module,
                                 request.abbrevPfo,
                                 request.firstDay,
                                 request.lastDay,
                                 request.number,
                                 request.forNumber);
    };
}

} // namespace qb::ui
