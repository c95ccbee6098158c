// The date picker as a grid cell's editor, refusing a text that names no day.
#include "ui/date_cell_delegate.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <optional>
#include <utility>

#include "ui/date_picker.h"

namespace qb::ui {

namespace {

// How a key that ends an edit goes on once the text is stored; none for the other keys.
std::optional<QAbstractItemDelegate::EndEditHint> endingHint(const QEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    switch (static_cast<const QKeyEvent &>(event).key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QAbstractItemDelegate::SubmitModelCache;
    case Qt::Key_Tab:
        return QAbstractItemDelegate::EditNextItem;
    case Qt::Key_Backtab:
        return QAbstractItemDelegate::EditPreviousItem;
    default:
        return std::nullopt;
    }
}

} // namespace

DateCellDelegate::DateCellDelegate(std::string columnName,
                                   Notifier &notifier,
                                   const LocaleFormat &locale,
                                   QObject *parent)
    : QStyledItemDelegate(parent)
    , columnName_(std::move(columnName))
    , notifier_(notifier)
    , locale_(locale)
{}

QWidget *DateCellDelegate::createEditor(QWidget *parent,
                                        const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *picker = new DatePicker(locale_, parent);
    picker->setFrame(false);
    return picker;
}

void DateCellDelegate::setModelData(QWidget *editor,
                                    QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *picker = qobject_cast<DatePicker *>(editor);
    if (!picker) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    refused_ = !picker->date().isValid();
    if (refused_)
        refuse(*picker);
    else
        refused_ = !model->setData(index, picker->text(), Qt::EditRole);
}

bool DateCellDelegate::endEdit(const QAbstractItemView &view)
{
    const QModelIndex current = view.currentIndex();
    auto *picker = qobject_cast<DatePicker *>(view.indexWidget(current));
    if (!picker || view.itemDelegateForIndex(current) != this)
        return true;
    return store(*picker, SubmitModelCache);
}

bool DateCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *picker = qobject_cast<DatePicker *>(object);
    if (!picker)
        return QStyledItemDelegate::eventFilter(object, event);
    // The delegate's own handling stores a day and closes the editor as the focus leaves.
    if (event->type() == QEvent::FocusOut)
        return picker->date().isValid() && QStyledItemDelegate::eventFilter(object, event);
    if (const std::optional<EndEditHint> hint = endingHint(*event)) {
        store(*picker, *hint);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool DateCellDelegate::store(DatePicker &picker, EndEditHint hint)
{
    if (!picker.date().isValid()) {
        refuse(picker);
        return false;
    }
    // The view hands the text to setModelData, which tells whether the model took it.
    refused_ = false;
    Q_EMIT commitData(&picker);
    if (refused_) {
        picker.setFocus();
        picker.selectAll();
        return false;
    }
    Q_EMIT closeEditor(&picker, hint);
    return true;
}

void DateCellDelegate::refuse(DatePicker &picker) const
{
    checkDateFields(notifier_, locale_, {dateField(columnName_.c_str(), picker)});
}

} // namespace qb::ui
