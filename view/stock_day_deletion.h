// Deleting one day of a stock's prices, as the stock view's Delete Stock Data command does: the row
// goes from the stock's own price table (and from the common price table when it is there too), under
// the stock's lock. The stock is marked for recalculation (CALCD cleared, its ".qb" states deleted)
// so that its next showing works its techniques out afresh; when the day was its last received day,
// RECDATE and PRICE take the new last row's date and close.
#pragma once

#include <string>

#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

enum class StockDayDeletion { Deleted, NoSuchDay };

// A database failure throws; the stock then stays marked for recalculation.
StockDayDeletion DeleteStockDay(TQuillbarrowDataModule &dm,
                                const std::string &abbrevPfo,
                                DayNumber day);

} // namespace qb
