// The record of the moves of stocks to their delisted lists that have begun and not yet ended. A move
// is recorded in the main database before its first step and dropped after its last, so that a
// process that dies between two steps leaves the record from which the next start finishes the move.
// The table of the records stays once it is made, empty when no move is left: made and dropped at
// every move, it would change the schema under the statements of every other program on the data.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qb {

class Database;

inline constexpr const char *kStockMovesTable = "StockMoves";

struct RecordedStockMove
{
    std::string fromKey, fromCode; // the stock's key and list before the move
    std::string toKey, toCode;     // and after it
    std::string listDescription;   // the DESCRIP of the delisted list's row, made when missing
    bool merged = false;           // the stock's days were merged into a table the new key had
    // The day from which the row of the new key, which the moving stock's replaces, asked for its
    // days again (askAgainFrom) before the move: the merged row keeps asking from it.
    std::optional<float> askAgainFrom;
};

// Makes the table of the records when it is missing, with the fields a table of an earlier version
// lacks (the data module's start does).
void makeStockMoveJournal(Database &main);
// In a transaction of its own; the record replaces one of the same stock.
void recordStockMove(Database &main, const RecordedStockMove &move);
// In a transaction of its own: the move is a merge from now on.
void markStockMoveMerged(Database &main, const std::string &fromKey);
// Within the caller's transaction: the move has ended.
void dropStockMove(Database &main, const std::string &fromKey);

std::optional<RecordedStockMove> recordedStockMove(Database &main, const std::string &fromKey);
// Every recorded move, by the stock's key.
std::vector<RecordedStockMove> recordedStockMoves(Database &main);

} // namespace qb
