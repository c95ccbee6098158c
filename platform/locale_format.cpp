// Parsing and formatting of locale-dependent number and date texts.
#include "platform/locale_format.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace qb {
namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads 1..maxDigits digits at pos; returns nullopt when there are none or too many.
std::optional<int> readDigits(std::string_view s,
                              std::size_t &pos,
                              std::size_t minDigits,
                              std::size_t maxDigits)
{
    const std::size_t start = pos;
    int value = 0;
    // The length check after each digit stops a run at maxDigits + 1 digits, so a five-digit run
    // fails instead of being split, and value stays small enough for an int.
    while (pos < s.size() && isDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        if (pos - start > maxDigits)
            return std::nullopt;
    }
    if (pos - start < minDigits)
        return std::nullopt;
    return value;
}

} // namespace

// The text is rebuilt in the form from_chars reads: the locale's separator becomes '.', and a
// leading '+' is dropped because from_chars takes only '-'. With ',' as separator, "-1,5e3"
// becomes "-1.5e3", which gives -1500.
std::optional<double> parseNumber(std::string_view text, const LocaleFormat &locale)
{
    text = trimBlanks(text);
    std::string plain;
    plain.reserve(text.size());
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            plain.push_back(c);
            ++digits;
        } else if (c == locale.decimalSeparator && !point) {
            plain.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    // Digits are counted apart from the separator, so a lone sign or separator fails here.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain.push_back(text[i++]);
        std::size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            plain.push_back(text[i++]);
            ++expDigits;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" give nullopt.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports a value out of the double's range, such as "1e999", as an error, so it
    // comes back as nullopt.
    if (ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

std::optional<long long> parseInteger(std::string_view text)
{
    text = trimBlanks(text);
    // The '+' is removed because from_chars accepts only '-'. An empty text, a text with anything
    // after the digits, or a value outside long long all give nullopt.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<DayNumber> parseLocaleDate(std::string_view text,
                                         const LocaleFormat &locale,
                                         int referenceYear)
{
    text = trimBlanks(text);
    std::size_t pos = 0;
    struct Field
    {
        int value;
        std::size_t digits;
    };
    std::vector<Field> fields;
    // Up to three digit groups are read, joined by the date separator. Reading stops at the first
    // other character, and fewer than two groups, as in "12", is not a date.
    while (fields.size() < 3) {
        const std::size_t start = pos;
        const auto v = readDigits(text, pos, 1, 4);
        if (!v)
            return std::nullopt;
        fields.push_back({*v, pos - start});
        if (pos < text.size() && text[pos] == locale.dateSeparator) {
            ++pos;
            continue;
        }
        break;
    }
    if (fields.size() < 2)
        return std::nullopt;

    constexpr std::size_t kNone = 3;
    const bool hasYear = fields.size() == 3;
    // Without a year, YearMonthDay reads its two fields as month then day. With ' - ' as
    // separator, "2024-03-05" gives year 2024, month 3, day 5.
    std::size_t dayIndex = 0, monthIndex = 1, yearIndex = hasYear ? 2 : kNone;
    if (locale.dateOrder == DateOrder::MonthDayYear) {
        monthIndex = 0, dayIndex = 1;
    } else if (locale.dateOrder == DateOrder::YearMonthDay) {
        if (hasYear) {
            yearIndex = 0, monthIndex = 1, dayIndex = 2;
        } else {
            monthIndex = 0, dayIndex = 1;
        }
    }
    // readDigits allowed four digits so that a year can be read in any position, and the day and
    // month are held to two digits here.
    if (fields[dayIndex].digits > 2 || fields[monthIndex].digits > 2)
        return std::nullopt;
    const int day = fields[dayIndex].value, month = fields[monthIndex].value;
    int year = referenceYear;
    if (yearIndex != kNone) {
        const Field &y = fields[yearIndex];
        if (y.digits == 4) {
            year = y.value;
        } else if (y.digits == 2) {
            // A two-digit year is first put in referenceYear's century and then moved into the
            // window from referenceYear - 79 to referenceYear + 20. With reference 2024, "30"
            // gives 2030 and "45" gives 2045, which is above 2044, so it becomes 1945. With
            // reference 2090, "05" gives 2005, which is at most 2010, so it becomes 2105.
            year = (referenceYear / 100) * 100 + y.value;
            if (year > referenceYear + 20)
                year -= 100;
            if (year <= referenceYear - 80)
                year += 100;
        } else {
            // A year of one or three digits is rejected.
            return std::nullopt;
        }
    }
    if (!isValidDate(year, month, day))
        return std::nullopt;
    DayNumber result = dayNumberFromDate(year, month, day);

    if (pos == text.size())
        return result;
    // A time must be set off from the date by blanks.
    if (text[pos] != ' ' && text[pos] != '\t')
        return std::nullopt;
    // The hour takes one or two digits, and the minute and second exactly two each. A missing time
    // separator, or anything left over, gives nullopt.
    const std::string_view rest = trimBlanks(text.substr(pos));
    std::size_t t = 0;
    const auto hour = readDigits(rest, t, 1, 2);
    if (!hour || t >= rest.size() || rest[t] != locale.timeSeparator)
        return std::nullopt;
    ++t;
    const auto minute = readDigits(rest, t, 2, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (t < rest.size() && rest[t] == locale.timeSeparator) {
        ++t;
        const auto s = readDigits(rest, t, 2, 2);
        if (!s)
            return std::nullopt;
        second = *s;
    }
    if (t != rest.size() || *hour > 23 || *minute > 59 || second > 59)
        return std::nullopt;
    // The time is added as a fraction of a day: 12:00 adds 0.5, and 06:00:00 adds 0.25.
    return result + ((*hour * 60.0 + *minute) * 60.0 + second) / 86400.0;
}

std::string formatDate(DayNumber day, const LocaleFormat &locale)
{
    const CalendarDate d = dateFromDayNumber(day);
    const char sep = locale.dateSeparator;
    char text[32];
    switch (locale.dateOrder) {
    case DateOrder::DayMonthYear:
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", d.day, sep, d.month, sep, d.year);
        break;
    case DateOrder::MonthDayYear:
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", d.month, sep, d.day, sep, d.year);
        break;
    case DateOrder::YearMonthDay:
        std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", d.year, sep, d.month, sep, d.day);
        break;
    }
    return text;
}

std::string formatDateTime(DayNumber moment, const LocaleFormat &locale)
{
    std::string text = formatDate(moment, locale);
    const TimeOfDay t = timeFromDayNumber(moment);
    // Only an exactly-midnight moment prints as the date alone. A nonzero millisecond still brings
    // in the time part, though milliseconds are not printed.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0)
        return text;
    char time[32];
    std::snprintf(time,
                  sizeof time,
                  " %02d%c%02d%c%02d",
                  t.hour,
                  locale.timeSeparator,
                  t.minute,
                  locale.timeSeparator,
                  t.second);
    return text + time;
}

} // namespace qb
