// The copies between "Stock" and the stocks' own price tables, and the stocks' last days.
#include "maintenance/table_copies.h"

#include <map>
#include <optional>

#include "database/data_module.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/progress_sink.h"
#include "platform/table_def.h"

namespace qb {
namespace {

// A day's prices and volume, compared as numbers as the copies compare them.
struct DayPrices
{
    // The defaulted == compares all five members exactly, so a day counts as unchanged only when
    // every price and the volume match the stored ones.
    double open = 0, low = 0, high = 0, close = 0;
    std::int64_t volume = 0;
    bool operator==(const DayPrices &) const = default;
};

// The prices of the statement's columns from `first` on: OPEN, LOW, HIGH, CLOSE, VOLUME.
DayPrices readPrices(const Statement &s, int first)
{
    // Reads five consecutive columns in the order OPEN, LOW, HIGH, CLOSE, VOLUME; callers pass 1
    // when STKDATE is column 0, and 2 when rowid and STKDATE come first.
    return {s.columnDouble(first),
            s.columnDouble(first + 1),
            s.columnDouble(first + 2),
            s.columnDouble(first + 3),
            s.columnInteger(first + 4)};
}

// Binds the five named price parameters and returns the same statement, so callers can chain the
// day, row or key binds; the statement's SQL must name all five.
Statement &bindPrices(Statement &s, const DayPrices &p)
{
    return s.bind(":open", Value(p.open))
        .bind(":low", Value(p.low))
        .bind(":high", Value(p.high))
        .bind(":close", Value(p.close))
        .bind(":volume", Value(p.volume));
}

// A stock of "Stock" as the copy into the own tables meets it.
struct StockKey
{
    std::string abbrevPfo, listCode;
};

// DISTINCT is taken over both columns, so a key found with two list codes gives two entries, and
// each is copied on its own.
std::vector<StockKey> stocksOfStockTable(Database &db)
{
    std::vector<StockKey> keys;
    Statement s(db, "SELECT DISTINCT ABBREVPFO, PFOCODE FROM Stock ORDER BY ABBREVPFO, PFOCODE");
    while (s.step())
        keys.push_back({s.column(0).toText(), s.column(1).toText()});
    return keys;
}

// Writes the stock's rows of "Stock" into Stock1 (open on its table) in one transaction; true when a
// row was appended or changed.
bool copyIntoOwnTable(Database &main, Database &own, const StockKey &stock, CopyCounts &counts)
{
    const std::string table = quoteName(kFileTableName);
    // The own table's days as they stand, keyed by STKDATE; it is kept in step with every write
    // below.
    std::map<double, DayPrices> present;
    {
        // The whole own table is read once, before the transaction, so each row of "Stock" is
        // compared without a query of its own.
        Statement s(own, "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM " + table);
        while (s.step())
            present.emplace(s.columnDouble(0), readPrices(s, 1));
    }
    // Ordering by rowid after STKDATE makes duplicate days of "Stock" arrive oldest first; the
    // first inserts the day, and a later one that differs updates it, so the last row of a day
    // wins.
    Statement rows(main,
                   "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM Stock "
                   "WHERE ABBREVPFO = :key AND PFOCODE IS :code ORDER BY STKDATE, rowid");
    rows.bind(":key", Value(stock.abbrevPfo)).bind(":code", Value(stock.listCode));
    Transaction t(own);
    Statement &update = own.cached("UPDATE " + table
                                   + " SET OPEN = :open, LOW = :low, HIGH = :high, CLOSE = :close, "
                                     "VOLUME = :volume WHERE STKDATE = :day");
    Statement &append = own.cached("INSERT INTO " + table
                                   + " (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
                                     "VALUES (:day, :open, :low, :high, :close, :volume)");
    bool changed = false;
    while (rows.step()) {
        const double day = rows.columnDouble(0);
        const DayPrices prices = readPrices(rows, 1);
        // try_emplace records a new day at once, so a second "Stock" row of the same day becomes
        // an update rather than a second insert.
        auto [at, isNew] = present.try_emplace(day, prices);
        if (!isNew && at->second == prices) {
            ++counts.unchanged;
            continue;
        }
        Statement &write = isNew ? append : update;
        bindPrices(write, prices).bind(":day", Value(day)).run();
        // Keeps the map equal to what the table now holds, so a later duplicate day is compared
        // with what was just written.
        at->second = prices;
        ++counts.written;
        changed = true;
    }
    t.commit();
    return changed;
}

// A stock of the main stock list with its code and abbreviation.
struct ListedStock
{
    std::string abbrevPfo, abbrev, listCode;
};

std::vector<ListedStock> listedStocks(Database &db)
{
    std::vector<ListedStock> stocks;
    // Walks the main stock list rather than "Stock", so a stock with no rows in "Stock" still gets
    // its own table's days copied in.
    Statement s(db, "SELECT ABBREVPFO, ABBREV, PFOCODE FROM mainPFO ORDER BY ABBREVPFO");
    while (s.step())
        stocks.push_back({s.column(0).toText(), s.column(1).toText(), s.column(2).toText()});
    return stocks;
}

// Writes the days after startDay of Stock1's table into "Stock" under the stock, in one transaction.
void copyIntoStockTable(
    Database &main, Database &own, const ListedStock &stock, DayNumber startDay, CopyCounts &counts)
{
    struct Present
    {
        std::int64_t rowid;
        DayPrices prices;
    };
    // Keyed by day; try_emplace below keeps only the first rowid of a day, so when "Stock" holds
    // the same day twice, only the row with the lowest rowid is compared and updated.
    std::map<double, Present> present;
    {
        Statement s(main,
                    "SELECT rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM Stock "
                    "WHERE ABBREVPFO = :key AND STKDATE > :start ORDER BY STKDATE, rowid");
        s.bind(":key", Value(stock.abbrevPfo)).bind(":start", Value(startDay));
        while (s.step())
            present.try_emplace(s.columnDouble(1), Present{s.columnInteger(0), readPrices(s, 2)});
    }
    Statement rows(own,
                   "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM "
                       + quoteName(kFileTableName) + " WHERE STKDATE > :start ORDER BY STKDATE");
    rows.bind(":start", Value(startDay));
    Transaction t(main);
    // An update also rewrites the code, abbreviation and key, so the row takes the stock list's
    // current values; the day stays, since the row was found by it.
    Statement &update = main.cached(
        "UPDATE Stock SET PFOCODE = :code, ABBREV = :abbrev, ABBREVPFO = :key, OPEN = :open, "
        "LOW = :low, HIGH = :high, CLOSE = :close, VOLUME = :volume WHERE rowid = :row");
    Statement &append = main.cached(
        "INSERT INTO Stock (PFOCODE, ABBREV, ABBREVPFO, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) "
        "VALUES (:code, :abbrev, :key, :day, :open, :low, :high, :close, :volume)");
    while (rows.step()) {
        const double day = rows.columnDouble(0);
        const DayPrices prices = readPrices(rows, 1);
        const auto at = present.find(day);
        // Only prices are compared, so a row whose prices match is left alone, even when its code
        // or abbreviation differs from the list's.
        if (at != present.end() && at->second.prices == prices) {
            ++counts.unchanged;
            continue;
        }
        Statement &write = at == present.end() ? append : update;
        bindPrices(write, prices)
            .bind(":code", Value(stock.listCode))
            .bind(":abbrev", Value(stock.abbrev))
            .bind(":key", Value(stock.abbrevPfo));
        // An append needs the day, while an update finds its row by rowid; each statement gets
        // only the parameter its SQL names.
        if (at == present.end())
            write.bind(":day", Value(day));
        else
            write.bind(":row", Value(at->second.rowid));
        write.run();
        ++counts.written;
    }
    t.commit();
}

// Steps once: MAX over no rows gives one row holding NULL, which becomes nullopt, as does a
// statement that yields no row.
std::optional<double> lastDay(Statement &s)
{
    if (s.step() && !s.columnIsNull(0))
        return s.columnDouble(0);
    return std::nullopt;
}

} // namespace

CopyCounts CopyAllStockData(TQuillbarrowDataModule &dm, ProgressSink &list)
{
    CopyCounts counts;
    // The background worker stays paused for the whole loop, across every stock, until the
    // function returns.
    WorkerPause pause(dm);
    try {
        Database &main = mainDatabaseOf(dm);
        for (const StockKey &stock : stocksOfStockTable(main)) {
            addListLine(list, "Loading " + stock.abbrevPfo);
            try {
                const std::filesystem::path qb = stockQbPath(dm, stock.listCode, stock.abbrevPfo);
                // The stock's lock lives for one pass of the loop and is released before the next
                // stock is locked.
                const StockLocks::Held held = dm.stockLocks().lock(stock.abbrevPfo);
                // Opening the stock's own table into Stock1 must succeed before copyIntoOwnTable
                // uses dm.Stock1's database; a failure ends the whole copy, not just this stock.
                if (!openStockForPrices(dm, stock.abbrevPfo, qb))
                    break; // reported by the data module
                if (copyIntoOwnTable(main, dm.Stock1.database(), stock, counts))
                    markForRecalculation(dm, stock.abbrevPfo, qb);
            } catch (const std::exception &e) {
                dm.notifier().error("CopyAllStockData 1 Error", exceptionText(e));
                break;
            }
        }
    } catch (const std::exception &e) {
        dm.notifier().error("CopyAllStockData Error", exceptionText(e));
    }
    return counts;
}

CopyCounts CopyFromMultipleToSingle(TQuillbarrowDataModule &dm,
                                    ProgressSink &list,
                                    DayNumber startDay,
                                    DayNumber /*endDay*/)
{
    CopyCounts counts;
    try {
        Database &main = mainDatabaseOf(dm);
        for (const ListedStock &stock : listedStocks(main)) {
            addListLine(list, "Loading " + stock.abbrevPfo);
            try {
                const std::filesystem::path qb = stockQbPath(dm, stock.listCode, stock.abbrevPfo);
                const StockLocks::Held held = dm.stockLocks().lock(stock.abbrevPfo);
                // A stock whose own table cannot be brought into Stock1 is skipped without a
                // message here, and the loop goes on.
                if (!dm.AddToStock1IfReqd(stock.abbrevPfo, qb.string()))
                    continue;
                copyIntoStockTable(main, dm.Stock1.database(), stock, startDay, counts);
            } catch (const std::exception &e) {
                dm.notifier().error("CopyFromMultipleToSingle 1 Error", exceptionText(e));
            }
        }
    } catch (const std::exception &e) {
        dm.notifier().error("CopyFromMultipleToSingle Error", exceptionText(e));
    }
    return counts;
}

bool GetLastDaysData(TQuillbarrowDataModule &dm, std::vector<StockLastDay> *days)
{
    try {
        Database &main = mainDatabaseOf(dm);
        std::vector<StockLastDay> found;
        for (const ListedStock &stock : listedStocks(main)) {
            std::string shown = stock.listCode + "/" + stock.abbrevPfo;
            dm.MakeDataPath(shown);
            if (DataModuleHooks *hooks = dm.hooks())
                hooks->SetStatusBarText(dm, shown);
            // MAX(STKDATE) of the stock's rows in the common table; with no rows, lastDay gives
            // nullopt and the day falls back to 0.
            Statement common(main, "SELECT MAX(STKDATE) FROM Stock WHERE ABBREVPFO = ?1");
            double last = lastDay(common.bind(1, Value(stock.abbrevPfo))).value_or(0);
            const std::filesystem::path qb = stockQbPath(dm, stock.listCode, stock.abbrevPfo);
            // The own table counts only when it can be brought into Stock1; otherwise the day from
            // "Stock" stands alone.
            if (dm.AddToStock1IfReqd(stock.abbrevPfo, qb.string())) {
                Statement ownLast(dm.Stock1.database(),
                                  "SELECT MAX(STKDATE) FROM " + quoteName(kFileTableName));
                const auto own = lastDay(ownLast);
                // The later of the two days wins; for example, 45000 in "Stock" and 45010 in the
                // own table give 45010. An own table with no rows leaves "Stock"'s day.
                if (own && *own > last)
                    last = *own;
            }
            found.push_back({stock.abbrevPfo, last});
        }
        // Every day is worked out before any write, so a throw while reading leaves mainPFO
        // untouched; the writes then share one transaction.
        Transaction t(main);
        Statement set(main, "UPDATE mainPFO SET RECDATE = :day, DAY1 = :day WHERE ABBREVPFO = :key");
        for (const StockLastDay &stock : found)
            set.bind(":day", Value(stock.day)).bind(":key", Value(stock.abbrevPfo)).run();
        t.commit();
        // The caller's vector is filled only after the commit, and is left as it was on failure.
        if (days)
            *days = std::move(found);
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error("GetLastDaysData Error", exceptionText(e));
        return false;
    }
}

} // namespace qb
