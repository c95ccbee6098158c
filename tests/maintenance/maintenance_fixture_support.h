// A running data module with stocks whose prices lie in the common table "Stock" and in their own price
// tables, for the tests of the maintenance routines: rows put in by value and read back as text, and
// the progress lines read back whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "database/stock_fixture_support.h"
#include "platform/progress_sink.h"

namespace qb::test {

// A day of prices: date, open, low, high, close (currency values) and volume.
PriceFileRow priceDay(DayNumber date, double open, double low, double high, double close, int volume);

// The progress lines a data module logged into the sink, without the date and time in front and each
// whole again (the data module cuts them at 60 characters).
std::vector<std::string> progressTexts(const RecordingProgressSink &log, const Clock &clock);

class MaintenanceFixture : public StockFixture
{
public:
    // The stock's row in the main stock list and, when days are given, its own table holding them.
    // Returns the key (abbrev + listCode).
    std::string addListedStock(const std::string &listCode,
                               const std::string &abbrev,
                               const std::vector<PriceFileRow> &days = {});
    // A row of "Stock" for the stock.
    void addCommonRow(const std::string &listCode,
                      const std::string &abbrev,
                      const PriceFileRow &day);
    // A file of the stock: "<data>/<listCode>/<key><extension>".
    std::filesystem::path stockFile(const std::string &listCode,
                                    const std::string &key,
                                    const std::string &extension) const;
    // The stock's own rows as "date,open,low,high,close,volume;" in date order ("" when it has no table).
    std::string ownRows(const std::string &listCode, const std::string &key) const;
    // The rows of "Stock" as "key,date,open,low,high,close,volume;" in key and date order.
    std::string commonRows();
    // Marks the stock calculated: CALCD set and a ".qb" beside its table (no pending days).
    void markCalculated(const std::string &listCode, const std::string &key);
    bool hasStateFiles(const std::string &listCode, const std::string &key) const;

    RecordingProgressSink log;
};

} // namespace qb::test
