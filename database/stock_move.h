// Moving a stock to the delisted list of its service ("<n>Z<CODE>", SERVICE 0): its row of the stock
// list, its transactions, its portfolio lines and its rows of "Stock" take the new key, and its own
// price table and state files move into the list's directory. Where the delisted list holds the
// stock already (a code delisted before, listed again and now delisted again), the two histories
// become one: every day of both is kept, the moving stock's day where both have one, the moving
// stock's row stays and keeps what the other row held where it holds nothing (a stop-loss or
// start-gain level it left empty keeps the other's, with its day), its price and received day are the
// merged history's last day's and its summary is worked out again, and the merge is logged. A move
// is recorded in the main database before its first step and finished from that record, so that a
// process that dies at any step has the move finished at the next start or by the next move. A move by
// date moves a stock only while it is still not updated since the day.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/day_number.h"

namespace qb {

class Database;
class Notifier;
class Registry;
class StockLocks;

// What a move needs of the program that runs it.
struct StockMoveSite
{
    Database &main;
    std::filesystem::path dataDirectory;
    Registry &registry; // the list's alias; the technique parameters of a merged stock
    Notifier &notifier; // failures of a merged stock's recalculation and of its reconciliation
    StockLocks &locks;
    // Closes the program's own open object on a stock's price table before its files move.
    std::function<void(const std::filesystem::path &table)> releaseTable;
    // One line of the program's log.
    std::function<void(const std::string &line)> log;
};

// The service number in decimal, "Z" and the service's code: the code of the service's delisted
// list, cut to the width of a list's code.
std::string delistedListCode(std::int32_t service, const std::string &code);

// The rule of the delisting by date: a stock whose UPDATED (empty: never updated) lies before the day
// has not been updated since it.
bool notUpdatedSince(std::optional<DayNumber> updated, DayNumber day);

struct DelistedList
{
    std::string code;
    std::string description; // of the list's row, made when missing
    std::string serviceCode; // of the service's own list, whose stocks move
};

struct StockMove
{
    enum class Result {
        Moved,            // under its new key
        Merged,           // into the history its new key held
        Stayed,           // where it was, or, for a move a process left, still to be finished
        MovedBefore,      // another program moved it before this move had both its keys
        UpdatedMeanwhile, // where it was: updated since the move's day before both its keys were had
    };
    std::string fromKey, toKey;
    Result result = Result::Stayed;
    std::vector<std::string> problems; // why it stayed; files left behind by a move
};

// Moves the stock, logged "Transferring <key> to ZDELISTED", under the locks of its old and its new
// key (taken in key order). Its row is read again once both are had: a stock that another program
// moved meanwhile is logged "<key> was moved to <new key> by another program" (MovedBefore), and one
// whose move a process left unfinished has it finished. With unlessUpdatedSince (the delisting by
// date, which chose the stock by notUpdatedSince), a stock whose row then shows it updated since that
// day (a download listed it meanwhile) stays, logged "<key> stays in <code>: it was updated on
// <yyyymmdd> after it was chosen" (UpdatedMeanwhile). The last look at the row and the record of the
// move are one write transaction: a download that lists the stock before the record keeps it where
// it is, and one after the record finds the move under way, whose locks its days wait for. A stock
// that cannot move (a lock not had, a file that cannot move, days waiting for the new key that cannot
// be brought in, a key too long) stays as it was and the reason is logged. Throws when the main
// database fails before the move began. Called outside any write transaction on the main database: a
// stock's holder may need the write lock before it lets go.
StockMove moveToDelistedList(StockMoveSite &site,
                             const std::string &abbrevPfo,
                             const DelistedList &list,
                             std::optional<DayNumber> unlessUpdatedSince = std::nullopt);

// Finishes every move that a process left unfinished, each under its stocks' locks (a move that
// another program is running ends first). Returns them: Stayed for those that could not be finished,
// whose records stay for the next start.
std::vector<StockMove> finishStockMoves(StockMoveSite &site);

} // namespace qb
