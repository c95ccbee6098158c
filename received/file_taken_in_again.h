// Taking in again a received file whose decode did not end: each of its price entries is recorded as
// waiting for its stock (WaitingEntry), since the decode may have stopped before it took them in, and
// the file's own record goes, in one transaction. The background worker does it for whatever file no
// decoder holds any more; a decoder does it for the earlier files before it takes any entry of its
// own, so that a stock's days of an earlier reply go into its table before those of the later one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "analysis/stock_key.h"

namespace qb {

class Database;

// The code of the list whose SERVICE is given (the first by PFOINDEX); none when no list has it.
std::optional<std::string> serviceCodeOf(Database &main, std::int32_t service);

// The lists in which the stock of a price entry of the service is looked for, in order: the service's
// own, then its delisted list, where a move took the stock; the other way round when the moved stock's
// pending list points to the entry (its code may be listed again meanwhile). file is the received
// file's full path, offset the entry's.
std::array<StockList, 2> entryListsOf(const std::filesystem::path &dataDirectory,
                                      const std::string &abbrev,
                                      std::int32_t service,
                                      const std::string &code,
                                      const std::filesystem::path &file,
                                      std::int32_t offset);

struct FileTakenInAgain
{
    enum class Outcome {
        Taken,          // its entries recorded, its record gone
        Missing,        // the file no longer exists: its record went
        InUse,          // a decoder holds it: its decode has not ended yet, and nothing changed
        TakenByAnother, // its record went before this take had the write lock: nothing changed
    };
    Outcome outcome = Outcome::Taken;
    std::size_t entries = 0; // the price entries read
    std::size_t owed = 0;    // those recorded as waiting for a stock of the lists
    std::string damage;      // why the file cannot be read past its last entry; empty when it was
};

// Takes the received file (named relative to the data directory) in again: every entry of a stock
// that entryListsOf finds in the stock list is recorded for it; the stocks are looked up, and the
// entries recorded, in the same write transaction that finds the file's record and drops it. Lines
// for the log, once the file is taken: "Unable to find Service <n>" once per service of no list,
// "Unknown share <key>" once per key of no stock. Throws
// FileError when the file does not open, DatabaseError when the records cannot be written (nothing
// changed then).
FileTakenInAgain takeReceivedFileInAgain(Database &main,
                                         const std::filesystem::path &dataDirectory,
                                         const std::string &name,
                                         const std::function<void(const std::string &)> &log);

// The log's line for a file another taker had taken in before this take had the write lock.
std::string takenByAnotherLine(const std::string &name);
// The log's line for a file taken in that owes no stock anything: it had no price entries (a
// download stopped before them), or none of a stock of the lists.
std::string nothingOwedLine(const std::string &name, const FileTakenInAgain &taken);

} // namespace qb
