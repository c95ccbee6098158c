// Locale-dependent text of numbers and dates, with the locale passed explicitly: the UI fills a
// LocaleFormat from the system locale, tests and files set their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/day_number.h"

namespace qb {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct LocaleFormat
{
    char decimalSeparator = '.';
    DateOrder dateOrder = DateOrder::DayMonthYear;
    char dateSeparator = '/';
    char timeSeparator = ':';
};

// Strict: optional surrounding blanks, sign, digits with at most one decimal separator, optional
// exponent; nothing else. Returns nullopt for anything that is not a whole number text.
std::optional<double> parseNumber(std::string_view text, const LocaleFormat &locale);
std::optional<long long> parseInteger(std::string_view text);

// Lenient date: day, month and year in the locale's order and separator, one or two digits for day and
// month, two or four for the year (two digits: the year nearest before referenceYear + 20), the year may
// be left out (referenceYear), then optionally blanks and a time h:mm or h:mm:ss.
std::optional<DayNumber> parseLocaleDate(std::string_view text,
                                         const LocaleFormat &locale,
                                         int referenceYear);

// "dd/mm/yyyy" in the locale's order and separator.
std::string formatDate(DayNumber day, const LocaleFormat &locale);
// The date, then " hh:mm:ss" unless the time is exactly midnight.
std::string formatDateTime(DayNumber moment, const LocaleFormat &locale);

} // namespace qb
