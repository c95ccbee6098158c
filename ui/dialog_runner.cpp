// The program's dialog runner.
#include "ui/dialog_runner.h"

#include <QDialog>

namespace qb::ui {

int ModalDialogRunner::run(QDialog &dialog)
{
    return dialog.exec();
}

} // namespace qb::ui
