// The download's CSV files of received prices: one line per received day, in the order received, with
// '.' as the decimal point whatever the user's settings.
#pragma once

#include <string>

#include "analysis/pending_list.h"

namespace qb {

// A price with 7 significant digits and no trailing zeros: plain for 0.00001 <= |v| with at most 7
// integer digits, else scientific without '+' and with at least 4 exponent digits ("5E-0006",
// "1.234568E0008").
std::string formatCsvPrice(double value);

// "ABBREV,yyyymmdd,open,low,high,close,volume" and CR LF.
std::string csvPriceLine(const std::string &abbrev, const DayRecord &day);

} // namespace qb
