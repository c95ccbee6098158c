// The main window's commands that open the stock dialogs: Stoploss and Stock in Portfolio, and the
// dialogs that Find, Change Stock Name and Splits and Capitalisations read.
#pragma once

#include "ui/dialog_parts.h"
#include "ui/main_form_targets.h"

namespace qb::ui {

class DialogRunner;
class TMainForm;

// Sets those targets; the dialogs are owned by the main window, and run through `dialogs`. Stock in
// Portfolio opens on the portfolio the window's targets name as selected, then has the view refresh.
void addStockDialogTargets(MainFormTargets &targets,
                           TMainForm &mainForm,
                           const DialogEnvironment &env,
                           DialogRunner &dialogs);

} // namespace qb::ui
