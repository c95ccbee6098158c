// The recalculations' direct access to a stock's price table (the one table of its file): all day rows
// in one read, in the table's date order, and the twenty indicator columns written by row id through a
// statement prepared once, or all rows fed and written within one UPDATE; either write puts 0 into the
// zero columns (kZeroColumns) of the row where they are empty and keeps a value there. Callers hold the
// write transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/day_spans.h"
#include "analysis/technique_set.h"

namespace qb {

class Database;
class Statement;

struct PriceRow
{
    std::int64_t rowid = 0;
    double date = 0;       // STKDATE; 0 when it is NULL
    bool dated = false;    // STKDATE is neither NULL nor 0
    bool nullDate = false; // STKDATE is NULL
    DayPrices prices;
    float open = 0;
};

// A row's indicator columns as stored, in the order of kIndicatorColumns; NaN for NULL.
using StoredIndicators = std::array<double, kTechniqueCount>;

// What reading a table needs, kept from one stock to the next so that it is allocated once.
struct PriceTableRows
{
    std::vector<PriceRow> rows;
    std::vector<StoredIndicators> stored; // one per row, when read
};

// Every row in the order of the table's date index (NULL dates first, ties by row id), and
// withIndicators also its stored indicator columns (a row whose first zero column is empty came in with
// its prices alone: it reads as holding none, so that it is written). The table is read in row-id order, which is date
// order for rows appended day by day; other tables are sorted here.
void readPriceRows(Database &db, PriceTableRows &table, bool withIndicators);

// True when the stored indicator columns already hold these values.
bool holdsIndicators(const StoredIndicators &stored, const IndicatorRow &values);

void deleteRow(Database &db, std::int64_t rowid);

// The whole day number of the table's last row in date order (0 for an empty table).
float lastDayOf(Database &db);
// The whole day number of the table's last row in date order that the spans do not carry (0 when
// none).
float lastDayOutside(Database &db, const DaySpans &spans);

// Feeds every row to onRow within one UPDATE of the whole table, which writes the twenty indicator
// columns from the values onRow gives each row as it passes: no read before and no statement per row.
// The rows come as the UPDATE passes them (in row-id order); a row without a date, or one that does not
// follow the row before in the table's date order (ties by row id), stops it with false, and SQLite
// undoes the statement whole: the caller then writes every row in the sorted order readPriceRows gives.
bool updateIndicatorsInPassing(Database &db,
                               const std::function<void(const PriceRow &, IndicatorRow &)> &onRow);

class IndicatorWriter
{
public:
    explicit IndicatorWriter(Database &db);
    void write(std::int64_t rowid, const IndicatorRow &values);

private:
    Statement &update_;
};

} // namespace qb
