// Hints of the form "Short|Long": the short part is a control's tool tip, the long part goes to the
// main window's status bar; a hint without '|' serves for both.
#pragma once

#include <QString>

class QAction;

namespace qb::ui {

void setHint(QAction &action, const QString &hint);

} // namespace qb::ui
