// The one rule of a storable trading day: the boundaries of each field, and the first fault named.
#include "analysis/trading_day.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/day_number.h"

namespace qb {
namespace {

// Each case is one TradingDay, given as date, open, low, high, close and volume, with the single
// fault tradingDayFault must name for it; a fault of None means the day may be stored.
TEST(TradingDayTest, EachFieldIsCheckedAtItsBoundaries)
{
    // A whole day number inside the allowed range, used as the date wherever the case is not about
    // the date.
    const double day = dayNumberFromDate(2020, 1, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *what;
        TradingDay day;
        DayFault expected;
    } cases[] = {
        {"a usual day", {day, 1.5, 1.25, 1.75, 1.5, 100}, DayFault::None},
        {"zero prices and volume", {day, 0, 0, 0, 0, 0}, DayFault::None},
        {"the first day", {dayNumberFromDate(1900, 1, 1), 1, 1, 1, 1, 1}, DayFault::None},
        {"the last day", {dayNumberFromDate(2100, 12, 31), 1, 1, 1, 1, 1}, DayFault::None},
        {"before 1900", {dayNumberFromDate(1899, 12, 31), 1, 1, 1, 1, 1}, DayFault::Date},
        {"after 2100", {dayNumberFromDate(2101, 1, 1), 1, 1, 1, 1, 1}, DayFault::Date},
        {"a time of day", {day + 0.5, 1, 1, 1, 1, 1}, DayFault::Date},
        {"a NaN date", {nan, 1, 1, 1, 1, 1}, DayFault::Date},
        {"a negative open", {day, -0.01, 1, 2, 1, 1}, DayFault::Price},
        {"a NaN close", {day, 1, 1, 2, nan, 1}, DayFault::Price},
        {"an infinite high", {day, 1, 1, INFINITY, 1, 1}, DayFault::Price},
        {"a high beyond money", {day, 1, 1, 1e15, 1, 1}, DayFault::Price},
        {"the low above the high", {day, 36, 1.44e11, 35.06, 36, 1}, DayFault::LowAboveHigh},
        {"a negative volume", {day, 1, 1, 2, 1, -1}, DayFault::Volume},
        {"a volume beyond 32 bits", {day, 1, 1, 2, 1, 2147483648.0}, DayFault::Volume},
        {"a fractional volume", {day, 1, 1, 2, 1, 0.5}, DayFault::Volume},
        {"the date named before the price", {0, -1, 1, 2, 1, -1}, DayFault::Date},
    };
    // On a failure, the case's text names which row broke.
    for (const auto &c : cases)
        EXPECT_EQ(tradingDayFault(c.day), c.expected) << c.what;
    // Checks that each fault carries its own words for messages, using the low-above-high case.
    EXPECT_STREQ(dayFaultText(DayFault::LowAboveHigh), "the low is above the high");
}

} // namespace
} // namespace qb
