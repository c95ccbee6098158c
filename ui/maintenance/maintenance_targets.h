// The main window's commands that the maintenance routines carry out: the about box with its
// maintenance menu, the renaming of a stock and the splits.
#pragma once

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class DialogRunner;
class HelpService;
class TMainForm;
struct MainFormTargets;

void addMaintenanceTargets(MainFormTargets &targets,
                           TMainForm &mainForm,
                           TQuillbarrowDataModule &dm,
                           DialogRunner &dialogs,
                           const HelpService &help);

} // namespace qb::ui
