// Splitting a hint into tool tip and status-bar text.
#include "ui/hints.h"

#include <QAction>

namespace qb::ui {

void setHint(QAction &action, const QString &hint)
{
    const qsizetype bar = hint.indexOf('|');
    action.setToolTip(bar < 0 ? hint : hint.left(bar));
    action.setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace qb::ui
