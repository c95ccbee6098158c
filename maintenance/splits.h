// Splits and capitalisations: the four prices of one stock's days in a range scaled by a ratio of share
// numbers, so that the price history stays comparable across the change; the stock is then marked for
// a full recalculation.
#pragma once

#include <string>

#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

// Multiplies OPEN, LOW, HIGH and CLOSE of the stock's days from firstDay to lastDay (both included) by
// m / n, in one transaction of the stock's own table (brought up to date first, under the stock's
// lock); VOLUME and the indicator columns stay. After the commit CALCD is cleared and the state files
// are deleted. n or m not above 0 or not finite is refused ("The numbers of shares must be greater
// than 0."). Every run ends with "Complete. <count> days changed."; returns the count (0 when nothing
// was changed).
int ApplySplitCapitalisation(TQuillbarrowDataModule &dm,
                             const std::string &abbrevPfo,
                             DayNumber firstDay,
                             DayNumber lastDay,
                             double n,
                             double m);

} // namespace qb
