// Rows on their way into a stock's own price table. A routine that changes the main database and a
// stock's own table together (a split scales the stock's rows of "Stock" and of its table; a renaming
// moves "Stock" and "Trans" and merges into the to stock's table) cannot commit the two files as one.
// It records the table's new rows in the main database in the same transaction as its changes there,
// commits the stock's table after, then completes the stock (its state files go, CALCD is cleared)
// and drops the record. A process that dies between the two commits has the rows written and the stock
// completed by the next start, so that neither half stands without the other.
#pragma once

#include <string>
#include <vector>

#include "platform/sql_value.h"

namespace qb {

class Database;
class Statement;
class TQuillbarrowDataModule;

inline constexpr const char *kPendingPriceRowsTable = "PendingPriceRows";

// A row of a stock's price table: every column of stockPriceTableDef() in order.
using PriceTableRow = std::vector<Value>;

struct PendingPriceRows
{
    std::string abbrevPfo;
    std::string listCode;
    std::vector<PriceTableRow> rows;
};

// Every column of a price table row, quoted and joined (for reading and writing whole rows).
std::string priceTableColumns();
// The statement's current row, whose columns are priceTableColumns().
PriceTableRow priceTableRow(const Statement &s);

// Within the caller's transaction on the main database: records the rows for the stock (nothing for
// none).
void recordPendingPriceRows(Database &main, const PendingPriceRows &pending);

// Within the caller's transaction on the stock's own table: each row replaces the row of its date.
void writePriceTableRows(Database &own, const std::vector<PriceTableRow> &rows);

// After the stock's table committed its new rows: its ".qb" goes, and its ".tdf" unless it still holds
// received days (the full recalculation that follows applies them); then, in one transaction, CALCD is
// cleared and the stock's record dropped. Throws on failure (the record stays).
void completePendingPriceRows(TQuillbarrowDataModule &dm,
                              const std::string &abbrevPfo,
                              const std::string &listCode);

// Writes the stock's recorded rows into its table (under its lock) and completes it; nothing when it
// has none. Throws on failure (the record stays). A routine about to change a stock's table calls it
// first, so that rows a failed start could not write are not left behind the routine's.
void finishPendingPriceRowsOf(TQuillbarrowDataModule &dm, const std::string &abbrevPfo);

// At start-up: every stock with recorded rows gets them written into its table and is completed.
// Each stock that cannot be is reported and keeps its record for the next start. Returns the stocks
// completed.
std::vector<std::string> finishPendingPriceRows(TQuillbarrowDataModule &dm);

} // namespace qb
