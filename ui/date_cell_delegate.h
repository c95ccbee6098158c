// DateCellDelegate: a grid column of dates typed into the date picker. A text that names no day never
// reaches the model: Enter or Tab refuses it by the column's name ("Date Read Error") and leaves it
// in the open editor, marked; the focus leaving for a box, another window or another control leaves
// it there too. A day that the model refuses (its own box tells why) stays in the open editor as
// well. When the grid itself ends the edit (another cell chosen), the same box refuses it and nothing
// is stored. A command that acts on what the column holds ends an open edit first, as Enter does.
#pragma once

#include <QStyledItemDelegate>
#include <string>

#include "platform/locale_format.h"

class QAbstractItemView;

namespace qb {
class Notifier;
}

namespace qb::ui {

class DatePicker;

class DateCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The column is named as its header names it.
    DateCellDelegate(std::string columnName,
                     Notifier &notifier,
                     const LocaleFormat &locale,
                     QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // Ends the edit open in the view's current cell of this column as Enter ends it; false when its
    // text was refused and stays in the open editor. True when no such edit is open.
    bool endEdit(const QAbstractItemView &view);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Stores the picker's day and closes the editor with the hint; a text that names no day, or one
    // that the model refuses, stays in the open editor, and the result is false.
    bool store(DatePicker &picker, EndEditHint hint);
    // Shows the box, marks the text and gives the editor the focus.
    void refuse(DatePicker &picker) const;

    std::string columnName_;
    Notifier &notifier_;
    LocaleFormat locale_;
    mutable bool refused_ = false; // the model refused the last text it was given
};

} // namespace qb::ui
