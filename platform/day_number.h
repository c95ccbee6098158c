// Day numbers: dates as days since 1899-12-30 (a double with the time of day as its fraction in tables,
// a float in the binary files). Weeks run Sunday to Saturday.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

using DayNumber = double;

struct CalendarDate
{
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const CalendarDate &, const CalendarDate &) = default;
};

struct TimeOfDay
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const TimeOfDay &, const TimeOfDay &) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(int year, int month, int day);

// Day number of a calendar date (no validation: callers check with isValidDate where input is outside).
DayNumber dayNumberFromDate(int year, int month, int day);
DayNumber dayNumberFromDate(const CalendarDate &date);
DayNumber dayNumberFromDateTime(const CalendarDate &date, const TimeOfDay &time);

// Calendar date of the whole day the number falls in (days before 1899-12-30 count down). A number
// outside the years 1 to 9999, or NaN, throws ConvertError, here and in the day of the week, the week's
// end and the texts below.
CalendarDate dateFromDayNumber(DayNumber day);
// Time of day of the fraction, rounded to the nearest millisecond.
TimeOfDay timeFromDayNumber(DayNumber day);

// 1 = Sunday .. 7 = Saturday.
int dayOfWeek(DayNumber day);
// The Saturday that ends the week (Sunday..Saturday) holding the day: d + 7 - DayOfWeek(d), whole days.
DayNumber weekEnd(DayNumber day);

// "yyyymmdd" text and its strict parser (exactly eight digits of a valid date).
std::string yyyymmdd(DayNumber day);
std::optional<DayNumber> parseYyyymmdd(std::string_view text);
// The date as the integer yyyymmdd.
int yyyymmddNumber(DayNumber day);

} // namespace qb
