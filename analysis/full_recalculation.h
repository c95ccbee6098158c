// The full recalculation of a stock: its pending list applied to its price table, every day row then
// fed in date order through a technique set from reset calculators (the first row starts them; weeks
// run Sunday to Saturday) and each row's twenty columns written back, its state files saved, and the
// summary its row of the main stock list keeps. It runs on any connection to the stock's table, with a
// technique set of its own.
#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include <optional>

#include "analysis/pending_list.h"
#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/technique_set.h"

namespace qb {

class Database;
class Notifier;

// Feeds days, one at a time in date order, through calculators reset at the start: the first day
// starts them; weeks run Sunday to Saturday.
class DayFeeder
{
public:
    explicit DayFeeder(TechniqueSet &techniques)
        : techniques_(techniques)
    {
        techniques.ResetTechniques();
    }

    // The day's values go into `results` (the slots the calculators leave keep what they held).
    void feed(const PriceRow &row, IndicatorRow &results)
    {
        week_.add(row.date, row.prices);
        techniques_.CalcTechniques(first_, row.prices, week_, results);
        first_ = false;
    }

private:
    TechniqueSet &techniques_;
    WeeklyBar week_;
    bool first_ = true;
};

// Feeds rows (in date order) from reset calculators and calls onRow(row, results) after each.
template<typename OnRow>
void feedDays(TechniqueSet &techniques, std::span<const PriceRow> rows, OnRow &&onRow)
{
    DayFeeder feeder(techniques);
    IndicatorRow results{};
    for (const PriceRow &row : rows) {
        feeder.feed(row, results);
        onRow(row, results);
    }
}

// What became of a stock's pending list in a full recalculation.
enum class PendingListFate {
    Applied,  // no .tdf, an empty list, or a list followed to its end: the .tdf may be written anew
    SetAside, // a list that could not be followed to its end (or found): kept aside, the .tdf may be
              // written anew; the days it still held are to be asked for again
    Kept,     // a .tdf that did not open, or a list that could not be kept aside: it stays as it is
};

struct PendingListOutcome
{
    PendingListFate fate = PendingListFate::Applied;
    // SetAside: the day from which the next download is to ask again for the stock's days (the last
    // day the table holds; for an empty table the first day the list's states cover). None when
    // nothing tells. Either fate, when damaged records were left out: no later than the day before
    // the earliest of them (for one at the list's start, the table's last day before the list).
    std::optional<float> askAgainFrom;
    // SetAside: the copy of the list, for the report that follows once the day was moved back.
    std::filesystem::path aside;
};

// Follows the stock's pending list into its table (inside the caller's transaction on db). A list
// followed to its end whose entries had to be skipped is kept aside first (keepPendingListAside). A
// list that stops early (damage in the list, a received file that ends inside a block, a block of
// another stock, a day that cannot be written) keeps the days read before the stop, and the whole list
// is kept aside, as is a .tdf whose list cannot be found: the days after the stop can no longer be had
// from it, so they are asked for again instead of waiting behind the damage. A damaged day record is
// left out and the others taken; it is asked for again.
// Failures are reported through the notifier; a list set aside is reported by the caller, once it
// knows what became of the stock's received day (reportPendingListSetAside).
PendingListOutcome applyPendingList(Database &db, const StockToUpdate &stock, Notifier &notifier);

struct RecalculatedTable
{
    std::size_t rows = 0;
    float firstDate = 0; // the first day fed (0 for an empty table)
    float lastDate = 0;  // the whole day number of the last day fed (0 for an empty table)
    std::size_t deletedRows = 0;
};

struct RecalculatedStock
{
    TechniqueSummary summary;
    PendingListOutcome pendingList;
};

// Recalculates the stock whose price table `table` is open on, from the parameters given: the days of
// its pending list are written into the table first (applyPendingList), then the rows without a date
// at the table's start are deleted and every other row is fed in date order and its twenty indicator
// columns written, all in one transaction with the new states' digest; then, when the list was set
// aside, askAgain moves the stock's received day back to askAgainFrom and the list set aside is
// reported (when the day cannot be moved, that is the one report, and the list stays); then its ".qb" and, unless the
// pending list was kept, its ".tdf" are written (fault points "recalculation: rows written" and
// "recalculation: state files written" before and after the state files). A table whose rows are all
// dated and in date order in row-id order (as days appended one after another leave it) is fed and
// written within one UPDATE; others are read and sorted first. With saved states of the same
// settings most values come out as they are stored, so the stored columns are read too and only rows
// that change are written. Where that one UPDATE finds the table as it was (nothing pending) and the
// caller holds no transaction on `table`, it runs as a transaction of its own, which spares SQLite a
// copy of every page it changes: the stored digest is dropped and committed before it (fault point
// "recalculation: digest dropped"; then "recalculation: columns written" after it) and the new digest
// stored after, so that states saved before pass for no table in between. Returns the summary for
// the stock's row of the main stock list and what became of the pending list: the caller does not
// mark the stock calculated when it was kept. A failure is reported through the notifier
// ("RecalculateStock a" for the table's rows, which are then left as they were; "RecalculateStock1"
// for anything else but a failed askAgain) and gives nullopt; no state file is left that does
// not describe the table. The caller holds the stock's lock, clears the stock's CALCD before (so that
// a crash after the table's commit cannot leave the old summary marked calculated) and stores the
// summary after. With a trace file, every row is read and sorted and one line per row written there:
// yyyymmdd, the prices, the volume and the twenty values. `scratch` is kept by the caller across
// stocks.
std::optional<RecalculatedStock> recalculateStock(Database &table,
                                                  const StockToUpdate &stock,
                                                  const TechniqueParameters &parameters,
                                                  Notifier &notifier,
                                                  PriceTableRows &scratch,
                                                  std::FILE *trace,
                                                  const AskAgainFrom &askAgain);

} // namespace qb
