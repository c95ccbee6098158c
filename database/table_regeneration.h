// Repairs of whole tables of the main database by rebuilding them: the portfolio list, the portfolio
// contents and the transactions (with the removal of stray transactions and the repair of their
// portfolio links), and the deletion of the common price table's days between two dates. Each rebuild
// is one transaction: a failure leaves the table as it was. The callers close their cursors on a
// table before it is rebuilt and open them again afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/day_number.h"

namespace qb {

class Database;
class Notifier;

// The scratch copy of the portfolio list.
inline constexpr const char *kTempPfoListTable = "Temppfolist";

// The table's indexes rebuilt from its rows; the standard exception text of a failure, or nothing.
std::optional<std::string> regenerateIndexes(Database &db, std::string_view table);

// Regenerates PFOList's indexes ("Successful Completion" under "Regenerating Portfolio List"); when that
// fails, rebuilds the list through "Temppfolist" with PFOINDEX given anew in the rows' order and every
// other column kept. A failed copy ("Error Regenerating Portfolio List 0") or rebuild ("... 1") leaves
// the list as it was. True when the list was rebuilt.
bool regeneratePortfolioList(Database &db, Notifier &notifier);

// PFO rebuilt through "temp" with INDEX given anew. Throws.
void rebuildPortfolioContents(Database &db);

// What the regeneration of the transactions did.
struct TransactionRegeneration
{
    std::int64_t removed = 0; // stray transactions deleted
    std::int64_t reAdded = 0; // stocks put back into the portfolio their transaction names
    std::int64_t cleared = 0; // links to a portfolio that no longer exists
    std::int64_t kept = 0;    // transactions of stocks not in an empty main stock list
    bool done = false;        // false when it failed and changed nothing
};

// Removes the stray transactions (a type of exactly one blank, no stock key, or a stock key that no
// row of mainPFO has; the last rule only while mainPFO holds rows, else the transactions it would
// remove are kept and counted in a box), after writing them all to xmlBackup (the file replaced kept as
// "<xmlBackup>.bak"); puts back into its portfolio a stock whose transaction names an existing
// portfolio that lacks it, clears links to codes no list has; regenerates the indexes and rebuilds
// the table through "temp" with INDEX given anew. One transaction; boxes are shown after it ends.
TransactionRegeneration regenerateTransactions(Database &db,
                                               Notifier &notifier,
                                               const std::filesystem::path &xmlBackup);

// Deletes the common price table's rows dated strictly between the two days; the rows deleted.
// Throws.
std::int64_t deleteStockBetweenDates(Database &db, DayNumber after, DayNumber before);

} // namespace qb
