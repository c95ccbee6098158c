// The maintenance tests' data module with priced stocks.
#include "maintenance_fixture_support.h"

#include <fstream>

#include "platform/database.h"
#include "platform/number_format.h"
#include "platform/table_def.h"

namespace qb::test {

PriceFileRow priceDay(DayNumber date, double open, double low, double high, double close, int volume)
{
    // The leading text field is left empty; the rest follow the parameters in order.
    return {"", date, open, low, high, close, volume};
}

std::vector<std::string> progressTexts(const RecordingProgressSink &log, const Clock &clock)
{
    // A dated line with empty text is exactly the prefix put in front of each progress line at the
    // clock's current time; the clock must not have moved since the lines were logged, or no line
    // would start with it.
    const std::string dated = datedLine(clock, LocaleFormat{}, "");
    std::vector<std::string> texts;
    for (const std::string &line : log.lines) {
        // Example: the lines "<prefix>AIRNZSE stays in NZSE: it was updated on 20240305 af" and
        // "ter it was chosen" become one entry. A piece that arrives before any dated line is
        // dropped, because there is no entry to join it to.
        if (line.starts_with(dated))
            texts.push_back(line.substr(dated.size()));
        else if (!texts.empty())
            texts.back() += line; // the rest of a line cut at 60 characters
    }
    return texts;
}

std::string MaintenanceFixture::addListedStock(const std::string &listCode,
                                               const std::string &abbrev,
                                               const std::vector<PriceFileRow> &days)
{
    // For example, "OLD" in "NZSE" gives "OLDNZSE", the key form every table row uses.
    const std::string key = abbrev + listCode;
    addStock(listCode, abbrev);
    // Without days no file is made, and ownRows then gives "" for the stock.
    if (!days.empty()) {
        // Each list keeps its stocks' tables in a folder of its own, and that folder must exist
        // before CreateStockTable makes the file there.
        std::filesystem::create_directories(data / listCode);
        // CreateStockTable leaves the new table open in Stock1; the rows are written through its
        // database, then Stock1 is closed again.
        EXPECT_TRUE(dm->CreateStockTable(stockFile(listCode, key, ".db").string()));
        writePriceRows(dm->Stock1.database(), days);
        dm->Stock1.Close();
    }
    return key;
}

void MaintenanceFixture::addCommonRow(const std::string &listCode,
                                      const std::string &abbrev,
                                      const PriceFileRow &day)
{
    // ABBREVPFO is built as abbrev + listCode, the key addListedStock returns, so the common row
    // belongs to the same stock; the volume is widened to 64 bits for the bind.
    Statement(
        db(),
        "INSERT INTO Stock(PFOCODE, ABBREV, ABBREVPFO, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, Value(listCode))
        .bind(2, Value(abbrev))
        .bind(3, Value(abbrev + listCode))
        .bind(4, Value(day.date))
        .bind(5, Value(day.open))
        .bind(6, Value(day.low))
        .bind(7, Value(day.high))
        .bind(8, Value(day.close))
        .bind(9, Value(std::int64_t{day.volume}))
        .run();
}

std::filesystem::path MaintenanceFixture::stockFile(const std::string &listCode,
                                                    const std::string &key,
                                                    const std::string &extension) const
{
    // For example, data/NZSE/OLDNZSE.db for the stock's own table.
    return data / listCode / (key + extension);
}

std::string MaintenanceFixture::ownRows(const std::string &listCode, const std::string &key) const
{
    const std::filesystem::path file = stockFile(listCode, key, ".db");
    // A missing table gives "" rather than an error, so a test can check that a move took the
    // table away.
    if (!std::filesystem::exists(file))
        return "";
    // Opened read-only, so reading the rows back can neither create the file nor change it.
    Database own(file, Database::Mode::ReadOnly);
    return queryRows(own,
                     "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM "
                         + quoteName(kFileTableName) + " ORDER BY STKDATE");
}

std::string MaintenanceFixture::commonRows()
{
    return rows("SELECT ABBREVPFO, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM Stock "
                "ORDER BY ABBREVPFO, STKDATE");
}

void MaintenanceFixture::markCalculated(const std::string &listCode, const std::string &key)
{
    Statement(db(), "UPDATE mainPFO SET CALCD = 1 WHERE ABBREVPFO = ?1").bind(1, Value(key)).run();
    // Creates (or empties) the ".qb" beside the table; hasStateFiles looks for that file.
    std::ofstream(stockFile(listCode, key, ".qb")) << "";
}

bool MaintenanceFixture::hasStateFiles(const std::string &listCode, const std::string &key) const
{
    // Either a ".qb" or a ".tdf" file counts.
    return std::filesystem::exists(stockFile(listCode, key, ".qb"))
           || std::filesystem::exists(stockFile(listCode, key, ".tdf"));
}

} // namespace qb::test
