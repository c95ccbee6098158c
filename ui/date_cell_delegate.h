// DateCellDelegate: a grid column of dates typed into the date picker. A text that names no day never
// reaches the model: Enter or Tab refuses it by the column's name ("Date Read Error") and leaves it
// in the open editor, marked; the focus leaving for a box, another window or another control leaves
// it there too. When the grid itself ends the edit (another cell chosen), the same box refuses it and
// nothing is stored.
#pragma once

#include <QStyledItemDelegate>
#include <string>

#include "platform/locale_format.h"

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

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Shows the box, marks the text and gives the editor the focus.
    void refuse(DatePicker &picker) const;

    std::string columnName_;
    Notifier &notifier_;
    LocaleFormat locale_;
};

} // namespace qb::ui
