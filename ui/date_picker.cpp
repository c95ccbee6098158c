// A date entry in the short date form, typed part after part, that keeps what was typed.
#include "ui/date_picker.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/notifier.h"
#include "ui/dialog_parts.h"
#include "ui/system_locale.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {

using Parts = std::array<QString, 3>;

enum class DatePart { Day, Month, Year };

// The day, month and year parts in the locale's order.
std::array<DatePart, 3> partOrder(const LocaleFormat &locale)
{
    switch (locale.dateOrder) {
    case DateOrder::MonthDayYear:
        return {DatePart::Month, DatePart::Day, DatePart::Year};
    case DateOrder::YearMonthDay:
        return {DatePart::Year, DatePart::Month, DatePart::Day};
    case DateOrder::DayMonthYear:
        break;
    }
    return {DatePart::Day, DatePart::Month, DatePart::Year};
}

// The widths of the parts in the locale's order: four digits for the year, two for the others.
std::array<qsizetype, 3> partWidths(const LocaleFormat &locale)
{
    std::array<qsizetype, 3> widths{};
    const std::array<DatePart, 3> order = partOrder(locale);
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = order[i] == DatePart::Year ? 4 : 2;
    return widths;
}

// The largest number a part holds.
int largestNumber(DatePart part)
{
    switch (part) {
    case DatePart::Day:
        return 31;
    case DatePart::Month:
        return 12;
    case DatePart::Year:
        break;
    }
    return 9999;
}

// The day with one part stepped and the others kept, as a date picker steps: the day of the month
// stays within its month, the month within its year, and a day past the end of the month it comes to
// becomes that month's last.
QDate steppedDate(const QDate &day, DatePart part, int steps)
{
    int year = day.year(), month = day.month();
    const int dayOfMonth = part == DatePart::Day
                               ? std::clamp(day.day() + steps, 1, day.daysInMonth())
                               : day.day();
    if (part == DatePart::Month)
        month = std::clamp(month + steps, 1, 12);
    else if (part == DatePart::Year)
        year = std::clamp(year + steps, 1, largestNumber(DatePart::Year));
    return {year, month, std::min(dayOfMonth, QDate(year, month, 1).daysInMonth())};
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text's three parts when it is three runs of digits (any may be empty) between two separators.
std::optional<Parts> splitParts(const QString &text, QChar separator)
{
    const QStringList split = text.split(separator);
    if (split.size() != 3)
        return std::nullopt;
    Parts parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (QChar c : split[static_cast<qsizetype>(i)])
            if (!isAsciiDigit(c))
                return std::nullopt;
        parts[i] = split[static_cast<qsizetype>(i)];
    }
    return parts;
}

qsizetype partStart(const Parts &parts, std::size_t part)
{
    qsizetype start = 0;
    for (std::size_t i = 0; i < part; ++i)
        start += parts[i].size() + 1;
    return start;
}

// The part that holds the position (one between two parts belongs to the part before it).
std::size_t partAt(const Parts &parts, qsizetype position)
{
    for (std::size_t part = 0; part < 2; ++part)
        if (position <= partStart(parts, part) + parts[part].size())
            return part;
    return 2;
}

QString joinParts(const Parts &parts, QChar separator)
{
    return parts[0] + separator + parts[1] + separator + parts[2];
}

QString dateFormHint(const LocaleFormat &locale)
{
    return shortDateFormat(locale).toLower();
}

} // namespace

DatePicker::DatePicker(const LocaleFormat &locale, QWidget *parent)
    : QLineEdit(parent)
    , locale_(locale)
    , calendar_(new QCalendarWidget(this))
{
    calendar_->setObjectName("Calendar");
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
        calendar_->hide();
        setDate(day);
        setFocus();
    });
    connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    QAction *dropDown = addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                  QLineEdit::TrailingPosition);
    dropDown->setObjectName("CalendarButton");
    connect(dropDown, &QAction::triggered, this, &DatePicker::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DatePicker::showWhetherADay);
}

QDate DatePicker::date() const
{
    const std::optional<DayNumber> day = parseLocaleDate(toSingleByte(text()),
                                                         locale_,
                                                         QDate::currentDate().year());
    return day ? qtDate(std::floor(*day)) : QDate();
}

void DatePicker::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(shortDateFormat(locale_)) : QString());
}

void DatePicker::showCalendar()
{
    const QDate shown = date();
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendar_->move(mapToGlobal(rect().bottomLeft()));
    calendar_->show();
    calendar_->setFocus();
}

void DatePicker::showWhetherADay()
{
    // Typed out: left, or its last part full with the cursor after it (not when a digit has just
    // selected the next part).
    bool typedOut = !hasFocus();
    const std::optional<Parts> parts = splitParts(text(), QChar(locale_.dateSeparator));
    if (parts && !hasSelectedText() && cursorPosition() == text().size())
        typedOut = typedOut || parts->at(2).size() >= partWidths(locale_)[2];
    markNotADate(*this, typedOut && !date().isValid(), locale_);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A day typed in another form (one digit, a two-digit year) shows in the short date form.
    const QDate day = date();
    if (day.isValid())
        setDate(day);
    showWhetherADay();
}

void DatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A click (not a drag over the text) selects the part it lands in: what is typed replaces it.
    movedOn_ = false;
    if (event->button() != Qt::LeftButton || hasSelectedText())
        return;
    if (const std::optional<Parts> parts = splitParts(text(), QChar(locale_.dateSeparator))) {
        const std::size_t part = partAt(*parts, cursorPosition());
        setSelection(partStart(*parts, part), parts->at(part).size());
    }
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        && stepPart(event->key() == Qt::Key_Up ? 1 : -1)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && isAsciiDigit(typed[0]);
    const bool separator = typed.size() == 1 && typed[0].isPrint() && !typed[0].isLetterOrNumber();
    const QChar separatorChar(locale_.dateSeparator);
    const bool whole = hasSelectedText() && selectedText() == text();
    std::optional<Parts> parts = splitParts(text(), separatorChar);
    if ((digit || separator) && !parts && (whole || text().isEmpty()))
        parts = Parts{}; // a new date over what was there
    if (!(digit || separator) || !parts) {
        movedOn_ = false;
        QLineEdit::keyPressEvent(event);
        showWhetherADay();
        return;
    }
    const qsizetype cursor = hasSelectedText() ? selectionStart() : cursorPosition();
    std::size_t part = whole ? 0 : partAt(*parts, cursor);
    const bool replace = whole
                         || (hasSelectedText() && selectionStart() == partStart(*parts, part)
                             && selectedText().size() == parts->at(part).size());
    if (hasSelectedText() && !replace) {
        // A selection across the parts: ordinary editing.
        movedOn_ = false;
        QLineEdit::keyPressEvent(event);
        showWhetherADay();
        return;
    }
    event->accept();
    const auto selectPart = [&](std::size_t p) {
        setSelection(partStart(*parts, p), parts->at(p).size());
    };
    if (separator) {
        // Closes the part (once: not again after digits that closed it) and selects the next.
        if (!std::exchange(movedOn_, false) && part < 2)
            selectPart(part + 1);
        return;
    }
    const auto widths = partWidths(locale_);
    qsizetype at = cursor - partStart(*parts, part);
    if (replace) {
        (*parts)[part].clear();
        at = 0;
    } else if (parts->at(part).size() >= widths[part]) {
        // A full part: a digit typed at its end starts the next part.
        if (at != parts->at(part).size() || part == 2)
            return;
        ++part;
        (*parts)[part].clear();
        at = 0;
    }
    (*parts)[part].insert(at, typed);
    setText(joinParts(*parts, separatorChar));
    movedOn_ = part < 2 && parts->at(part).size() >= widths[part];
    if (movedOn_)
        selectPart(part + 1);
    else
        setCursorPosition(partStart(*parts, part) + at + 1);
    showWhetherADay();
}

bool DatePicker::stepPart(int steps)
{
    const QChar separatorChar(locale_.dateSeparator);
    std::optional<Parts> parts = splitParts(text(), separatorChar);
    if (!parts)
        return false;
    const std::size_t part = partAt(*parts, hasSelectedText() ? selectionStart() : cursorPosition());
    const DatePart kind = partOrder(locale_)[part];
    if (const QDate day = date(); day.isValid()) {
        setDate(steppedDate(day, kind, steps));
        parts = splitParts(text(), separatorChar);
    } else {
        // A text that names no day steps the part's number alone, keeping the rest as typed.
        QString &digits = (*parts)[part];
        if (digits.isEmpty())
            return false;
        const int number = std::clamp(digits.toInt() + steps, 1, largestNumber(kind));
        digits = QString::number(number).rightJustified(digits.size(), u'0');
        setText(joinParts(*parts, separatorChar));
    }
    movedOn_ = false;
    setSelection(partStart(*parts, part), parts->at(part).size());
    return true;
}

void markNotADate(QLineEdit &entry, bool marked, const LocaleFormat &locale)
{
    if (markedNotADate(entry) == marked)
        return;
    entry.setProperty("notADate", marked);
    entry.setStyleSheet(marked ? "QLineEdit { background-color: #ffd6d6; color: #8b0000; }"
                               : QString());
    entry.setToolTip(marked ? "Not a date: type a day that exists, as " + dateFormHint(locale)
                            : QString());
}

bool markedNotADate(const QLineEdit &entry)
{
    return entry.property("notADate").toBool();
}

bool checkDateFields(Notifier &notifier,
                     const LocaleFormat &locale,
                     std::initializer_list<DateField> fields)
{
    const DateField *refused = nullptr;
    for (const DateField &field : fields) {
        markNotADate(*field.entry, !field.namesADay, locale);
        if (!field.namesADay && !refused)
            refused = &field;
    }
    if (!refused)
        return true;
    // The form stands on a line of its own: a box that wraps the text would break it after a
    // separator ("dd/" and "mm/yyyy" on two lines).
    notifier.error("Date Read Error",
                   std::string(refused->name) + ": \"" + toSingleByte(refused->entry->text())
                       + "\" is not a date. Please type a day that exists, in this form:\n"
                       + toSingleByte(dateFormHint(locale)));
    refused->entry->setFocus();
    refused->entry->selectAll();
    return false;
}

DateField dateField(const char *name, DatePicker &picker)
{
    return {name, &picker, picker.date().isValid()};
}

} // namespace qb::ui
