// Strict number parsing and the lenient locale date parser.
#include "platform/locale_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qb {
namespace {

// The fields are: decimal sign, date order, date separator, time separator. kDot uses '.',
// day-month-year, '/' and ':', as its "05/03/2024 07:08:09" output shows.
const LocaleFormat kDot{};
const LocaleFormat kComma{',', DateOrder::DayMonthYear, '.', ':'};

// The whole text, apart from surrounding spaces, must be one number using the locale's decimal
// sign. A sign, an exponent, or digits on just one side of the point are allowed. Groups, nan and
// hex are not.
TEST(LocaleFormat, StrictNumbers)
{
    struct Case
    {
        const char *text;
        const LocaleFormat *locale;
        std::optional<double> value;
    } cases[] = {
        {"12.5", &kDot, 12.5},
        {" -3 ", &kDot, -3.0},
        {"+0.25", &kDot, 0.25},
        {"1e3", &kDot, 1000.0},
        {".5", &kDot, 0.5},
        {"5.", &kDot, 5.0},
        {"12,5", &kComma, 12.5},
        {"12,5", &kDot, std::nullopt},
        {"12.5", &kComma, std::nullopt},
        {"", &kDot, std::nullopt},
        {"-", &kDot, std::nullopt},
        {"1.2.3", &kDot, std::nullopt},
        {"1e", &kDot, std::nullopt},
        {"12a", &kDot, std::nullopt},
        {"1 000", &kDot, std::nullopt},
        {"nan", &kDot, std::nullopt},
        {"0x10", &kDot, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNumber(c.text, *c.locale), c.value) << c.text;
    EXPECT_EQ(parseInteger(" 42 "), 42);
    EXPECT_EQ(parseInteger("-7"), -7);
    EXPECT_EQ(parseInteger("4.2"), std::nullopt);
    // Twenty digits exceed the 64-bit range, which gives nullopt.
    EXPECT_EQ(parseInteger("99999999999999999999"), std::nullopt);
}

TEST(LocaleFormat, LenientDates)
{
    const LocaleFormat dmy{};
    const LocaleFormat mdy{'.', DateOrder::MonthDayYear, '/', ':'};
    const LocaleFormat ymd{'.', DateOrder::YearMonthDay, '-', ':'};
    // 2026 fills in a missing year. Two-digit years 00 to 46 become 20xx and 47 onward become
    // 19xx. Day and month take one or two digits, and the year takes two or four.
    const double jan2 = dayNumberFromDate(2024, 1, 2);
    struct Case
    {
        const char *text;
        const LocaleFormat *locale;
        std::optional<double> value;
    } cases[] = {
        {"2/1/2024", &dmy, jan2},
        {"02/01/2024", &dmy, jan2},
        {"2/1/24", &dmy, jan2},
        {"1/2/2024", &mdy, jan2},
        {"2024-1-2", &ymd, jan2},
        {"2/1", &dmy, dayNumberFromDate(2026, 1, 2)}, // the reference year
        {"1/1/46", &dmy, dayNumberFromDate(2046, 1, 1)},
        {"1/1/47", &dmy, dayNumberFromDate(1947, 1, 1)},
        {"2/1/2024 13:30", &dmy, jan2 + 13.5 / 24},
        {"2/1/2024  9:15:36", &dmy, jan2 + (9 * 3600 + 15 * 60 + 36) / 86400.0},
        {"29/2/2023", &dmy, std::nullopt},
        {"2/13/2024", &dmy, std::nullopt},
        {"2/1/202", &dmy, std::nullopt},
        {"002/1/2024", &dmy, std::nullopt},
        {"2-1-2024", &dmy, std::nullopt},
        {"2/1/2024x", &dmy, std::nullopt},
        {"2/1/2024 25:00", &dmy, std::nullopt},
        {"2/1/2024 12", &dmy, std::nullopt},
        {"", &dmy, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = parseLocaleDate(c.text, *c.locale, 2026);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        if (got) {
            // The time fractions are floating point, hence the tolerance.
            EXPECT_NEAR(*got, *c.value, 1e-9) << c.text;
        }
    }
}

TEST(LocaleFormat, DateText)
{
    // Fields are zero-padded. A whole day number prints without the time.
    const double moment = dayNumberFromDateTime({2024, 3, 5}, {7, 8, 9, 0});
    EXPECT_EQ(formatDateTime(moment, kDot), "05/03/2024 07:08:09");
    EXPECT_EQ(formatDateTime(std::floor(moment), kDot), "05/03/2024");
    EXPECT_EQ(formatDate(moment, LocaleFormat{'.', DateOrder::YearMonthDay, '-', ':'}),
              "2024-03-05");
}

} // namespace
} // namespace qb
