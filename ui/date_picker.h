// The date entries of every window: the system's short date in one form (day, month and year in the
// locale's order and separator, two digits for day and month and four for the year), a calendar that
// drops down from the entry's button (or Alt+Down), and a date typed as the user types it: a click
// selects the part under it, and a date's digits fill part after part, with or without separators
// ("02012019", "2/1/2019", "7/11/2021"), also over the whole text selected; Up and Down step the
// part under the cursor. What is typed stays as typed: a day that does not exist (31/02/2019,
// 15/13/2019) is never turned into another one, the entry then names no date and is marked, and the
// dialog's OK refuses it by the field's name.
#pragma once

#include <QDate>
#include <QLineEdit>
#include <initializer_list>

#include "platform/locale_format.h"

class QCalendarWidget;

namespace qb {
class Notifier;
}

namespace qb::ui {

class DatePicker final : public QLineEdit
{
    Q_OBJECT

public:
    DatePicker(const LocaleFormat &locale, QWidget *parent = nullptr);

    // The day the text names; an invalid date when it names none.
    QDate date() const;
    void setDate(const QDate &date);
    // The calendar below the entry, at the day the entry names (today when none); a day chosen in it
    // replaces the text.
    void showCalendar();
    QCalendarWidget *calendar() const { return calendar_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Steps the part under the cursor (or the selected part) and selects it: in a text that names a
    // day as a date picker steps it, in one that names none the part's number alone. False when
    // there is no part to step.
    bool stepPart(int steps);
    // Marks the entry when its text names no day and is typed out (the last part full, the cursor
    // after it) or left; clears the mark otherwise.
    void showWhetherADay();

    LocaleFormat locale_;
    QCalendarWidget *calendar_;
    // The last digit filled its part and selected the next: a separator typed now closes the part
    // already closed.
    bool movedOn_ = false;
};

// Marks the entry as naming no date (a red field with a tip that says how to type one), or clears
// the mark.
void markNotADate(QLineEdit &entry, bool marked, const LocaleFormat &locale);
bool markedNotADate(const QLineEdit &entry);

// A dialog's date entry, named as its label names it, and whether its text names a day.
struct DateField
{
    const char *name;
    QLineEdit *entry;
    bool namesADay;
};
// Marks every field that names no day and reports the first one ("Date Read Error": its name, its
// text and, on a line of its own, the form to type); false when one names no day.
bool checkDateFields(Notifier &notifier,
                     const LocaleFormat &locale,
                     std::initializer_list<DateField> fields);
// The picker as a field of the check above.
DateField dateField(const char *name, DatePicker &picker);

} // namespace qb::ui
