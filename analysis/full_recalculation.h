// The full recalculation of a stock's indicator columns: every day row of its price table, in date
// order, fed through the technique set from reset calculators (the first row starts them; weeks run
// Sunday to Saturday), each row's twenty columns written back; and the summary the stock's row of the
// main stock list keeps.
#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include "analysis/price_rows.h"
#include "analysis/technique_set.h"

namespace qb {

class Database;
class Table;

// Feeds rows (in date order) from reset calculators and calls onRow(row, results) after each.
template<typename OnRow>
void feedDays(TechniqueSet &techniques, std::span<const PriceRow> rows, OnRow &&onRow)
{
    techniques.ResetTechniques();
    WeeklyBar week;
    IndicatorRow results{};
    bool first = true;
    for (const PriceRow &row : rows) {
        week.add(row.date, row.prices);
        techniques.CalcTechniques(first, row.prices, week, results);
        onRow(row, results);
        first = false;
    }
}

struct RecalculatedTable
{
    std::size_t rows = 0;
    float firstDate = 0; // the first day fed (0 for an empty table)
    float lastDate = 0;  // the whole day number of the last day fed (0 for an empty table)
    std::size_t deletedRows = 0;
};

// Recalculates the table in db (the caller holds its write transaction): deletes the rows without a
// date at its start, feeds every other row and writes its twenty indicator columns. With
// compareStored, the stored columns are read too and rows that hold the day's results already are not
// written again (worth it when most values are expected unchanged). With a trace file,
// writes one line per row there: yyyymmdd, the prices, the volume and the twenty values.
// `scratch` is kept by the caller across stocks.
RecalculatedTable recalculateIndicatorColumns(Database &db,
                                              TechniqueSet &techniques,
                                              PriceTableRows &scratch,
                                              bool compareStored,
                                              std::FILE *trace);

// Edits the current row of the main stock list: CALCD true, the signal codes and summary values.
void writeMainPfoSummary(Table &mainPfo, const TechniqueSummary &summary);

} // namespace qb
