// Table definitions (fields in order, named indexes) and the operations on whole tables: create,
// drop, rename, exists, empty, copy, batch copy, row count.
//
// How a definition is kept in SQLite, so that opening a table finds it again in the file itself:
// - Column declared types: String(n) "CHAR(n)", Integer "INTEGER", Float "FLOAT", Currency
//   "CURRENCY REAL", DateTime "DATETIME REAL" (a day number), Boolean "BOOLEAN INTEGER" (0/1),
//   AutoInc "INTEGER PRIMARY KEY AUTOINCREMENT" (the row id; numbers are never reused). No column is
//   NOT NULL: NULL stays distinct from 0.
// - Each index is a SQLite index named "<table>~P~<name>" (the primary index; its name may be empty)
//   or "<table>~S~<name>"; primary and unique indexes are UNIQUE, case-insensitive ones use
//   COLLATE NOCASE on every column, descending ones DESC.
// - A table alone in a file of its own (a per-stock price table) is named kFileTableName there, so
//   the file can be copied and renamed without touching its content.
// Identifiers in SQL come only from definitions written in our own code; they are quoted all the same.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql_value.h"

namespace qb {

class Database;

inline constexpr const char *kFileTableName = "data";

enum class FieldType { String, Integer, Float, Currency, DateTime, Boolean, AutoInc };

struct FieldDef
{
    std::string name;
    FieldType type = FieldType::Integer;
    int size = 0; // characters of a String; 0 otherwise

    bool operator==(const FieldDef &) const = default;
};

enum IndexOption : unsigned {
    ixPrimary = 1,
    ixUnique = 2,
    ixCaseInsensitive = 4,
    ixDescending = 8,
};

struct IndexDef
{
    std::string name;                // may be empty for the primary index
    std::vector<std::string> fields; // in key order
    unsigned options = 0;            // IndexOption bits

    bool primary() const { return (options & ixPrimary) != 0; }
    bool unique() const { return (options & (ixPrimary | ixUnique)) != 0; }
    bool caseInsensitive() const { return (options & ixCaseInsensitive) != 0; }
    bool descending() const { return (options & ixDescending) != 0; }
    bool operator==(const IndexDef &) const = default;
};

struct TableDef
{
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;

    // The field's position (case-insensitive name), or -1.
    int fieldIndex(std::string_view field) const;
    // True when an index holds the field.
    bool isKeyField(std::size_t field) const;
    const IndexDef *findIndex(std::string_view index) const; // by name, case-insensitive
    const IndexDef *primaryIndex() const;
    bool operator==(const TableDef &) const = default;
};

// The value field number `field` of the table stores for v, as the class library's field setters
// convert it: texts cut to the field's size, numbers to the field's type, booleans 1 or 0; NULL stays
// NULL. A text too long for a field that an index holds is refused (DatabaseError): cut, it would make
// another key.
Value fieldValue(const TableDef &def, std::size_t field, const Value &v);

// Appends one row as a cursor's Append, field setters and Post would, without opening a cursor: each
// value converted by fieldValue, the other fields left NULL. Returns its row id; KeyViolation when it
// breaks a unique index, DatabaseError for a field the table does not have.
std::int64_t appendRow(Database &db,
                       std::string_view table,
                       std::initializer_list<std::pair<std::string_view, Value>> fields);

// "A;B;C" -> {"A", "B", "C"} (blanks around names dropped).
std::vector<std::string> splitFieldNames(std::string_view names);
std::string fieldTypeName(FieldType type);
// A quoted SQL identifier.
std::string quoteName(std::string_view name);
// The numbered parameter "?n".
std::string sqlParameter(std::size_t n);

// Creates the table, replacing an existing one of that name (rows and indexes), in one transaction.
// Throws DatabaseError on a definition the layer cannot hold (an AutoInc not alone in the primary
// index, a second AutoInc, an index on a missing field).
void createTable(Database &db, const TableDef &def);
// Creates the table when it is missing, looking again within the write transaction (another program
// may make it meanwhile); a table that exists is left as it is.
void createTableIfMissing(Database &db, const TableDef &def);
// Adds to the existing table, at its end, the fields of the definition that it lacks (empty in every
// row), looking again within the write transaction: a table made by an earlier version takes the
// fields added since.
void addMissingFields(Database &db, const TableDef &def);
// The definition stored in the file; throws DatabaseError when the table does not exist.
TableDef readTableDef(Database &db, std::string_view table);
bool tableExists(Database &db, std::string_view table);
void dropTable(Database &db, std::string_view table); // no error when missing
// Adds an index to an existing table.
void addIndex(Database &db, std::string_view table, const IndexDef &index);
// Rebuilds every index of the table from its rows (the engine's index regeneration); DatabaseError when
// the table is missing or a unique index does not hold for the rows.
void reindexTable(Database &db, std::string_view table);
void renameTable(Database &db, std::string_view from, std::string_view to);
void emptyTable(Database &db, std::string_view table);
std::int64_t rowCount(Database &db, std::string_view table);
// A new table `to` with the structure and rows of `from` (replacing `to`).
void copyTable(Database &db, std::string_view from, std::string_view to);

enum class BatchMode {
    Copy,   // the destination is created anew with the source's structure, then filled
    Append, // rows are added to the existing destination, fields matched by position
};
// Copies every row of `from` (in srcDb) into `to` (in dstDb, which may be the same database) in one
// transaction of the destination; returns the rows copied. An AutoInc destination field keeps the
// source's number in Copy mode and takes a new one in Append mode.
std::int64_t batchMove(
    Database &srcDb, std::string_view from, Database &dstDb, std::string_view to, BatchMode mode);

} // namespace qb
