// Splits and capitalisations: the four prices of one stock's days in a range scaled by a ratio of share
// numbers, so that the price history stays comparable across the change; the stock is then marked for
// a full recalculation.
#pragma once

#include <string>

#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

// Multiplies OPEN, LOW, HIGH and CLOSE of the stock's days from firstDay to lastDay (both included) by
// m / n, in its own table (brought up to date first, under the stock's lock) and in its rows of
// "Stock", so that a later copy between the two brings no old price back; VOLUME and the indicator
// columns stay. The rows of "Stock" change in one transaction with the record of the own table's new
// rows, which the own table commits after (a process that dies in between has them written at the
// next start); then CALCD is cleared and the state files are deleted. A failure before the commits
// changes nothing. n or m not above 0 or not finite is refused ("The numbers of shares must be greater
// than 0."). Every run ends with "Complete. <count> days changed."; returns the count (0 when nothing
// was changed).
int ApplySplitCapitalisation(TQuillbarrowDataModule &dm,
                             const std::string &abbrevPfo,
                             DayNumber firstDay,
                             DayNumber lastDay,
                             double n,
                             double m);

} // namespace qb
