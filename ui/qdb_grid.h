// TqDbGrid: a table view that tells of every mouse press after its own handling of it, so that a
// handler reading the current row sees the row that was clicked.
#pragma once

#include <QTableView>

namespace qb::ui {

class TqDbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TqDbGrid(QWidget *owner = nullptr);

Q_SIGNALS:
    // Every mouse button pressed over the grid, after the view made the row under it current; the
    // position is in the viewport's coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace qb::ui
