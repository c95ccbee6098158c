// Renaming a stock: the data of one stock (the "from" stock) moves onto another that exists (the "to"
// stock): its own price table's rows are merged into the to stock's table, and its rows of "Stock" and
// "Trans" and its portfolio lines take the to stock's key, list and abbreviation, so that every
// transaction stays in its portfolio. The from stock keeps its row of the stock list and its own
// table.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;

// True when the data moved ("Transaction and Stock data updated."). The from stock's days replace the
// to stock's days of the same dates (running it again changes nothing); "Stock" and "Trans" move, the
// from stock's rows of "Stock" replacing the to stock's rows of the same dates, and the to stock's
// RECDATE, DAY1 and PRICE become its merged table's last day's (DAY1 as takeLastDayOfTable sets it).
// The from stock's portfolio lines move to the to stock, a portfolio that holds both keeping one line,
// and both stocks' holdings and the to stock's lines are worked out again from the trades they now
// have, so that they show at once what the reconciliation of the same trades makes of them. The
// moves of "Stock", "Trans" and the portfolio lines and both stocks' rows commit in one transaction
// with the record of the to stock's merged days, which its table commits after (a process that dies
// in between has them written at the next start); a to stock that gained or changed a day is then
// marked for recalculation, none is started. Both stocks' locks are held throughout. A failure before
// the commits shows "Change Name Error" and changes nothing.
bool ChangeStockName(TQuillbarrowDataModule &dm,
                     const std::string &sAbbrevPfoFrom,
                     const std::string &sAbbrevPfoTo);

} // namespace qb
