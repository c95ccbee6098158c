// The record of unfinished moves of stocks to their delisted lists.
#include "database/stock_move_journal.h"

#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// One definition serves both the table's creation and the adding of its missing fields. Its only
// index is primary on FROMKEY, so each stock has at most one record.
const TableDef &journalDef()
{
    static const TableDef def{kStockMovesTable,
                              {{"FROMKEY", FieldType::String, 20},
                               {"FROMCODE", FieldType::String, 10},
                               {"TOKEY", FieldType::String, 20},
                               {"TOCODE", FieldType::String, 10},
                               {"DESCRIP", FieldType::String, 50},
                               {"MERGED", FieldType::Boolean, 0},
                               {"ASKAGAIN", FieldType::DateTime, 0}},
                              {{"", {"FROMKEY"}, ixPrimary}}};
    return def;
}

// The column order is the one recordOf reads by index (0 to 6) and the one the insert binds as ?1
// to ?7, so all three must change together.
constexpr const char *kColumns = "FROMKEY, FROMCODE, TOKEY, TOCODE, DESCRIP, MERGED, ASKAGAIN";

RecordedStockMove recordOf(const Statement &s)
{
    // MERGED counts as true for any nonzero integer. A NULL ASKAGAIN becomes no day, and any other
    // value is read as a double and narrowed to a float.
    return {s.column(0).toText(),
            s.column(1).toText(),
            s.column(2).toText(),
            s.column(3).toText(),
            s.column(4).toText(),
            s.columnInteger(5) != 0,
            s.columnIsNull(6) ? std::nullopt : std::optional(static_cast<float>(s.columnDouble(6)))};
}

} // namespace

void makeStockMoveJournal(Database &main)
{
    // The table is created first, so that addMissingFields always finds one; on a table made by an
    // earlier definition, only the fields it lacks are added.
    createTableIfMissing(main, journalDef());
    addMissingFields(main, journalDef());
}

void recordStockMove(Database &main, const RecordedStockMove &move)
{
    Transaction t(main);
    // The journal is made inside the same transaction, so a first move's new table and its record
    // are committed together.
    makeStockMoveJournal(main);
    // The FROMKEY primary index turns INSERT OR REPLACE into an overwrite. A second record of a
    // stock replaces every field, MERGED and ASKAGAIN included.
    Statement(main,
              std::string("INSERT OR REPLACE INTO ") + quoteName(kStockMovesTable) + " (" + kColumns
                  + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, Value(move.fromKey))
        .bind(2, Value(move.fromCode))
        .bind(3, Value(move.toKey))
        .bind(4, Value(move.toCode))
        .bind(5, Value(move.listDescription))
        .bindInteger(6, move.merged ? 1 : 0)
        .bind(7, move.askAgainFrom ? Value(static_cast<double>(*move.askAgainFrom)) : Value())
        .run();
    t.commit();
}

void markStockMoveMerged(Database &main, const std::string &fromKey)
{
    Transaction t(main);
    // A stock with no record matches no row, and the update then changes nothing.
    Statement(main, "UPDATE " + quoteName(kStockMovesTable) + " SET MERGED = 1 WHERE FROMKEY = ?1")
        .bind(1, Value(fromKey))
        .run();
    t.commit();
}

void dropStockMove(Database &main, const std::string &fromKey)
{
    // Without the table there is no record to drop, so nothing is written.
    if (!tableExists(main, kStockMovesTable))
        return;
    Statement(main, "DELETE FROM " + quoteName(kStockMovesTable) + " WHERE FROMKEY = ?1")
        .bind(1, Value(fromKey))
        .run();
}

// The records are read in one read transaction: another program may drop the table between a look for
// it and the reading of it.
std::optional<RecordedStockMove> recordedStockMove(Database &main, const std::string &fromKey)
{
    Transaction reading(main, Transaction::Kind::Read);
    if (!tableExists(main, kStockMovesTable))
        return std::nullopt;
    Statement s(main,
                std::string("SELECT ") + kColumns + " FROM " + quoteName(kStockMovesTable)
                    + " WHERE FROMKEY = ?1");
    s.bind(1, Value(fromKey));
    if (!s.step())
        return std::nullopt;
    return recordOf(s);
}

std::vector<RecordedStockMove> recordedStockMoves(Database &main)
{
    std::vector<RecordedStockMove> moves;
    Transaction reading(main, Transaction::Kind::Read);
    if (!tableExists(main, kStockMovesTable))
        return moves;
    Statement s(main,
                std::string("SELECT ") + kColumns + " FROM " + quoteName(kStockMovesTable)
                    + " ORDER BY FROMKEY");
    // The rows come out in FROMKEY order, so moves are returned sorted by the stock's old key.
    while (s.step())
        moves.push_back(recordOf(s));
    return moves;
}

} // namespace qb
