// Moving a stock to its service's delisted list: the record, the files, the rows, and for a merge the
// recalculation of the merged history.
#include "database/stock_move.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/price_rows.h"
#include "analysis/state_file.h"
#include "analysis/stock_key.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "analysis/stock_update.h"
#include "analysis/update_failures.h"
#include "database/list_rows.h"
#include "database/portfolio_store.h"
#include "database/reconciliation.h"
#include "database/reply_day_spans.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_move_files.h"
#include "database/stock_move_journal.h"
#include "database/stock_summary.h"
#include "database/waiting_entries.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

// The widths of a list's code and of a stock's key in the tables.
constexpr std::size_t kListCodeWidth = 10;
constexpr std::size_t kStockKeyWidth = 20;

struct StockListRow
{
    std::string abbrev, listCode;
    std::optional<DayNumber> updated;
};

std::optional<StockListRow> stockListRow(Database &main, const std::string &abbrevPfo)
{
    Statement s(main, "SELECT ABBREV, PFOCODE, UPDATED FROM mainPFO WHERE ABBREVPFO = ?1");
    s.bind(1, Value(abbrevPfo));
    if (!s.step())
        return std::nullopt;
    return StockListRow{s.column(0).toText(),
                        s.column(1).toText(),
                        s.columnIsNull(2) ? std::nullopt : std::optional(s.columnDouble(2))};
}

// The stock of the delisted list recalculated in full, its waiting days applied first, and its
// summary stored (its table made when it has none); failures go to reports, and a stock that does not
// end calculated stays marked for recalculation.
void recalculate(StockMoveSite &site,
                 const StockFiles &files,
                 const std::string &key,
                 const std::string &listCode,
                 Notifier &reports)
{
    if (!fs::exists(files.table))
        makeStockPriceTable(site.dataDirectory, files.table, &site.registry);
    Database table(files.table);
    TechniqueParameters parameters;
    LoadAdvancedSelection(site.registry, parameters);
    MainStockRow row(site.main, key);
    PriceTableRows scratch;
    recalculateInFull(table,
                      {files, site.dataDirectory, key, {listCode, ListKind::Delisted}},
                      parameters,
                      reports,
                      row,
                      scratch,
                      nullptr);
}

// Brings the stock's waiting days into its table. False when days still wait (or the stock has no
// row to bring them in under).
bool bringInWaitingDays(StockMoveSite &site,
                        const StockFiles &files,
                        const std::string &key,
                        const std::string &listCode,
                        Notifier &reports)
{
    if (!readPendingListFile(files.tdf).daysMayWait())
        return true;
    if (!stockCalculated(site.main, key))
        return false;
    recalculate(site, files, key, listCode, reports);
    return !readPendingListFile(files.tdf).daysMayWait();
}

// The stop-loss and start-gain levels, each with its day.
constexpr std::pair<const char *, const char *> kLevels[] = {{"STOPLOSS", "SLDATE"},
                                                             {"STARTGAIN", "SGDATE"}};

// The statement by which the moving stock's row (:from) keeps what the row of its new key (:to) held
// where it holds nothing itself: a level the user set on the moving stock wins with its day, one it
// left empty (none, or 0) takes the other's with its day, and every other field it left empty takes
// the other's. The key and the list are the moving row's own.
const std::string &rowsJoinedSql()
{
    static const std::string sql = [] {
        std::string assignments;
        const auto assign = [&](const std::string &field, const std::string &value) {
            assignments += (assignments.empty() ? "" : ", ") + quoteName(field) + " = " + value;
        };
        for (const auto &[level, day] : kLevels)
            for (const char *field : {level, day})
                assign(field,
                       std::string("CASE WHEN f.") + level + " > 0 THEN f." + field + " ELSE t."
                           + field + " END");
        for (const FieldDef &field : mainPfoTableDef().fields) {
            const bool own = field.name == "ABBREVPFO" || field.name == "PFOCODE";
            const bool level = std::any_of(std::begin(kLevels),
                                           std::end(kLevels),
                                           [&](const auto &l) {
                                               return field.name == l.first
                                                      || field.name == l.second;
                                           });
            if (!own && !level)
                assign(field.name,
                       "COALESCE(f." + quoteName(field.name) + ", t." + quoteName(field.name)
                           + ")");
        }
        return "UPDATE mainPFO AS f SET " + assignments
               + " FROM mainPFO AS t WHERE f.ABBREVPFO = :from AND t.ABBREVPFO = :to";
    }();
    return sql;
}

// The stock's rows take the new key in one transaction: its row of the stock list (joined with a row
// of the new key, which it replaces: rowsJoinedSql; a merged stock is to be recalculated), its
// transactions, its portfolio lines (a portfolio that holds both keys keeps one line), its rows of
// "Stock" (replacing the new key's of the same dates) and its entries waiting for the worker; the
// list's row is made when missing. A second run finds nothing left to move.
void moveRows(Database &main, const RecordedStockMove &m)
{
    Transaction t(main);
    const auto run = [&](const std::string &sql) {
        Statement s(main, sql);
        for (const auto &[name, value] : {std::pair{":from", &m.fromKey},
                                          std::pair{":to", &m.toKey},
                                          std::pair{":code", &m.toCode}})
            if (s.parameterIndex(name))
                s.bind(name, Value(*value));
        s.run();
    };
    if (stockListRow(main, m.fromKey)) {
        run(rowsJoinedSql());
        run("DELETE FROM mainPFO WHERE ABBREVPFO = :to");
        run(std::string("UPDATE mainPFO SET ABBREVPFO = :to, PFOCODE = :code")
            + (m.merged ? ", CALCD = 0" : "") + " WHERE ABBREVPFO = :from");
    }
    run("UPDATE Trans SET ABBREVPFO = :to, PFOCODE = :code WHERE ABBREVPFO = :from");
    movePortfolioLines(main, m.fromKey, m.toKey, m.toCode);
    run("DELETE FROM Stock WHERE ABBREVPFO = :to AND STKDATE IN (SELECT STKDATE FROM Stock WHERE "
        "ABBREVPFO = :from)");
    run("UPDATE Stock SET ABBREVPFO = :to, PFOCODE = :code WHERE ABBREVPFO = :from");
    rekeyWaitingEntries(main, m.fromKey, m.toKey);
    moveReplyDays(main, m.fromKey, m.toKey);
    if (!findListByCode(main, m.toCode))
        appendRow(main,
                  kPfoListTable,
                  {{"CODE", Value(m.toCode)},
                   {"DESCRIP", Value(m.listDescription)},
                   {"SERVICE", Value(ServiceKind::Delisted)}});
    t.commit();
}

std::string mergeLine(const RecordedStockMove &m, const MovedStockFiles &moved)
{
    std::string line = "Merged " + m.fromKey + " into " + m.toKey + ", which the list held already";
    if (moved.held > 0)
        line += ": " + std::to_string(moved.added) + " days added, "
                + std::to_string(moved.replaced) + " days of the same dates replaced by "
                + m.fromKey + "'s, " + std::to_string(moved.held) + " days in all";
    return line;
}

void dropRecord(Database &main, const std::string &fromKey)
{
    Transaction t(main);
    dropStockMove(main, fromKey);
    t.commit();
}

// The steps of a recorded move from its files on, each of which a second run finds done. The caller
// holds both keys' locks, and tells the reports once it has let them go. joinsRow: the new key has a
// row of the stock list, which the moving stock's replaces.
StockMove completeMove(
    StockMoveSite &site, RecordedStockMove m, bool undoable, bool joinsRow, Notifier &reports)
{
    StockMove result{m.fromKey, m.toKey, StockMove::Result::Stayed, {}};
    const StockMoveFiles files = stockMoveFiles(site.dataDirectory, m);
    site.releaseTable(files.from.table);
    site.releaseTable(files.to.table);
    MovedStockFiles moved = moveStockFiles(site.main, m, files, undoable);
    result.problems = std::move(moved.problems);
    for (const std::string &problem : result.problems)
        site.log(problem);
    switch (moved.outcome) {
    case MovedStockFiles::Outcome::PutBack:
        dropRecord(site.main, m.fromKey);
        result.problems.push_back(m.fromKey + " stays in " + m.fromCode
                                  + ": its files could not move to " + m.toCode);
        site.log(result.problems.back());
        return result;
    case MovedStockFiles::Outcome::Stuck:
        result.problems.push_back("The move of " + m.fromKey + " to " + m.toKey
                                  + " is finished at the next start");
        site.log(result.problems.back());
        return result;
    case MovedStockFiles::Outcome::Moved:
        break;
    }
    if (m.merged || joinsRow)
        site.log(mergeLine(m, moved));
    moveRows(site.main, m);
    faultPoint("delisting: rows moved");
    if (m.merged) {
        recalculate(site, files.to, m.toKey, m.toCode, reports);
        // The merged history and the moving stock's pending days are in the table now: a RECDATE
        // before its last day marks days left out (of the moving stock's, or of its pending list),
        // and DAY1 stays at them, as it does at the day the replaced row asked from.
        Database table(files.to.table);
        takeLastDayOfTable(site.main, m.toKey, table, {lastDayOf(table), {}, m.askAgainFrom});
    }
    reconcileStockTransactions(site.main, reports, m.toKey);
    dropRecord(site.main, m.fromKey);
    result.result = m.merged || joinsRow ? StockMove::Result::Merged : StockMove::Result::Moved;
    return result;
}

StockMove stayed(StockMoveSite &site, StockMove move, const std::string &reason)
{
    move.problems.push_back("Unable to transfer " + move.fromKey + " to " + move.toKey + ": "
                            + reason);
    site.log(move.problems.back());
    return move;
}

// The abbreviation by which the service's list names the moving stock (stockKeyIn), from which its key
// in the delisted list is made: its key without the code of the service's list, so that the days that
// arrive for it later find it there; a key that does not end with that code (none that a catalogue
// makes) takes its row's ABBREV.
std::optional<std::string> movingAbbreviation(Database &main,
                                              const std::string &abbrevPfo,
                                              const DelistedList &list)
{
    const std::string &code = list.serviceCode;
    if (!code.empty() && abbrevPfo.size() > code.size() && abbrevPfo.ends_with(code))
        return abbrevPfo.substr(0, abbrevPfo.size() - code.size());
    if (const std::optional<StockListRow> row = stockListRow(main, abbrevPfo))
        return row->abbrev;
    return std::nullopt;
}

// The day on which the stock's row shows it updated since the day it was chosen by; none when it is
// still not updated since then, has no row, or was not chosen by a day.
std::optional<DayNumber> updatedSince(const std::optional<StockListRow> &row,
                                      std::optional<DayNumber> chosenBy)
{
    if (!row || !chosenBy || notUpdatedSince(row->updated, *chosenBy))
        return std::nullopt;
    return row->updated;
}

StockMove updatedMeanwhile(StockMoveSite &site,
                           StockMove move,
                           const std::string &listCode,
                           DayNumber updated)
{
    move.result = StockMove::Result::UpdatedMeanwhile;
    site.log(move.fromKey + " stays in " + listCode + ": it was updated on " + yyyymmdd(updated)
             + " after it was chosen");
    return move;
}

// Records the move unless the stock's row, read again in the same write transaction, shows it updated
// since the day it was chosen by; then returns that day, and nothing is recorded. A download's
// catalogue marks its stocks updated without their locks: only the main database's write lock keeps
// it from coming between the check and the record. A download that comes after the record finds the
// stock's row still in place, and its days follow the stock once the move lets go of its locks.
std::optional<DayNumber> recordUnlessUpdatedSince(Database &main,
                                                  const RecordedStockMove &m,
                                                  std::optional<DayNumber> chosenBy)
{
    Transaction t(main);
    if (const std::optional<DayNumber> updated = updatedSince(stockListRow(main, m.fromKey),
                                                              chosenBy))
        return updated;
    recordStockMove(main, m);
    t.commit();
    return std::nullopt;
}

StockMove notFinished(StockMoveSite &site, const RecordedStockMove &m, const std::exception &e)
{
    StockMove move{m.fromKey, m.toKey, StockMove::Result::Stayed, {}};
    move.problems.push_back("The move of " + m.fromKey + " to " + m.toKey
                            + " could not be finished: " + exceptionText(e));
    site.log(move.problems.back());
    return move;
}

// The rest of a recorded move, under both keys' locks, which the caller holds.
StockMove finishRecorded(StockMoveSite &site, const RecordedStockMove &m, Notifier &reports)
{
    try {
        return completeMove(site, m, false, false, reports);
    } catch (const std::exception &e) {
        return notFinished(site, m, e);
    }
}

// The move under both keys' locks, which it takes and lets go of. What was read of the stock before
// the locks were had only names them: the row, and any record of a move, are read again under them,
// and so is the day rule the stock was chosen by, once more in the transaction that records the move.
StockMove moveUnderLocks(StockMoveSite &site,
                         const std::string &abbrevPfo,
                         const DelistedList &list,
                         std::optional<DayNumber> unlessUpdatedSince,
                         Notifier &reports)
{
    StockMove move{abbrevPfo, {}, StockMove::Result::Stayed, {}};
    const std::optional<std::string> abbrev = movingAbbreviation(site.main, abbrevPfo, list);
    if (!abbrev)
        return stayed(site, move, "it is not in the stock list");
    move.toKey = stockKeyIn({list.code, ListKind::Delisted}, *abbrev);
    if (move.toKey.size() > kStockKeyWidth)
        return stayed(site,
                      move,
                      "the new key is longer than " + std::to_string(kStockKeyWidth)
                          + " characters");
    std::optional<TwoStockLocks> held;
    RecordedStockMove
        m{abbrevPfo, list.serviceCode, move.toKey, list.code, list.description, false, {}};
    bool joinsRow = false;
    try {
        held.emplace(lockInKeyOrder(site.locks, m.fromKey, m.toKey));
        if (const std::optional<RecordedStockMove> left = recordedStockMove(site.main, m.fromKey))
            return finishRecorded(site, *left, reports);
        const std::optional<StockListRow> row = stockListRow(site.main, m.fromKey);
        if (!row && stockListRow(site.main, m.toKey)) {
            move.result = StockMove::Result::MovedBefore;
            site.log(m.fromKey + " was moved to " + m.toKey + " by another program");
            return move;
        }
        if (!row)
            return stayed(site, move, "it is not in the stock list");
        m.fromCode = row->listCode;
        if (const std::optional<DayNumber> updated = updatedSince(row, unlessUpdatedSince))
            return updatedMeanwhile(site, move, m.fromCode, *updated);
        const StockMoveFiles files = stockMoveFiles(site.dataDirectory, m);
        site.releaseTable(files.to.table);
        // The new key's waiting days go into its table first: the moving stock's days are newer,
        // and win where both have a day.
        m.merged = newKeyHasFiles(files);
        joinsRow = stockListRow(site.main, m.toKey).has_value();
        if (m.merged && !bringInWaitingDays(site, files.to, m.toKey, m.toCode, reports))
            throw DatabaseError("the days waiting for " + m.toKey
                                + " could not be brought into its table");
        if (m.merged && fs::exists(files.to.table)) {
            Database table(files.to.table, Database::Mode::ReadOnly);
            m.askAgainFrom = askAgainFrom(site.main, m.toKey, lastDayOf(table));
        }
        Aliases aliases(site.registry);
        if (!aliases.exists(m.toCode))
            aliases.add(m.toCode, files.to.table.parent_path().string());
        faultPoint("delisting: recording the move");
        if (const std::optional<DayNumber> updated = recordUnlessUpdatedSince(site.main,
                                                                              m,
                                                                              unlessUpdatedSince))
            return updatedMeanwhile(site, move, m.fromCode, *updated);
    } catch (const std::exception &e) {
        return stayed(site, move, exceptionText(e) + ". It stays in " + m.fromCode);
    }
    faultPoint("delisting: move recorded");
    try {
        return completeMove(site, m, true, joinsRow, reports);
    } catch (const std::exception &e) {
        move.problems.push_back("The move of " + m.fromKey + " to " + m.toKey + " stopped: "
                                + exceptionText(e) + ". It is finished at the next start");
        site.log(move.problems.back());
        return move;
    }
}

// The rest of a move a process left, under both keys' locks; none when a program that was running
// it has ended it meanwhile.
std::optional<StockMove> finishUnderLocks(StockMoveSite &site,
                                          const RecordedStockMove &recorded,
                                          Notifier &reports)
{
    try {
        const TwoStockLocks held = lockInKeyOrder(site.locks, recorded.fromKey, recorded.toKey);
        // Read again under the locks.
        const std::optional<RecordedStockMove> m = recordedStockMove(site.main, recorded.fromKey);
        if (!m)
            return std::nullopt;
        return finishRecorded(site, *m, reports);
    } catch (const std::exception &e) {
        return notFinished(site, recorded, e);
    }
}

} // namespace

std::string delistedListCode(std::int32_t service, const std::string &code)
{
    return (std::to_string(service) + "Z" + code).substr(0, kListCodeWidth);
}

bool notUpdatedSince(std::optional<DayNumber> updated, DayNumber day)
{
    return !updated || *updated < day;
}

StockMove moveToDelistedList(StockMoveSite &site,
                             const std::string &abbrevPfo,
                             const DelistedList &list,
                             std::optional<DayNumber> unlessUpdatedSince)
{
    site.log("Transferring " + abbrevPfo + " to ZDELISTED");
    // Told once both stocks are let go: no box waits for the user while they are held.
    HeldReports untold;
    StockMove move = moveUnderLocks(site, abbrevPfo, list, unlessUpdatedSince, untold);
    untold.passOn(site.notifier);
    return move;
}

std::vector<StockMove> finishStockMoves(StockMoveSite &site)
{
    std::vector<StockMove> finished;
    for (const RecordedStockMove &recorded : recordedStockMoves(site.main)) {
        HeldReports untold;
        std::optional<StockMove> move = finishUnderLocks(site, recorded, untold);
        untold.passOn(site.notifier);
        if (move)
            finished.push_back(std::move(*move));
    }
    return finished;
}

} // namespace qb
