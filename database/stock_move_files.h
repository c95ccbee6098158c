// The files of a stock that moves to its delisted list: its price table and state files go from the
// directory of its service into the list's, under the new key. Where the new key has a table already
// (a code delisted before, listed again and delisted again), the stock's days are merged into that
// table instead, a day of the moving stock replacing the table's day of the same date, and the state
// files of both go: neither describes the merged table.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/stock_files.h"

namespace qb {

class Database;
struct RecordedStockMove;

// The moving stock's files and the files of its new key. FormatError when a key or a list code
// cannot name a file.
struct StockMoveFiles
{
    StockFiles from, to;
};
StockMoveFiles stockMoveFiles(const std::filesystem::path &dataDirectory,
                              const RecordedStockMove &move);

// True when the new key has a price table or a state file.
bool newKeyHasFiles(const StockMoveFiles &files);

struct MovedStockFiles
{
    enum class Outcome {
        Moved,   // every file of the stock is under its new key (or merged into its table)
        PutBack, // a file could not move: what had moved went back, the stock is as it was
        Stuck,   // a file could not move and what had moved could not go back: the record stays
    };
    Outcome outcome = Outcome::Moved;
    std::size_t added = 0;    // days of a merge that the new key's table lacked
    std::size_t replaced = 0; // days of a merge that replaced the table's days of the same dates
    std::size_t held = 0;     // the days the merged table holds
    // Why it did not move; after a move, the files of the old key that could not be deleted.
    std::vector<std::string> problems;
};

// Moves (or merges) what is left of the stock's files; `move` is marked merged in the main database
// before a merge writes the new key's table. Each step can be taken again after a process died in it:
// a file moved already is not there to move, and a merge writes the same days again. The order: the
// table (merged, or moved with its side files), the pending list, the saved states. With undoable, a
// file that cannot move before the stock's days are merged into the new key's table puts back what
// moved (a first run knows all it moved); otherwise (after the merge, or when a move a process left
// is finished) the record stays for the next start. Fault points "delisting: file moved" after each
// file, "delisting: days merged".
MovedStockFiles moveStockFiles(Database &main,
                               RecordedStockMove &move,
                               const StockMoveFiles &files,
                               bool undoable);

} // namespace qb
