// Price history files (the real histories of the tests and benchmarks, and the input of qbtool's
// drivers): no title row, one day per line, "ABBREV,yyyymmdd,open,low,high,close,volume", prices with
// '.' decimals. Prices become the currency values a price table stores (four decimals), so that a
// series fed from here equals one read back from a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/price_rows.h"

namespace qb {

struct PriceFileRow
{
    std::string abbreviation;
    double date = 0;
    double open = 0, low = 0, high = 0, close = 0; // currency values
    std::int32_t volume = 0;
};

// A line is at most this long.
inline constexpr std::size_t kMaxPriceLineLength = 64 * 1024;

// The rows in date order. Throws FormatError naming the file and line for a row that does not parse,
// a date outside 1900 to 2100, a negative price or volume, a low above the high (zero prices are
// taken), a line that is too long, and for a day given twice; FileError when the file cannot be read.
std::vector<PriceFileRow> readPriceFile(const std::filesystem::path &file);
// The same for a file of one stock: FormatError also when it has no rows or the rows of two stocks.
std::vector<PriceFileRow> readStockPriceFile(const std::filesystem::path &file);

// The rows as a recalculation reads them back from a table.
PriceRow toPriceRow(const PriceFileRow &row);
// The day as a received file carries it (prices and date as 32-bit floats).
DayRecord receivedDay(const PriceFileRow &row);

class Database;
// Appends the rows' date, prices and volume to the price table of the file open in db, in one
// transaction; the indicator columns stay null, as for days not yet calculated.
void writePriceRows(Database &db, std::span<const PriceFileRow> rows);

} // namespace qb
