// Reading price history files.
#include "analysis/price_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "analysis/stock_price_table.h"
#include "analysis/trading_day.h"
#include "platform/binary_io.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/line_reader.h"

namespace qb {

namespace {

// Splits on every comma with no quoting, so "A,,B" gives three fields with an empty middle one and
// a trailing comma gives an empty last field; the views point into the line and must not outlive
// it.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

} // namespace

// Each line is checked as it is read, so the first bad line throws and later lines are never read;
// the date order and the uniqueness of days are checked only after every line has been taken.
std::vector<PriceFileRow> readPriceFile(const std::filesystem::path &file)
{
    const UniqueFile in = openFile(file, "rb");
    if (!in)
        throw FileError("Unable to open " + file.string());
    std::vector<PriceFileRow> rows;
    LineReader lines(in.get(), kMaxPriceLineLength);
    std::string line;
    for (LineReader::Status status; (status = lines.next(line)) != LineReader::Status::End;) {
        // The message takes the reader's line number when it is built, so it names the line that
        // just failed.
        auto bad = [&](const std::string &what) {
            return FormatError(file.string() + ":" + std::to_string(lines.lineNumber()) + ": "
                               + what);
        };
        if (status == LineReader::Status::ReadError)
            throw FileError("Unable to read " + file.string() + ": " + lines.readError());
        if (status == LineReader::Status::TooLong)
            throw bad("the line is too long");
        // A blank line is passed over and makes no row.
        if (line.empty())
            continue;
        const std::vector<std::string_view> f = splitFields(line);
        // Exactly seven fields: "X,20200102,1,0.9,1.2,1.1,500" splits into seven, while a line
        // with an extra trailing comma splits into eight and is refused.
        if (f.size() != 7 || f[0].empty())
            throw bad("expected ABBREV,yyyymmdd,open,low,high,close,volume");
        PriceFileRow row;
        row.abbreviation = std::string(f[0]);
        const std::optional<DayNumber> date = parseYyyymmdd(f[1]);
        if (!date)
            throw bad("not a date: " + shortened(f[1]));
        row.date = *date;
        // The pointers follow the file's field order (open, low, high, close), so prices[i] is
        // parsed from f[2 + i] in the loop below and in the negative-price message.
        double *prices[] = {&row.open, &row.low, &row.high, &row.close};
        for (int i = 0; i < 4; ++i) {
            const std::optional<Currency> price = parseCurrency(f[2 + i]);
            if (!price)
                throw bad("not a price: " + shortened(f[2 + i]));
            *prices[i] = price->toDouble();
        }
        const std::string_view volume = f[6];
        // from_chars into the 32-bit field rejects a value out of range and a leading '+' or
        // space; the end-pointer check also rejects trailing text such as "500x".
        const auto parsed = std::from_chars(volume.data(),
                                            volume.data() + volume.size(),
                                            row.volume);
        if (parsed.ec != std::errc() || parsed.ptr != volume.data() + volume.size())
            throw bad("not a 32-bit volume: " + shortened(volume));
        switch (tradingDayFault(
            {row.date, row.open, row.low, row.high, row.close, static_cast<double>(row.volume)})) {
        case DayFault::None:
            break;
        case DayFault::Date:
            throw bad("the date " + std::string(f[1]) + " is not between 1900 and 2100");
        case DayFault::Price: {
            // parseCurrency takes only finite amounts in range: what is left is a negative price.
            const int negative = static_cast<int>(
                std::find_if(std::begin(prices),
                             std::end(prices),
                             [](const double *p) { return *p < 0; })
                - std::begin(prices));
            throw bad("a negative price: " + shortened(f[2 + negative]));
        }
        case DayFault::LowAboveHigh:
            throw bad("the low " + shortened(f[3]) + " is above the high " + shortened(f[4]));
        case DayFault::Volume:
            throw bad("a negative volume: " + std::string(volume));
        }
        rows.push_back(std::move(row));
    }
    // The stable sort keeps file order among equal dates; the dates alone are compared, so the
    // same day given for two abbreviations in one file counts as given twice too.
    std::stable_sort(rows.begin(), rows.end(), [](const PriceFileRow &a, const PriceFileRow &b) {
        return a.date < b.date;
    });
    const auto twice = std::adjacent_find(rows.begin(),
                                          rows.end(),
                                          [](const PriceFileRow &a, const PriceFileRow &b) {
                                              return a.date == b.date;
                                          });
    if (twice != rows.end())
        throw FormatError(file.string() + ": the day " + yyyymmdd(twice->date) + " is given twice");
    return rows;
}

// readPriceFile's checks come first, so a file with a bad line fails on that line before it can
// fail for having no rows.
std::vector<PriceFileRow> readStockPriceFile(const std::filesystem::path &file)
{
    std::vector<PriceFileRow> rows = readPriceFile(file);
    if (rows.empty())
        throw FormatError(file.string() + ": no rows");
    // Each row is compared with the first, so the message names the first abbreviation and the
    // first other one met.
    for (const PriceFileRow &row : rows)
        if (row.abbreviation != rows.front().abbreviation)
            throw FormatError(file.string() + ": more than one stock ("
                              + shortened(rows.front().abbreviation) + " and "
                              + shortened(row.abbreviation) + ")");
    return rows;
}

PriceRow toPriceRow(const PriceFileRow &row)
{
    PriceRow p;
    p.date = row.date;
    // Every row from a file is taken as dated; rowid and nullDate keep their defaults.
    p.dated = true;
    p.open = static_cast<float>(row.open);
    p.prices = {static_cast<float>(row.low),
                static_cast<float>(row.high),
                static_cast<float>(row.close),
                row.volume};
    return p;
}

DayRecord receivedDay(const PriceFileRow &row)
{
    // The braces follow DayRecord's member order, which puts close before low and high, unlike the
    // file's order.
    return {static_cast<float>(row.date),
            static_cast<float>(row.open),
            static_cast<float>(row.close),
            static_cast<float>(row.low),
            static_cast<float>(row.high),
            row.volume};
}

void writePriceRows(Database &db, std::span<const PriceFileRow> rows)
{
    Transaction transaction(db);
    // The cached statement is bound again for each row, so no values carry over from one row to
    // the next; only these six columns are named, which leaves the rest null.
    Statement &insert = db.cached(
        "INSERT INTO " + quoteName(kFileTableName)
        + "(STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (const PriceFileRow &row : rows) {
        insert.bindDouble(1, row.date)
            .bindDouble(2, row.open)
            .bindDouble(3, row.low)
            .bindDouble(4, row.high);
        insert.bindDouble(5, row.close).bindInteger(6, row.volume);
        insert.run();
    }
    // Nothing is committed until every row has been run.
    transaction.commit();
}

} // namespace qb
