// Renaming a stock: the data of one stock (the "from" stock) moves onto another that exists (the "to"
// stock): its own price table's rows are merged into the to stock's table, and its rows of "Stock" and
// "Trans" take the to stock's key, list and abbreviation. The from stock keeps its row of the stock
// list and its own table.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;

// True when the data moved ("Transaction and Stock data updated."). The merge runs first, in one
// transaction of the to stock's table (the from stock's days replace the to stock's days of the same
// dates; running it again changes nothing), and a to stock that gained or changed a day is marked for
// recalculation; then "Stock" and "Trans" move in one transaction, where the from stock's rows of
// "Stock" replace the to stock's rows of the same dates. Both stocks' locks are held throughout.
// A failure shows "Change Name Error" and leaves "Stock" and "Trans" as they were.
bool ChangeStockName(TQuillbarrowDataModule &dm,
                     const std::string &sAbbrevPfoFrom,
                     const std::string &sAbbrevPfoTo);

} // namespace qb
