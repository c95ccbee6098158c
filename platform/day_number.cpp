// Day-number conversions: civil-from-days arithmetic on a proleptic Gregorian calendar.
#include "platform/day_number.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/errors.h"

namespace qb {
namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr long long kEpochOffset = -25569;

// Gives the days from 1970-01-01 to a proleptic Gregorian date. Years are counted from March, so a
// leap day is the last day of its year; for example 1899-12-30 gives -25569, matching
// kEpochOffset.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as months 11 and 12 of the year before.
    y -= m <= 2;
    // era is the 400-year cycle of 146097 days, rounded down for negative years as well.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * mp + 2) / 5 is the number of days before month mp of a year starting in March. For
    // December 30, mp is 9, giving 275 + 29 = 304.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reverses daysFromCivil: it splits z into a 400-year era and a day of that era, then finds the
// March-based year, month and day.
CalendarDate civilFromDays(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The three divisions take back the leap days within the era so that dividing by 365 gives the
    // year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// The whole day the number falls in, from 0001-01-01 to 9999-12-31; outside (or NaN) the number names
// no day.
long long wholeDay(DayNumber day)
{
    // Both bounds are worked out once. last lies one past 9999-12-31, so times of day on the last
    // day are still accepted.
    static const double first = static_cast<double>(daysFromCivil(1, 1, 1) - kEpochOffset);
    static const double last = static_cast<double>(daysFromCivil(9999, 12, 31) - kEpochOffset) + 1;
    // The test is written negated so that NaN, which fails every comparison, throws as well.
    if (!(day >= first && day < last))
        throw ConvertError(std::to_string(day) + " is not a day number");
    // floor rather than truncation: -1.5, which is noon on 1899-12-28, gives -2 and not -1.
    return static_cast<long long>(std::floor(day));
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && day <= daysInMonth(year, month);
}

DayNumber dayNumberFromDate(int year, int month, int day)
{
    return static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
        - kEpochOffset);
}

DayNumber dayNumberFromDate(const CalendarDate &date)
{
    return dayNumberFromDate(date.year, date.month, date.day);
}

DayNumber dayNumberFromDateTime(const CalendarDate &date, const TimeOfDay &time)
{
    const double fraction = (((time.hour * 60.0 + time.minute) * 60.0 + time.second) * 1000.0
                             + time.millisecond)
                            / 86400000.0;
    return dayNumberFromDate(date) + fraction;
}

CalendarDate dateFromDayNumber(DayNumber day)
{
    // Adding kEpochOffset moves the count to days since 1970-01-01; day 0 gives -25569, which is
    // 1899-12-30.
    return civilFromDays(wholeDay(day) + kEpochOffset);
}

TimeOfDay timeFromDayNumber(DayNumber day)
{
    // The fraction is measured from the floor, so -1.5 gives 0.5, which is 12:00.
    long long ms = std::llround((day - std::floor(day)) * 86400000.0);
    // A fraction that rounds up to a full day would give 24:00, so it is held at 23:59:59.999
    // within the same day.
    if (ms >= 86400000)
        ms = 86399999;
    TimeOfDay t;
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

int dayOfWeek(DayNumber day)
{
    // 1899-12-30 was a Saturday (7).
    const long long d = wholeDay(day);
    // Day 0 gives 6, so 7 (Saturday), and day 1 gives 0, so 1 (Sunday). For day -7, % yields -1,
    // and adding 7 gives 6, so 7 (Saturday).
    long long r = (d + 6) % 7;
    if (r < 0)
        r += 7;
    return static_cast<int>(r) + 1;
}

DayNumber weekEnd(DayNumber day)
{
    const double whole = std::floor(day);
    // For day 1, a Sunday, this gives 1 + 7 - 1 = 7, which is Saturday. dayOfWeek also checks the
    // range.
    return whole + 7 - dayOfWeek(whole);
}

std::string yyyymmdd(DayNumber day)
{
    const CalendarDate d = dateFromDayNumber(day);
    char text[16];
    // Years are at most 9999, so the text is always eight digits and fits the buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

int yyyymmddNumber(DayNumber day)
{
    const CalendarDate d = dateFromDayNumber(day);
    // For example, 2024-03-05 gives 20240305.
    return d.year * 10000 + d.month * 100 + d.day;
}

std::optional<DayNumber> parseYyyymmdd(std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    // Eight digits reach at most 99999999, which fits in an int.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // For example, "20240229" splits into 2024, 2 and 29, which is valid because 2024 is a leap
    // year.
    const int y = value / 10000, m = value / 100 % 100, d = value % 100;
    if (!isValidDate(y, m, d))
        return std::nullopt;
    return dayNumberFromDate(y, m, d);
}

} // namespace qb
