// The price CSV import: the title row's columns, one data row's day, and the upsert of the days into
// the price table (its rows read once, new and changed days written in one transaction).
#include "maintenance/price_csv_import.h"

#include <cmath>
#include <unordered_map>

#include "analysis/stock_price_table.h"
#include "analysis/trading_day.h"
#include "maintenance/csv_rows.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// Prices are written with '.' whatever the user's decimal separator: a field of a comma-separated
// file cannot hold a ','.
const LocaleFormat kPriceNumbers{};

// Only ASCII a to z are raised. Every other byte is kept, which is enough for matching the column
// words in findPriceColumns.
std::string upperCase(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// After leading spaces and tabs, four digits followed by '-' mark a year-first text such as
// YYYY-MM-DD. A text shorter than five characters, or one with a non-digit among its first four,
// is left to the user's date order.
bool isIsoDate(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (text.size() < 5 || text[4] != '-')
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::optional<DayNumber> readDate(std::string_view text, const LocaleFormat &locale, int year)
{
    if (!isIsoDate(text))
        return parseLocaleDate(text, locale, year);
    // The copy keeps the user's other settings and forces only year-month-day order with '-', so a
    // year-first text reads the same whatever the user's order.
    LocaleFormat iso = locale;
    iso.dateOrder = DateOrder::YearMonthDay;
    iso.dateSeparator = '-';
    return parseLocaleDate(text, iso, year);
}

std::string_view fieldAt(std::span<const std::string_view> fields,
                         const std::optional<std::size_t> &column)
{
    // A column the title did not name, or a row with fewer fields than the column's position,
    // gives an empty field, which readPrice and readVolume turn into 0.
    return column && *column < fields.size() ? fields[*column] : std::string_view();
}

// A price as a 32-bit float: 0 when the field is missing, no number, or not finite as a float.
float readPrice(std::string_view text)
{
    const std::optional<double> number = parseNumber(text, kPriceNumbers);
    // The double is narrowed before the check, so 1e39 fits a double but is infinite as a float
    // and becomes 0.
    const float price = number ? static_cast<float>(*number) : 0.0f;
    return std::isfinite(price) ? price : 0.0f;
}

// A volume as the whole number the field holds, also one beyond the table's 32 bits (which the
// trading-day rules then refuse, as they refuse a negative one); 0 when the field is missing, empty
// or no whole number (1200.0 is none).
double readVolume(std::string_view text)
{
    if (const std::optional<long long> number = parseInteger(text))
        return static_cast<double>(*number);
    // More digits than 64 bits hold.
    const std::optional<double> number = parseNumber(text, kPriceNumbers);
    // This path is reached only when parseInteger refused the text. The number counts only without
    // '.', 'e' or 'E', so "1200.0" gives 0, while a run of digits too long for 64 bits keeps its
    // double value.
    return number && text.find_first_of(".eE") == std::string_view::npos ? *number : 0;
}

// The box of a row after which the stream is read no further.
std::string rowEndsReading(CsvRowReader::Row row, std::size_t rowNumber)
{
    // Built by appending: GCC 12 warns of a copy out of bounds (-Warray-bounds) that cannot happen
    // when a temporary string takes a literal by + here.
    std::string text = "Row " + std::to_string(rowNumber);
    if (row == CsvRowReader::Row::TooLong) {
        text += " is longer than ";
        text += std::to_string(kMaxCsvRowBytes);
        text += " bytes";
    } else {
        text += " holds a NUL byte, which no text file holds";
    }
    text += "; the file is read no further";
    return exceptionText("FormatError", text);
}

bool endsReading(CsvRowReader::Row row)
{
    // Only these two outcomes stop the import. A row with a bad field is skipped, and reading goes
    // on.
    return row == CsvRowReader::Row::TooLong || row == CsvRowReader::Row::NotText;
}

// The table's dated rows, and the days taken into them.
class PriceTableDays
{
public:
    // The table is read once. days_ and dates_ run in parallel, and index_ maps each date to its
    // position, with rows that have a null date left out. When two rows share a date, emplace
    // keeps the first in the index, so only that row is compared and rewritten.
    explicit PriceTableDays(Database &db)
        : db_(db)
    {
        Statement read(db,
                       "SELECT rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM "
                           + quoteName(kFileTableName) + " WHERE STKDATE IS NOT NULL");
        while (read.step()) {
            Day day;
            day.rowid = read.columnInteger(0);
            for (int i = 0; i < 4; ++i)
                day.prices[i] = read.columnIsNull(2 + i) ? std::nan("") : read.columnDouble(2 + i);
            day.volumeNull = read.columnIsNull(6);
            day.volume = read.columnInteger(6);
            index_.emplace(read.columnDouble(1), days_.size());
            days_.push_back(day);
            dates_.push_back(read.columnDouble(1));
        }
    }

    void take(const CsvPriceDay &taken, PriceCsvImport &counts)
    {
        const std::array<double, 4> prices{taken.open, taken.low, taken.high, taken.close};
        // try_emplace adds the date only when it is new, pointing it at the position the new day
        // is about to take.
        const auto [at, isNew] = index_.try_emplace(taken.date, days_.size());
        if (isNew) {
            // A new day has row id 0 and is marked changed, so write inserts it. If the file holds
            // the same date twice, the second take finds this unsaved day and overwrites it, so it
            // is inserted once with the later row's values.
            days_.push_back({0, prices, taken.volume, false, true});
            dates_.push_back(taken.date);
            ++counts.appended;
            return;
        }
        Day &day = days_[at->second];
        // A day is unchanged only when all four prices and a non-null volume match exactly, and a
        // null stored volume always counts as a change.
        if (day.prices == prices && !day.volumeNull && day.volume == taken.volume) {
            ++counts.unchanged;
            return;
        }
        day.prices = prices;
        day.volume = taken.volume;
        day.volumeNull = false;
        // The row id is kept, so write rewrites this row in place.
        day.changed = true;
        ++counts.updated;
    }

    // New days appended in the order first taken, changed ones rewritten by row id.
    void write()
    {
        const std::string table = quoteName(kFileTableName);
        // All inserts and updates share one transaction, committed after the last of them, even
        // when no day changed.
        Transaction transaction(db_);
        Statement &insert = db_.cached("INSERT INTO " + table
                                       + "(STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
                                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        Statement &update = db_.cached("UPDATE " + table
                                       + " SET STKDATE = ?1, OPEN = ?2, LOW = ?3, HIGH = ?4, "
                                         "CLOSE = ?5, VOLUME = ?6 WHERE rowid = ?7");
        for (std::size_t i = 0; i < days_.size(); ++i) {
            const Day &day = days_[i];
            if (!day.changed)
                continue;
            // Row id 0 selects the insert. Any other row id selects the update, which also binds
            // that row id as parameter 7.
            Statement &write = day.rowid == 0 ? insert : update;
            write.bindDouble(1, dates_[i]);
            for (int p = 0; p < 4; ++p)
                write.bindDouble(2 + p, day.prices[static_cast<std::size_t>(p)]);
            write.bindInteger(6, day.volume);
            if (day.rowid != 0)
                write.bindInteger(7, day.rowid);
            write.run();
        }
        transaction.commit();
    }

private:
    struct Day
    {
        std::int64_t rowid = 0; // 0: not in the table yet
        std::array<double, 4> prices{};
        std::int64_t volume = 0;
        bool volumeNull = false;
        bool changed = false;
    };

    Database &db_;
    std::vector<Day> days_;
    std::vector<double> dates_;
    std::unordered_map<double, std::size_t> index_;
};

} // namespace

PriceCsvColumns findPriceColumns(std::span<const std::string_view> title)
{
    PriceCsvColumns columns;
    // named and kWords run in parallel, so word w fills the column named[w].
    std::optional<std::size_t> *const named[] = {&columns.open,
                                                 &columns.low,
                                                 &columns.high,
                                                 &columns.close,
                                                 &columns.volume,
                                                 &columns.date};
    static constexpr std::string_view kWords[] = {"OPEN", "LOW", "HIGH", "CLOSE", "VOLUME", "DATE"};
    for (std::size_t position = 0; position < title.size(); ++position) {
        const std::string field = upperCase(title[position]);
        for (std::size_t w = 0; w < std::size(kWords); ++w) {
            // A field takes the first word it contains in kWords order, so "Adj Close" is the
            // close column, and "CLOSE LOW" counts as low. When two fields hold the same word, the
            // later position wins.
            if (field.find(kWords[w]) != std::string::npos) {
                *named[w] = position;
                break;
            }
        }
    }
    return columns;
}

CsvRowOutcome readPriceRow(std::span<const std::string_view> fields,
                           const PriceCsvColumns &columns,
                           const LocaleFormat &locale,
                           int referenceYear,
                           std::size_t rowNumber)
{
    CsvRowOutcome outcome;
    // The message gives the 1-based field number: a date column at position 2 reports "field 3",
    // and no date column reports "field 1".
    if (!columns.date || *columns.date >= fields.size()) {
        outcome.error = exceptionText("FormatError",
                                      "Row " + std::to_string(rowNumber) + " has no field "
                                          + std::to_string(columns.date.value_or(0) + 1)
                                          + " for its date");
        return outcome;
    }
    const std::string_view dateText = fields[*columns.date];
    // An empty date field yields neither a day nor an error, which importPriceCsv counts as
    // skipped without a box.
    if (dateText.empty())
        return outcome;
    const std::optional<DayNumber> date = readDate(dateText, locale, referenceYear);
    if (!date) {
        std::string message = "'";
        message.append(dateText).append("' is not a valid date");
        outcome.error = exceptionText("ConvertError", message);
        return outcome;
    }
    try {
        // The rules below apply to the prices as the table stores them: a close that rounds to 0 is a
        // close of 0.
        double open = storedPrice(readPrice(fieldAt(fields, columns.open)));
        double low = storedPrice(readPrice(fieldAt(fields, columns.low)));
        double high = storedPrice(readPrice(fieldAt(fields, columns.high)));
        const double close = storedPrice(readPrice(fieldAt(fields, columns.close)));
        // A close that is not above 0, NaN included, also yields an empty outcome, and the row is
        // skipped without a box.
        if (!(close > 0))
            return outcome;
        // Missing prices are filled in a chain: open from the close, low from the filled open, and
        // high from the close. For example, open 0, low 0, high 0 and close 5 become 5, 5, 5 and
        // 5.
        if (open == 0)
            open = close;
        if (low == 0)
            low = open;
        if (high == 0)
            high = close;
        // A time of day is dropped: the row belongs to its day.
        const TradingDay day{std::trunc(*date),
                             open,
                             low,
                             high,
                             close,
                             readVolume(fieldAt(fields, columns.volume))};
        const DayFault fault = tradingDayFault(day);
        // Only a day that passes tradingDayFault becomes a CsvPriceDay, and only on this path is
        // the volume narrowed to 32 bits.
        if (fault == DayFault::None)
            outcome.day = CsvPriceDay{day.date,
                                      day.open,
                                      day.low,
                                      day.high,
                                      day.close,
                                      static_cast<std::int32_t>(day.volume)};
        else
            outcome.error = exceptionText("FormatError",
                                          "Row " + std::to_string(rowNumber) + ": "
                                              + dayFaultText(fault));
    } catch (const std::exception &e) {
        // Any exception while reading the prices becomes this row's error, so one bad row does not
        // end the import.
        outcome.error = exceptionText(e);
    }
    return outcome;
}

PriceCsvImport importPriceCsv(Database &stockDb,
                              std::FILE *file,
                              const LocaleFormat &locale,
                              int referenceYear)
{
    PriceCsvImport result;
    // Every error counts its row as skipped. The first kShownRowErrors texts are kept, and the
    // rest are only counted in furtherRowErrors.
    auto rowError = [&](std::string text) {
        ++result.skipped;
        if (result.rowErrors.size() < kShownRowErrors)
            result.rowErrors.push_back(std::move(text));
        else
            ++result.furtherRowErrors;
    };
    CsvRowReader rows(file);
    std::vector<std::string_view> fields;
    PriceCsvColumns columns;
    // The first row is the title. If it ends reading, or if there is no row at all, row is not
    // Read, so the loop below never runs.
    CsvRowReader::Row row = rows.next(fields);
    if (endsReading(row))
        rowError(rowEndsReading(row, rows.rowNumber()));
    else if (row == CsvRowReader::Row::Read)
        columns = findPriceColumns(fields);
    else
        result.nothingToImport = NothingToImport::EmptyFile;
    // The price table is read before any data row and written after the last one.
    PriceTableDays table(stockDb);
    std::size_t dataRows = 0;
    // The assignment inside the condition fetches the next row only while the previous one was
    // Read.
    while (row == CsvRowReader::Row::Read && (row = rows.next(fields)) != CsvRowReader::Row::End) {
        ++dataRows;
        // Without a date column, the first data row stops the import. It is already counted in
        // dataRows, so TitleRowOnly is not reported.
        if (!columns.date) {
            result.noDateColumn = true;
            break;
        }
        if (endsReading(row)) {
            rowError(rowEndsReading(row, rows.rowNumber()));
            break;
        }
        CsvRowOutcome outcome = readPriceRow(fields,
                                             columns,
                                             locale,
                                             referenceYear,
                                             rows.rowNumber());
        if (!outcome.error.empty()) {
            rowError(std::move(outcome.error));
            continue;
        }
        // A row with neither a day nor an error, such as one with an empty date or a close of 0,
        // is skipped without a box.
        if (!outcome.day) {
            ++result.skipped;
            continue;
        }
        const CsvPriceDay &day = *outcome.day;
        table.take(day, result);
        // Using >= lets the later of two rows with the same latest date give lastClose, just as
        // take keeps that later row's values.
        if (!result.lastDate || day.date >= *result.lastDate) {
            result.lastDate = day.date;
            result.lastClose = day.close;
        }
    }
    // TitleRowOnly needs the end right after the first row. NoCloseColumn needs data rows read
    // with a date column but no close column, in which case every row's close field is empty.
    if (row == CsvRowReader::Row::End && dataRows == 0 && rows.rowNumber() == 1)
        result.nothingToImport = NothingToImport::TitleRowOnly;
    else if (dataRows > 0 && columns.date && !columns.close)
        result.nothingToImport = NothingToImport::NoCloseColumn;
    // The read error is raised before write, so nothing from a file that failed to read reaches
    // the table.
    if (rows.readError())
        throw FileError("Unable to read the file");
    table.write();
    return result;
}

} // namespace qb
