// The quick check and the rebuild of a damaged database file.
#include "platform/database_repair.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// One row of sqlite_master: the entry's type (table, index, view or trigger), its name and the
// CREATE statement that rebuildDatabase runs again.
struct SchemaEntry
{
    std::string type, name, sql;
};

// Lists the schema entries that carry SQL text, in rowid order, which rebuildDatabase replays as
// it stands. SQLite's own objects are left out: names starting with sqlite_ (the underscore is
// escaped so LIKE does not take it as a wildcard) and automatic indexes, whose sql is NULL.
std::vector<SchemaEntry> schemaOf(Database &db)
{
    std::vector<SchemaEntry> entries;
    Statement s(db,
                "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    while (s.step())
        entries.push_back({s.column(0).toText(), s.column(1).toText(), s.column(2).toText()});
    return entries;
}

// The table's columns but an INTEGER PRIMARY KEY, which is the row id itself.
std::vector<std::string> columnsBesideTheRowid(Database &db, const std::string &table)
{
    // All columns are read before any is chosen. A key column is the row id only when it is the
    // table's one key column, and the number of key columns is known only at the end.
    std::vector<std::string> names, types;
    std::vector<bool> key;
    int keyColumns = 0;
    Statement s(db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    s.bind(1, Value(table));
    while (s.step()) {
        names.push_back(s.column(0).toText());
        types.push_back(s.column(1).toText());
        key.push_back(s.columnInteger(2) > 0);
        keyColumns += key.back() ? 1 : 0;
    }
    std::vector<std::string> columns;
    // For example, (id INTEGER PRIMARY KEY, name TEXT) gives [name], since id is the row id
    // itself. A key made of two INTEGER columns keeps both columns, because keyColumns is 2.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!(key[i] && keyColumns == 1 && types[i] == "INTEGER"))
            columns.push_back(names[i]);
    return columns;
}

// Copies the table's rows read in one direction of row ids until the end or the first read error;
// false after an error.
bool copyRows(
    Database &from, Database &to, const std::string &table, bool ascending, std::int64_t &rows)
{
    // The row id comes first as ?1 and each other column follows, numbered from 2. The read's
    // column i therefore binds the insert's parameter i + 1, so the row keeps its row id in the
    // copy.
    const std::vector<std::string> columns = columnsBesideTheRowid(from, table);
    std::string list = "rowid";
    std::string parameters = "?1";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        list += ", " + quoteName(columns[i]);
        parameters += ", " + sqlParameter(i + 2);
    }
    Statement read(from,
                   "SELECT " + list + " FROM " + quoteName(table) + " ORDER BY rowid"
                       + (ascending ? "" : " DESC"));
    // OR IGNORE lets a row the unique indexes do not take be left out instead of ending the copy.
    // It also covers the backward pass reaching a row id that the forward pass already copied.
    Statement insert(to,
                     "INSERT OR IGNORE INTO " + quoteName(table) + "(" + list + ") VALUES("
                         + parameters + ")");
    try {
        while (read.step()) {
            for (int i = 0; i < read.columnCount(); ++i)
                insert.bind(i + 1, read.column(i));
            // rows is the caller's counter, so the forward and backward passes add to the same
            // total.
            rows += insert.run();
        }
        return true;
    } catch (const DatabaseDamaged &) {
        return false;
    }
}

// The copied inserts have already moved the target's counters up to the highest row id copied. The
// seq < ?2 test therefore only raises a counter: with rows up to 120 copied, a damaged counter of
// 150 gives 150, while one of 100 leaves 120. A table the target lacks matches no row.
void carrySequences(Database &from, Database &to)
{
    try {
        Statement read(from, "SELECT name, seq FROM sqlite_sequence");
        Statement raise(to, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
        while (read.step())
            raise.bind(1, read.column(0)).bind(2, read.column(1)).run();
    } catch (const DatabaseError &) {
        // Counters that cannot be read start from the rows copied.
    }
}

} // namespace

// With an empty table name the whole file is checked; otherwise only that table and its indexes
// are checked.
std::vector<std::string> quickCheck(Database &db, const std::string &table)
{
    Statement check(db,
                    table.empty() ? std::string("PRAGMA quick_check")
                                  : "PRAGMA quick_check(" + quoteName(table) + ")");
    std::vector<std::string> findings;
    try {
        // A whole file answers with the single line "ok", so findings stays empty.
        while (check.step()) {
            const std::string line = check.column(0).toText();
            if (line != "ok")
                findings.push_back(line);
        }
    } catch (const DatabaseDamaged &e) {
        // The check itself ran into the damage.
        findings.push_back(e.what());
    }
    return findings;
}

std::vector<RebuiltTable> rebuildDatabase(Database &damaged, const std::filesystem::path &target)
{
    // The schema is read before the target is touched, so a schema that cannot be read throws
    // while any file at target is still in place.
    const std::vector<SchemaEntry> schema = schemaOf(damaged);
    // The target goes together with its WAL, shared-memory and rollback journal files. A journal
    // left beside the old file must not be taken up by the new database at that path.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path file = target;
        file += suffix;
        std::filesystem::remove(file);
    }
    Database rebuilt(target);
    // The whole rebuild is one transaction, committed only after every table, counter, view and
    // trigger is in place.
    Transaction transaction(rebuilt);
    // Tables and indexes come before the rows, so the unique indexes already filter the copy.
    // Views and triggers come after the rows, so no trigger fires on a copied row.
    for (const SchemaEntry &entry : schema)
        if (entry.type == "table" || entry.type == "index")
            rebuilt.exec(entry.sql);
    std::vector<RebuiltTable> tables;
    for (const SchemaEntry &entry : schema) {
        if (entry.type != "table")
            continue;
        RebuiltTable table{entry.name};
        // The check runs on the damaged file before its rows are read.
        table.indexed = quickCheck(damaged, entry.name).empty();
        // Forward to the first page that cannot be read, then backward to it from the end.
        if (!copyRows(damaged, rebuilt, entry.name, true, table.rows)) {
            table.damaged = true;
            // The backward pass's own outcome is not looked at. A second damaged region stops it
            // too, and the rows between the two stopping points are lost.
            copyRows(damaged, rebuilt, entry.name, false, table.rows);
        }
        tables.push_back(std::move(table));
    }
    // This runs after every table is filled, so each counter is compared with its final row ids.
    carrySequences(damaged, rebuilt);
    for (const SchemaEntry &entry : schema)
        if (entry.type == "view" || entry.type == "trigger")
            rebuilt.exec(entry.sql);
    transaction.commit();
    return tables;
}

} // namespace qb
