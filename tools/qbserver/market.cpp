// Loading and making up the server's services.
#include "market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "analysis/price_file.h"
#include "platform/day_number.h"

namespace qbserver {

using qb::replies::DayRecord;

// Scans each stock's newest day, which is its last because days are kept oldest first; starting at
// 0 makes a service with no stocks, or only stocks without days, report 0.
float MarketService::lastDay() const
{
    float last = 0;
    for (const MarketStock &stock : stocks)
        if (!stock.days.empty())
            last = std::max(last, stock.days.back().date);
    return last;
}

// Appends the service code to both sides, which can differ from plain abbreviation order when one
// abbreviation is a prefix of another: with code "X", "ABC" + "X" = "ABCX" sorts before "AB" + "X"
// = "ABX" because 'C' < 'X'.
void sortForCatalogue(MarketService &service)
{
    std::sort(service.stocks.begin(), service.stocks.end(), [&](const auto &a, const auto &b) {
        return a.abbrev + service.code < b.abbrev + service.code;
    });
}

MarketService loadService(std::int8_t number,
                          const std::string &code,
                          const std::string &description,
                          const std::filesystem::path &directory)
{
    MarketService service{number, code, description, {}, {}};
    std::vector<std::filesystem::path> files;
    // Only the directory's direct entries ending in ".csv" are read, and sorting the paths gives a
    // fixed reading order before the catalogue sort.
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".csv")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path &file : files) {
        const std::vector<qb::PriceFileRow> rows = qb::readPriceFile(file);
        // A file without rows adds no stock.
        if (rows.empty())
            continue;
        // The stock takes its abbreviation from the first row only, group word 0, and its days in
        // the file's row order.
        MarketStock stock{rows.front().abbreviation,
                          "Shares of " + rows.front().abbreviation,
                          0,
                          {}};
        stock.days.reserve(rows.size());
        for (const qb::PriceFileRow &row : rows)
            stock.days.push_back(qb::receivedDay(row));
        service.stocks.push_back(std::move(stock));
    }
    // Sorting once all files are read leaves the stocks vector in the order that MarketService
    // promises.
    sortForCatalogue(service);
    return service;
}

namespace {

// A small generator whose numbers follow from the seed alone.
class Sequence
{
public:
    // The starting state is the seed times a constant plus 1, wrapping modulo 2^32; equal seeds
    // give equal sequences.
    explicit Sequence(std::uint32_t seed)
        : state_(seed * 2654435761u + 1)
    {}
    // Uniform in [0, 1).
    double next()
    {
        // A linear congruential step modulo 2^32; the top 24 bits divided by 2^24 give a value
        // from 0 up to just below 1.
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / 16777216.0;
    }

private:
    std::uint32_t state_;
};

float cents(double price)
{
    // Rounds half away from zero to two decimals, e.g. 3.125 gives 312.5, then 313, then 3.13; the
    // result is the nearest float to that.
    return static_cast<float>(std::round(price * 100) / 100);
}

} // namespace

MarketService syntheticService(std::int8_t number, const std::string &code, int stocks, int days)
{
    MarketService service{number, code, "Synthetic " + code, {}, {}};
    service.groupNames[0] = "Industrials";
    service.groupNames[1] = "Resources";
    service.groupNames[2] = "Finance";
    // Trading days (Monday to Friday) back from Friday 28 June 2024.
    std::vector<float> dates;
    // Walks back one day number at a time until `days` dates are kept, so days = 0 keeps none;
    // reversing makes them oldest first as MarketStock requires.
    for (double day = qb::dayNumberFromDate(2024, 6, 28); static_cast<int>(dates.size()) < days;
         --day)
        if (const int weekday = qb::dayOfWeek(day); weekday != 1 && weekday != 7)
            dates.push_back(static_cast<float>(day));
    std::reverse(dates.begin(), dates.end());

    for (int i = 0; i < stocks; ++i) {
        char abbrev[16];
        // The option parser allows at most 9999 stocks, so abbreviations run from "S0000" to
        // "S9999"; index 12 gives "S0012" and group word 4.
        std::snprintf(abbrev, sizeof abbrev, "S%04d", i);
        MarketStock stock{abbrev,
                          "Synthetic stock " + std::to_string(i),
                          static_cast<std::uint32_t>(i % 8),
                          {}};
        // Seeding by the index alone makes a stock's first days the same whatever the stock count
        // or service code.
        Sequence random(static_cast<std::uint32_t>(i));
        double close = 5 + 50 * random.next();
        for (const float date : dates) {
            // Each day opens within 2% of the previous unrounded close, closes within 3% of its
            // open but never below 0.05, and its low and high sit up to 2% beyond the lower and
            // higher of open and close; volume runs from 1000 to about 1,001,000.
            const double open = close * (0.98 + 0.04 * random.next());
            close = std::max(0.05, open * (0.97 + 0.06 * random.next()));
            const double low = std::min(open, close) * (1 - 0.02 * random.next());
            const double high = std::max(open, close) * (1 + 0.02 * random.next());
            stock.days.push_back({date,
                                  cents(open),
                                  cents(close),
                                  cents(low),
                                  cents(high),
                                  static_cast<std::int32_t>(1000 + 1000000 * random.next())});
        }
        service.stocks.push_back(std::move(stock));
    }
    sortForCatalogue(service);
    return service;
}

} // namespace qbserver
