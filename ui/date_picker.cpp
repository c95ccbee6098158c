// A date picker in the short date form, typed part after part.
#include "ui/date_picker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <utility>

#include "ui/system_locale.h"

namespace qb::ui {

DatePicker::DatePicker(const LocaleFormat &locale, QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(shortDateFormat(locale));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // A click (not a drag over the text) selects the part it lands in: what is typed replaces it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && !lineEdit()->hasSelectedText()) {
        setSelectedSection(currentSection());
        movedOn_ = false;
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed[0].isDigit();
    const bool separator = typed.size() == 1 && typed[0].isPrint() && !typed[0].isLetterOrNumber();
    if (separator && std::exchange(movedOn_, false)) {
        // The part was closed by its digits; the separator that the user types after them would
        // otherwise skip the next part.
        event->accept();
        return;
    }
    // A digit typed over the whole text starts a new date in its first part.
    if (digit && lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text())
        setSelectedSection(sectionAt(0));
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    movedOn_ = digit && currentSection() != before;
}

} // namespace qb::ui
