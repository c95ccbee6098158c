// The grid's mouse press (the view's handling first, then the signal), its focus as one control with
// its cell editor, and its first row made current as rows come.
#include "ui/qdb_grid.h"

#include <QApplication>
#include <QMouseEvent>

namespace qb::ui {

TqDbGrid::TqDbGrid(QWidget *owner)
    : QTableView(owner)
    , focusWatch_(connect(qApp, &QApplication::focusChanged, this, &TqDbGrid::focusMoved))
{}

TqDbGrid::~TqDbGrid()
{
    // The focus leaving a grid being destroyed tells no one.
    disconnect(focusWatch_);
}

void TqDbGrid::setModel(QAbstractItemModel *model)
{
    disconnect(resetWatch_);
    disconnect(insertWatch_);
    QTableView::setModel(model);
    if (model) {
        // After the view's own handling of the same signals, which leaves no row current.
        resetWatch_ = connect(model, &QAbstractItemModel::modelReset, this, [this] {
            standOnFirstRow();
        });
        insertWatch_ = connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
            standOnFirstRow();
        });
    }
    standOnFirstRow();
}

void TqDbGrid::standOnFirstRow()
{
    QAbstractItemModel *rows = model();
    if (rows && !currentIndex().isValid() && rows->rowCount() > 0 && rows->columnCount() > 0)
        setCurrentIndex(rows->index(0, 0));
}

bool TqDbGrid::holds(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

bool TqDbGrid::holdsFocus() const
{
    return holds(QApplication::focusWidget());
}

void TqDbGrid::focusMoved(QWidget *from, QWidget *to)
{
    const bool had = holds(from), has = holds(to);
    if (has && !had)
        Q_EMIT entered();
    else if (had && !has)
        Q_EMIT exited();
}

void TqDbGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    Q_EMIT mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

} // namespace qb::ui
