// The data module as the site of the moves of stocks to their delisted lists: its own connection,
// settings, notifier and stock locks, with the stock on show let go of before its files move.
#pragma once

#include <functional>
#include <string>

#include "database/stock_move.h"

namespace qb {

class TQuillbarrowDataModule;

StockMoveSite stockMoveSiteOf(TQuillbarrowDataModule &dm,
                              std::function<void(const std::string &line)> log);

} // namespace qb
