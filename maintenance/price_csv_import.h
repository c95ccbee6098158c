// Reading a price CSV file into one stock's price table. The title row names the columns: a field
// that contains OPEN, LOW, HIGH, CLOSE, VOLUME or DATE (tested in this order, without letter case)
// gives that column's position; of several fields naming one column the last counts. Each later row is
// a day: the date in the user's date order (or yyyy-mm-dd), prices with '.' decimals held as 32-bit
// floats and taken to the ten-thousandth the table stores, the volume as a 32-bit integer; a missing or
// unreadable price or volume counts as 0. A day without a close above 0 is skipped; otherwise an open
// of 0 takes the close, a low of 0 the open and a high of 0 the close. A time of day after the date is
// dropped. A day that no market can have had (the trading-day rules: a date outside 1900 to 2100, a
// low above the high, a negative price, a volume that is negative or beyond 32 bits) is a row in
// error. Each day is written over the table's row of its date, or appended; the later of two rows of
// one date wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale_format.h"

namespace qb {

class Database;

struct PriceCsvColumns
{
    std::optional<std::size_t> open, low, high, close, volume, date;
};
PriceCsvColumns findPriceColumns(std::span<const std::string_view> title);

// A day as the price table stores it: prices to the nearest ten-thousandth.
struct CsvPriceDay
{
    double date = 0;
    double open = 0, low = 0, high = 0, close = 0;
    std::int32_t volume = 0;
};

// What a data row gives: a day, nothing (a row skipped without a message), or an error (the
// exception text a box shows).
struct CsvRowOutcome
{
    std::optional<CsvPriceDay> day;
    std::string error;
};
CsvRowOutcome readPriceRow(std::span<const std::string_view> fields,
                           const PriceCsvColumns &columns,
                           const LocaleFormat &locale,
                           int referenceYear,
                           std::size_t rowNumber);

// Why a file gave nothing to import, where no other message says so.
enum class NothingToImport {
    No,
    EmptyFile,
    TitleRowOnly,
    NoCloseColumn, // data rows under a title row that names a date column but no close column
};

// The rows of a file, counted, and the rows in error (the texts of the first kShownRowErrors).
struct PriceCsvImport
{
    int appended = 0;          // rows whose date the table did not hold
    int updated = 0;           // rows that changed the row of their date
    int unchanged = 0;         // rows equal to the row of their date
    int skipped = 0;           // rows without a date, without a close above 0, or in error
    bool noDateColumn = false; // the title row names no date column and a data row followed
    NothingToImport nothingToImport = NothingToImport::No;
    std::vector<std::string> rowErrors;
    int furtherRowErrors = 0;
    std::optional<double> lastDate; // the latest date taken
    double lastClose = 0;           // the close of the last row of that date
};
inline constexpr std::size_t kShownRowErrors = 3;

// Reads the stream and writes its days into the price table of stockDb in one transaction, reading
// the table's rows once. Throws when the table cannot be read or written (nothing is written then).
PriceCsvImport importPriceCsv(Database &stockDb,
                              std::FILE *file,
                              const LocaleFormat &locale,
                              int referenceYear);

} // namespace qb
