// The grid's mouse press: the view's handling first, then the signal.
#include "ui/qdb_grid.h"

#include <QMouseEvent>

namespace qb::ui {

TqDbGrid::TqDbGrid(QWidget *owner)
    : QTableView(owner)
{}

void TqDbGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    Q_EMIT mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

} // namespace qb::ui
