// The date picker as a grid cell's editor, refusing a text that names no day.
#include "ui/date_cell_delegate.h"

#include <QKeyEvent>
#include <utility>

#include "ui/date_picker.h"

namespace qb::ui {

namespace {

// The events that would end an edit: the focus leaving, Enter and Tab.
bool endsEdit(const QEvent &event)
{
    if (event.type() == QEvent::FocusOut)
        return true;
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent &>(event).key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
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
    if (auto *picker = qobject_cast<DatePicker *>(editor); picker && !picker->date().isValid()) {
        refuse(*picker);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool DateCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The delegate's own handling stores the text and closes the editor as the edit ends.
    auto *picker = qobject_cast<DatePicker *>(object);
    if (!picker || !endsEdit(*event) || picker->date().isValid())
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::FocusOut)
        return false; // the entry marks itself as it is left
    refuse(*picker);
    return true;
}

void DateCellDelegate::refuse(DatePicker &picker) const
{
    checkDateFields(notifier_, locale_, {dateField(columnName_.c_str(), picker)});
}

} // namespace qb::ui
