// Reading the locale's short date and time formats.
#include "ui/system_locale.h"

namespace qb::ui {

namespace {

// The first character of a format that is no letter and no quote.
char separatorIn(const QString &format, char fallback)
{
    // Takes the first ASCII character that is no letter, quote or space, in order; for example
    // "dd.MM.yyyy" gives '.', and "h:mm AP" gives ':'. A non-ASCII separator is skipped because
    // the result must fit a char.
    for (const QChar c : format)
        if (!c.isLetter() && c != '\'' && !c.isSpace() && c.unicode() < 0x80)
            return static_cast<char>(c.unicode());
    // A format with no such character, such as "ddMMyyyy", keeps the caller's default.
    return fallback;
}

// Compares the first positions of 'd', 'M' and 'y', where a letter that is absent gives -1.
DateOrder orderOf(const QString &format)
{
    const qsizetype day = format.indexOf('d');
    const qsizetype month = format.indexOf('M');
    const qsizetype year = format.indexOf('y');
    // "yyyy-MM-dd" gives year 0 before month 5 and day 8. "M/d/yy" gives month 0 before day 2.
    // "dd/MM/yyyy", or a format with no 'M' or no 'd', falls through to day first.
    if (year >= 0 && year < month && year < day)
        return DateOrder::YearMonthDay;
    if (month >= 0 && month < day)
        return DateOrder::MonthDayYear;
    return DateOrder::DayMonthYear;
}

} // namespace

LocaleFormat localeFormatOf(const QLocale &locale)
{
    LocaleFormat format;
    const QString decimal = locale.decimalPoint();
    // Only a single ASCII decimal point is taken; any other keeps LocaleFormat's default.
    if (decimal.size() == 1 && decimal[0].unicode() < 0x80)
        format.decimalSeparator = static_cast<char>(decimal[0].unicode());
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    format.dateOrder = orderOf(date);
    format.dateSeparator = separatorIn(date, '/');
    format.timeSeparator = separatorIn(locale.timeFormat(QLocale::ShortFormat), ':');
    return format;
}

QString shortDateFormat(const LocaleFormat &format)
{
    // For example, YearMonthDay with '-' gives "yyyy-MM-dd"; the return after the switch also
    // covers DayMonthYear.
    const QString sep(QChar(format.dateSeparator));
    switch (format.dateOrder) {
    case DateOrder::MonthDayYear:
        return "MM" + sep + "dd" + sep + "yyyy";
    case DateOrder::YearMonthDay:
        return "yyyy" + sep + "MM" + sep + "dd";
    case DateOrder::DayMonthYear:
        break;
    }
    return "dd" + sep + "MM" + sep + "yyyy";
}

} // namespace qb::ui
