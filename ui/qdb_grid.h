// TqDbGrid: a table view that tells of every mouse press after its own handling of it, so that a
// handler reading the current row sees the row that was clicked; that counts itself and its cell
// editor as one control when the focus comes and goes; and that stands on its first row whenever rows
// come while none is current, as a data grid stands on its data set's first record.
#pragma once

#include <QMetaObject>
#include <QTableView>

namespace qb::ui {

class TqDbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TqDbGrid(QWidget *owner = nullptr);
    ~TqDbGrid() override;

    void setModel(QAbstractItemModel *model) override;
    // True when the grid or its cell editor has the focus.
    bool holdsFocus() const;

Q_SIGNALS:
    // Every mouse button pressed over the grid, after the view made the row under it current; the
    // position is in the viewport's coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    // The focus came to the grid or its cell editor from elsewhere, and left both. A move between the
    // grid and its editor is neither: an edit ends, and is stored, while the grid still has the focus.
    void entered();
    void exited();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool holds(const QWidget *widget) const;
    void focusMoved(QWidget *from, QWidget *to);
    // The first row becomes current when the model has rows and none is current.
    void standOnFirstRow();

    QMetaObject::Connection focusWatch_;
    QMetaObject::Connection resetWatch_, insertWatch_;
};

} // namespace qb::ui
