// The rules a day's date, prices and volume follow on every way into a stock's price table: price
// files, received replies, CSV imports. A day that breaks them cannot have been traded; it is damage,
// refused where it comes in rather than stored.
#pragma once

namespace qb {

struct TradingDay
{
    double date = 0; // day number
    double open = 0, low = 0, high = 0, close = 0;
    double volume = 0;
};

enum class DayFault {
    None,
    Date,         // not a whole day number from 1900-01-01 to 2100-12-31
    Price,        // a price that is not finite, below 0, or outside the money range
    LowAboveHigh, // the low above the high
    Volume,       // a volume that is not a whole number from 0 to 2^31 - 1
};

// A whole day number from 1900-01-01 to 2100-12-31: a day that a market, or a holding, can have had.
bool storableDate(double date);

// The first rule the day breaks, in the order of the enumeration; None for a day that can be stored.
// Zero prices are taken (a day without trades may carry them).
DayFault tradingDayFault(const TradingDay &day);

// A short English phrase for a fault ("the date is not between 1900 and 2100", ...), for log lines
// and errors that name a file's line.
const char *dayFaultText(DayFault fault);

} // namespace qb
