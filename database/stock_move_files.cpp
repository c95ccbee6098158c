// Moving or merging a delisted stock's own files.
#include "database/stock_move_files.h"

#include <optional>
#include <system_error>
#include <utility>

#include "analysis/stock_price_table.h"
#include "database/pending_price_rows.h"
#include "database/stock_move_journal.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

fs::path sideFile(fs::path file, const char *suffix)
{
    file += suffix;
    return file;
}

bool present(const fs::path &file)
{
    std::error_code error;
    return fs::exists(file, error);
}

// SQLite's side files of a price table, which move with it.
std::vector<std::pair<fs::path, fs::path>> tableSideFiles(const StockMoveFiles &files)
{
    return {{sideFile(files.from.table, "-wal"), sideFile(files.to.table, "-wal")},
            {sideFile(files.from.table, "-shm"), sideFile(files.to.table, "-shm")}};
}

// The committed days of a table folded into its file, so that no day waits in a side file when the
// files move one after another. A table that will not open moves as it is.
void checkpoint(const fs::path &table)
{
    if (!present(table) || !present(sideFile(table, "-wal")))
        return;
    try {
        Database db(table);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const DatabaseError &) {
    }
}

// The renames of one run, which it can take back.
class Renames
{
public:
    // Renames from over to (when from is there); false with the reason in problem.
    bool move(const fs::path &from, const fs::path &to, std::string &problem)
    {
        if (!present(from))
            return true;
        std::error_code error;
        fs::rename(from, to, error);
        if (error) {
            problem = "Unable to move " + from.string() + " to " + to.string() + ": "
                      + error.message();
            return false;
        }
        done_.emplace_back(from, to);
        faultPoint("delisting: file moved");
        return true;
    }
    // Takes back every rename, the last first; false when one could not be.
    bool putBack(std::vector<std::string> &problems)
    {
        bool all = true;
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            std::error_code error;
            fs::rename(it->second, it->first, error);
            if (error) {
                problems.push_back("Unable to move " + it->second.string() + " back to "
                                   + it->first.string() + ": " + error.message());
                all = false;
            }
        }
        done_.clear();
        return all;
    }

private:
    std::vector<std::pair<fs::path, fs::path>> done_;
};

std::vector<PriceTableRow> tableRows(const fs::path &table)
{
    // Read and written, so that closing it leaves no side files behind.
    Database db(table);
    Statement s(db,
                "SELECT " + priceTableColumns() + " FROM " + quoteName(kFileTableName)
                    + " ORDER BY STKDATE");
    std::vector<PriceTableRow> rows;
    while (s.step())
        rows.push_back(priceTableRow(s));
    return rows;
}

// The moving stock's days written into the new key's table in one transaction, each replacing the
// table's day of its date.
void mergeDays(const StockMoveFiles &files, MovedStockFiles &moved)
{
    const std::vector<PriceTableRow> rows = tableRows(files.from.table);
    Database to(files.to.table);
    const std::int64_t before = rowCount(to, kFileTableName);
    Transaction t(to);
    writePriceTableRows(to, rows);
    const std::int64_t after = rowCount(to, kFileTableName);
    t.commit();
    moved.held = static_cast<std::size_t>(after);
    moved.added = static_cast<std::size_t>(after - before);
    moved.replaced = rows.size() - moved.added;
}

void removeLeftover(const fs::path &file, std::vector<std::string> &problems)
{
    std::error_code error;
    fs::remove(file, error);
    if (error)
        problems.push_back("Unable to delete " + file.string() + ": " + error.message());
}

} // namespace

StockMoveFiles stockMoveFiles(const std::filesystem::path &dataDirectory,
                              const RecordedStockMove &move)
{
    const std::optional<fs::path> from = stockFilePath(dataDirectory,
                                                       move.fromCode,
                                                       move.fromKey,
                                                       ".qb");
    const std::optional<fs::path> to = stockFilePath(dataDirectory, move.toCode, move.toKey, ".qb");
    if (!from || !to)
        throw FormatError("No files can be named for the move of " + move.fromKey + " to "
                          + move.toKey);
    return {stockFilesOf(*from, move.fromKey), stockFilesOf(*to, move.toKey)};
}

bool newKeyHasFiles(const StockMoveFiles &files)
{
    return present(files.to.table) || present(files.to.tdf) || present(files.to.qb);
}

MovedStockFiles moveStockFiles(Database &main,
                               RecordedStockMove &move,
                               const StockMoveFiles &files,
                               bool undoable)
{
    MovedStockFiles moved;
    Renames renames;
    std::string problem;
    bool daysMerged = false; // from then on the stock cannot go back
    const auto failed = [&] {
        moved.problems.push_back(problem);
        moved.outcome = undoable && !daysMerged && renames.putBack(moved.problems)
                            ? MovedStockFiles::Outcome::PutBack
                            : MovedStockFiles::Outcome::Stuck;
        return moved;
    };
    std::error_code error;
    fs::create_directories(files.to.table.parent_path(), error);
    if (present(files.from.table) && present(files.to.table)) {
        if (!move.merged) {
            markStockMoveMerged(main, move.fromKey);
            move.merged = true;
        }
        try {
            mergeDays(files, moved);
        } catch (const std::exception &e) {
            problem = "Unable to merge the days of " + files.from.table.string() + " into "
                      + files.to.table.string() + ": " + exceptionText(e);
            return failed();
        }
        daysMerged = true;
        faultPoint("delisting: days merged");
        removeLeftover(files.from.table, moved.problems);
        for (const auto &[from, to] : tableSideFiles(files))
            removeLeftover(from, moved.problems);
    } else {
        checkpoint(files.from.table);
        for (const auto &[from, to] : tableSideFiles(files))
            if (!renames.move(from, to, problem))
                return failed();
        if (!renames.move(files.from.table, files.to.table, problem))
            return failed();
    }
    // The pending list replaces the new key's, which holds no days (a merge brings them in before
    // the move); after a merge its days go into the merged table at its recalculation.
    if (!renames.move(files.from.tdf, files.to.tdf, problem))
        return failed();
    // The saved states describe the table they were saved with: after a merge, neither does.
    for (const auto &[from, to] : {std::pair{files.from.qb, files.to.qb},
                                   std::pair{files.from.ndf, files.to.ndf}}) {
        if (move.merged) {
            removeLeftover(from, moved.problems);
            removeLeftover(to, moved.problems);
        } else if (!renames.move(from, to, problem)) {
            return failed();
        }
    }
    return moved;
}

} // namespace qb
