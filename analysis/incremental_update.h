// The incremental update of a stock's price table: the days of its pending list that follow the last
// day of its saved states are fed to the calculators from those states and appended to the table with
// their indicator columns, without going over the stored days again. The list is read twice: first
// without writing, to see whether its days continue the states at all; then to apply them. The update
// of one stock runs on any connection to its table, with a technique set of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "analysis/pending_list.h"
#include "analysis/stock_files.h"
#include "analysis/technique_set.h"

namespace qb {

class Database;
class Notifier;

// How AddToStock1IfReqd brought a stock up to date.
enum class UpdatePath {
    Failed,            // a failure was reported; nothing was changed
    AlreadyCalculated, // calculated, with saved states: nothing to do
    FullRecalculation, // no .tdf, an old one or no .qb: every row recalculated
    NothingPending,    // an empty pending list and usable states: nothing to write
    Incremental,       // the pending days appended from the saved states
    ReplayStatesUnusable, // saved states that cannot be read or do not describe the table: recalculated
    ReplaySettingsChanged, // saved states of other technique parameters: recalculated
    ReplayOverlap,         // received days that are not all after the stored ones: recalculated
};
const char *updatePathText(UpdatePath path);

// A stock's pending list as the update reads it: the list's bytes (PendingListFile), and the stock
// that its blocks must name. Entries whose received days cannot be had are skipped (followPendingList).
struct PendingListSource
{
    std::span<const std::uint8_t> list;
    std::filesystem::path dataDirectory;
    std::string abbrevPfo;
    StockList stockList;
    Notifier &notifier;
};

struct PendingDaysScan
{
    bool read = false;           // followed to its end (failures are reported)
    std::size_t days = 0;        // received days in it (those before the stop when it stops early)
    bool continuesStates = true; // every day after lastFed and after the day before it
    std::size_t skipped = 0;     // entries without their received days (followPendingList)
    std::optional<float> leftOutAfter; // damaged records left out (followPendingList)
};
PendingDaysScan scanPendingDays(const PendingListSource &list, float lastFed);

// The week of the day the states were fed last, from the table's rows of that week up to that day
// (no week is open before the first day).
WeeklyBar weekOfDay(Database &db, float lastFed);

struct ContinuedDays
{
    std::size_t days = 0;
    float lastDate = 0; // the whole day number of the last day fed
    float firstDay = 0; // the first day appended
};
// Feeds the pending days (which scanPendingDays found to continue the states) to techniques, which hold
// the states after lastFed, and appends each day's row with its twenty columns (0 in the break-out,
// adverse-excursion and Bollinger columns). The calculators are fed the prices as the table stores them
// (four decimals), so that a later full recalculation gives the same values. It takes the first
// dayCount days (the scan's count: a list that stops early is not read up to its damage again), and
// reports nothing the scan reported already. The caller holds the table's write transaction. Throws on a write that fails (a day already in the table
// is one) and when fewer days can be read.
ContinuedDays appendPendingDays(Database &db,
                                TechniqueSet &techniques,
                                const PendingListSource &list,
                                float lastFed,
                                std::size_t dayCount);

struct PendingUpdate
{
    // Incremental or NothingPending (with the summary of the states the table now ends on), one of the
    // Replay paths (nothing done: the stock is to be recalculated in full), or Failed (reported).
    UpdatePath path = UpdatePath::Failed;
    std::optional<TechniqueSummary> summary;
};
// Brings the stock whose price table `table` is open on up to date from its saved states and its
// pending list (a missing .tdf counts as an empty list), with the parameters given. The saved states
// must be the ones written for the table (their digest, stateDigestMatches), readable, of these
// parameters and end on the table's last row (its day and its twenty values), and the pending days
// must all follow that day in order; otherwise the answer is the Replay path that says why. When
// entries of a list read to its end had to be skipped, the list is kept aside (keepPendingListAside)
// and that is reported before anything is written. A list that stops early (damage in it, a received
// file that ends inside a block, a block of another stock, a damaged day record) gives the days read
// before the stop and is set aside (setPendingListAside), as the full recalculation does. The days are
// appended in one transaction with the new states' digest; then, for a list set aside, askAgain moves
// the stock's received day back and the list is reported (reportPendingListSetAside), once; then the
// ".qb" and the ".tdf" (without a pending list) are written (fault points "update: rows written" and
// "update: state files written" before and after them): a crash between the steps leaves states that
// the next update recalculates or continues. Days that cannot be appended ("Append Record Error"), or
// a list that stops early of which no copy can be kept, change nothing and give Failed; so does a day
// that cannot be moved back, after the days were appended (the list stays in the .tdf, and the states
// no longer pass for the table, so the next update recalculates it). Throws when the state files
// cannot be written (the ".qb" is then removed). The caller holds the stock's lock and stores the
// summary after.
PendingUpdate updateStockFromPendingList(Database &table,
                                         const StockToUpdate &stock,
                                         const TechniqueParameters &parameters,
                                         Notifier &notifier,
                                         const AskAgainFrom &askAgain);

} // namespace qb
