// The rules of a storable trading day.
#include "analysis/trading_day.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/currency.h"
#include "platform/day_number.h"

namespace qb {

namespace {

// The bound is strict, so a price exactly at the limit is refused. NaN fails isfinite, and zero is
// accepted.
bool storablePrice(double price)
{
    // The largest amount a Currency holds: a price beyond it cannot be stored or reckoned with.
    constexpr double kMaxPrice = 9223372036854775807.0 / Currency::kScale;
    return std::isfinite(price) && price >= 0 && price < kMaxPrice;
}

} // namespace

// The bounds are computed once, on the first call. A fractional day such as 45000.5 fails the
// floor test.
bool storableDate(double date)
{
    static const double first = dayNumberFromDate(1900, 1, 1);
    static const double last = dayNumberFromDate(2100, 12, 31);
    return std::isfinite(date) && date == std::floor(date) && date >= first && date <= last;
}

// Checks run in enumeration order and the first broken rule is returned. A day with a bad date
// whose low is also above its high reports Date.
DayFault tradingDayFault(const TradingDay &day)
{
    if (!storableDate(day.date))
        return DayFault::Date;
    for (const double price : {day.open, day.low, day.high, day.close})
        if (!storablePrice(price))
            return DayFault::Price;
    if (day.low > day.high)
        return DayFault::LowAboveHigh;
    // A volume of 2147483647 passes; 2147483648, NaN or 3.5 give Volume.
    if (!(std::isfinite(day.volume) && day.volume == std::floor(day.volume) && day.volume >= 0
          && day.volume <= std::numeric_limits<std::int32_t>::max()))
        return DayFault::Volume;
    return DayFault::None;
}

const char *dayFaultText(DayFault fault)
{
    switch (fault) {
    case DayFault::None:
        return "a storable day";
    case DayFault::Date:
        return "the date is not between 1900 and 2100";
    case DayFault::Price:
        return "a price is negative, not a number or too large";
    case DayFault::LowAboveHigh:
        return "the low is above the high";
    case DayFault::Volume:
        return "the volume is negative or not a 32-bit whole number";
    }
    // Reached only for a value outside the enumeration, since the switch has no default.
    return "an unknown fault";
}

} // namespace qb
