// Table definitions kept in SQLite's own schema, and whole-table operations.
#include "platform/table_def.h"

#include <strings.h>

#include <algorithm>

#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

namespace {

// Compares two names without letter case: the lengths must match first, so "Nam" never equals
// "Name", while "Name" and "NAME" compare equal.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Gives the type text written into CREATE TABLE and ALTER TABLE; fieldFromDeclared recognizes
// exactly these strings when reading a table back, so the two must change together. Under SQLite's
// affinity rules CHAR(n) stores text, FLOAT and the two REAL types store reals, and BOOLEAN
// INTEGER stores integers, while the AutoInc text makes the column the rowid alias.
std::string declaredType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::String:
        return "CHAR(" + std::to_string(f.size) + ")";
    case FieldType::Integer:
        return "INTEGER";
    case FieldType::Float:
        return "FLOAT";
    case FieldType::Currency:
        return "CURRENCY REAL";
    case FieldType::DateTime:
        return "DATETIME REAL";
    case FieldType::Boolean:
        return "BOOLEAN INTEGER";
    case FieldType::AutoInc:
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    }
    return "";
}

// Reverses declaredType. A declared type it does not recognize reads as Integer with size 0, and
// the caller decides whether the column is the rowid alias.
FieldDef fieldFromDeclared(std::string name, const std::string &type, bool rowidAlias)
{
    FieldDef f{std::move(name), FieldType::Integer, 0};
    if (rowidAlias)
        f.type = FieldType::AutoInc;
    else if (type.rfind("CHAR(", 0) == 0) {
        f.type = FieldType::String;
        // stoi reads the leading digits and stops at the closing parenthesis, so "CHAR(20)" gives
        // size 20.
        f.size = std::stoi(type.substr(5));
    } else if (type == "FLOAT")
        f.type = FieldType::Float;
    else if (type == "CURRENCY REAL")
        f.type = FieldType::Currency;
    else if (type == "DATETIME REAL")
        f.type = FieldType::DateTime;
    else if (type == "BOOLEAN INTEGER")
        f.type = FieldType::Boolean;
    return f;
}

// Index names in SQLite are shared by the whole database, so each index gets its table's name as a
// prefix, plus "~P~" for the primary index or "~S~" for others. For example, index ByName of table
// Cust becomes "Cust~S~ByName"; readTableDef parses this form back.
std::string sqlIndexName(std::string_view table, const IndexDef &index)
{
    return std::string(table) + (index.primary() ? "~P~" : "~S~") + index.name;
}

std::string createIndexSql(std::string_view table, const IndexDef &index)
{
    // The NOCASE and DESC options belong to the whole index, so every field of the index gets the
    // same collation and direction.
    std::string sql = index.unique() ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += quoteName(sqlIndexName(table, index)) + " ON " + quoteName(table) + "(";
    for (std::size_t i = 0; i < index.fields.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += quoteName(index.fields[i]);
        if (index.caseInsensitive())
            sql += " COLLATE NOCASE";
        if (index.descending())
            sql += " DESC";
    }
    return sql + ")";
}

// Validates a definition before anything is written. String fields need a positive size, a table
// has at most one AutoInc field, each index has fields and names only existing fields, and if
// there is a primary index next to an AutoInc field it must be that field alone. A table with no
// primary index passes the last check.
void checkDef(const TableDef &def)
{
    int autoIncs = 0;
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            ++autoIncs;
        if (f.type == FieldType::String && f.size <= 0)
            throw DatabaseError("Field " + f.name + " of " + def.name + " needs a size");
    }
    if (autoIncs > 1)
        throw DatabaseError("Table " + def.name + " has more than one AutoInc field");
    for (const IndexDef &index : def.indexes) {
        if (index.fields.empty())
            throw DatabaseError("Index " + index.name + " of " + def.name + " has no fields");
        for (const std::string &field : index.fields)
            if (def.fieldIndex(field) < 0)
                throw DatabaseError("Index " + index.name + " of " + def.name + " names no field "
                                    + field);
    }
    for (const FieldDef &f : def.fields) {
        if (f.type != FieldType::AutoInc)
            continue;
        const IndexDef *primary = def.primaryIndex();
        if (primary && !(primary->fields.size() == 1 && sameName(primary->fields[0], f.name)))
            throw DatabaseError("The primary index of " + def.name
                                + " must be its AutoInc field alone");
    }
}

// Returns the first column of the first row the statement yields.
std::int64_t scalar(Database &db, const std::string &sql)
{
    Statement s(db, sql);
    s.step();
    return s.columnInteger(0);
}

// Gives the table's indexes their names under the new table name, so the old names are free again. An
// index the rows no longer satisfy (a damaged table set aside) is dropped rather than failing the rename.
void renameIndexes(Database &db, const TableDef &def, std::string_view from, std::string_view to)
{
    // The drop happens before the recreation is tried, so when the CREATE fails and its
    // Transaction goes uncommitted, the catch leaves that index gone instead of aborting the
    // rename.
    for (const IndexDef &index : def.indexes) {
        db.exec("DROP INDEX " + quoteName(sqlIndexName(from, index)));
        Transaction step(db);
        try {
            db.exec(createIndexSql(to, index));
            step.commit();
        } catch (const DatabaseError &) {
        }
    }
}

} // namespace

// Searches field names in order, ignoring letter case; the first match wins and -1 means no field
// has that name.
int TableDef::fieldIndex(std::string_view field) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, field))
            return static_cast<int>(i);
    return -1;
}

// True when any index lists the field; fieldValue uses this to refuse to cut text that would
// change a key.
bool TableDef::isKeyField(std::size_t field) const
{
    for (const IndexDef &index : indexes)
        for (const std::string &name : index.fields)
            if (sameName(name, fields[field].name))
                return true;
    return false;
}

const IndexDef *TableDef::findIndex(std::string_view index) const
{
    for (const IndexDef &i : indexes)
        if (sameName(i.name, index))
            return &i;
    return nullptr;
}

// Returns the first primary index; readTableDef moves it to the front of the list.
const IndexDef *TableDef::primaryIndex() const
{
    for (const IndexDef &i : indexes)
        if (i.primary())
            return &i;
    return nullptr;
}

// Splits on ';', trims spaces at both ends of each part and drops empty parts. Because the loop
// runs while start <= size, the part after the last ';' is still read. "A; B;;" gives {"A", "B"},
// and an empty string gives an empty list.
std::vector<std::string> splitFieldNames(std::string_view names)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string_view::npos)
            end = names.size();
        std::string_view part = names.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

std::string fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return "String";
    case FieldType::Integer:
        return "Integer";
    case FieldType::Float:
        return "Float";
    case FieldType::Currency:
        return "Currency";
    case FieldType::DateTime:
        return "DateTime";
    case FieldType::Boolean:
        return "Boolean";
    case FieldType::AutoInc:
        return "AutoInc";
    }
    return "";
}

// Converts a value to the form its field stores. NULL passes through for every type. Text longer
// than the field's size is cut to size, for example "Hello world" in a 5-character field becomes
// "Hello", but for a field used in any index it throws instead. Booleans become true for any
// nonzero integer, and Float, Currency and DateTime are all stored as reals.
Value fieldValue(const TableDef &def, std::size_t index, const Value &v)
{
    if (v.isNull())
        return Value();
    const FieldDef &field = def.fields[index];
    switch (field.type) {
    case FieldType::String: {
        std::string text = v.toText();
        if (text.size() > static_cast<std::size_t>(field.size)) {
            if (def.isKeyField(index))
                throw DatabaseError("\"" + text + "\" is longer than the "
                                    + std::to_string(field.size) + " characters of the key field "
                                    + field.name + " of " + def.name);
            text.resize(static_cast<std::size_t>(field.size));
        }
        return Value(std::move(text));
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Value(v.toInteger());
    case FieldType::Boolean:
        return Value(v.toInteger() != 0);
    default:
        return Value(v.toFloat());
    }
}

// Reads the definition on every call and inserts only the named fields, converted by fieldValue.
// The other columns get SQLite's defaults, and the AutoInc column gets a new id. The statement is
// looked up by its text, so repeated calls with the same field list share it. Returns the new
// row's id.
std::int64_t appendRow(Database &db,
                       std::string_view table,
                       std::initializer_list<std::pair<std::string_view, Value>> fields)
{
    const TableDef def = readTableDef(db, table);
    std::string columns, parameters;
    std::vector<Value> values;
    for (const auto &[name, value] : fields) {
        const int i = def.fieldIndex(name);
        if (i < 0)
            throw DatabaseError("Field '" + std::string(name) + "' not found");
        if (!values.empty()) {
            columns += ", ";
            parameters += ", ";
        }
        columns += quoteName(def.fields[static_cast<std::size_t>(i)].name);
        values.push_back(fieldValue(def, static_cast<std::size_t>(i), value));
        // Parameters are numbered ?1, ?2, … in the order of the values, matching the bind indexes
        // below.
        parameters += sqlParameter(values.size());
    }
    Statement &insert = db.cached("INSERT INTO " + quoteName(def.name) + "(" + columns + ") VALUES("
                                  + parameters + ")");
    for (std::size_t i = 0; i < values.size(); ++i)
        insert.bind(static_cast<int>(i + 1), values[i]);
    insert.run();
    return db.lastInsertRowid();
}

// Wraps the name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
std::string quoteName(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Gives a numbered parameter, for example "?3" for n = 3.
std::string sqlParameter(std::size_t n)
{
    std::string p(1, '?');
    p += std::to_string(n);
    return p;
}

// Replaces any existing table of that name. checkDef runs before any statement, so an invalid
// definition leaves the database unchanged. The drop, create and index statements share one
// transaction.
void createTable(Database &db, const TableDef &def)
{
    checkDef(def);
    std::string sql = "CREATE TABLE " + quoteName(def.name) + "(";
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += quoteName(def.fields[i].name) + " " + declaredType(def.fields[i]);
    }
    sql += ")";
    Transaction t(db);
    db.exec("DROP TABLE IF EXISTS " + quoteName(def.name));
    db.exec(sql);
    for (const IndexDef &index : def.indexes)
        db.exec(createIndexSql(def.name, index));
    t.commit();
}

// The check is repeated inside the transaction, so a table that appeared between the first check
// and the transaction is not dropped and recreated by createTable.
void createTableIfMissing(Database &db, const TableDef &def)
{
    if (tableExists(db, def.name))
        return;
    Transaction t(db);
    if (!tableExists(db, def.name))
        createTable(db, def);
    t.commit();
}

// Adds each defined field whose name, ignoring case, the stored table lacks; existing fields keep
// their type and size. The missing list is computed again inside the transaction so it reflects
// the table as it is then. Existing rows get NULL in the new columns.
void addMissingFields(Database &db, const TableDef &def)
{
    const auto missing = [&] {
        const TableDef stored = readTableDef(db, def.name);
        std::vector<FieldDef> fields;
        for (const FieldDef &field : def.fields)
            if (stored.fieldIndex(field.name) < 0)
                fields.push_back(field);
        return fields;
    };
    if (missing().empty())
        return;
    Transaction t(db);
    for (const FieldDef &field : missing())
        db.exec("ALTER TABLE " + quoteName(def.name) + " ADD COLUMN " + quoteName(field.name) + " "
                + declaredType(field));
    t.commit();
}

bool tableExists(Database &db, std::string_view table)
{
    return db.tableExists(table);
}

// Looks the table up ignoring letter case and keeps its stored spelling. A column is taken as
// AutoInc only when it is the single primary-key column and its declared type is exactly
// "INTEGER", which is how SQLite reports the type declaredType writes for AutoInc.
TableDef readTableDef(Database &db, std::string_view table)
{
    TableDef def;
    {
        Statement
            s(db,
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name = :t COLLATE NOCASE");
        s.bind(1, Value(std::string(table)));
        if (!s.step())
            throw DatabaseError("Table does not exist: " + std::string(table));
        def.name = s.column(0).toText();
    }
    {
        Statement s(db, "SELECT name, type, pk FROM pragma_table_info(:t) ORDER BY cid");
        s.bind(1, Value(def.name));
        int pkColumns = 0;
        std::vector<std::pair<std::string, std::string>> columns;
        std::vector<bool> pk;
        while (s.step()) {
            columns.emplace_back(s.column(0).toText(), s.column(1).toText());
            pk.push_back(s.columnInteger(2) > 0);
            if (pk.back())
                ++pkColumns;
        }
        for (std::size_t i = 0; i < columns.size(); ++i)
            def.fields.push_back(
                fieldFromDeclared(columns[i].first,
                                  columns[i].second,
                                  pk[i] && pkColumns == 1 && columns[i].second == "INTEGER"));
    }
    const std::string prefix = def.name + "~";
    // Indexes in the order they were created, which is the order of their definition.
    Statement list(db,
                   "SELECT m.name, l.\"unique\" FROM sqlite_master m JOIN pragma_index_list(:t) l "
                   "ON l.name = m.name "
                   "WHERE m.type = 'index' AND m.tbl_name = :t ORDER BY m.rowid");
    list.bind(":t", Value(def.name));
    while (list.step()) {
        const std::string sqlName = list.column(0).toText();
        // Only indexes named "<table>~<kind>~<name>" are read, which skips SQLite's automatic
        // indexes. The name begins two characters after the prefix, so "Cust~S~ByName" yields kind
        // 'S' and name "ByName".
        if (sqlName.size() < prefix.size() + 2
            || !sameName(sqlName.substr(0, prefix.size()), prefix))
            continue;
        const char kind = sqlName[prefix.size()];
        IndexDef index;
        index.name = sqlName.substr(prefix.size() + 2);
        // The 'P' kind marks the primary index; for any other index, SQLite's unique flag decides
        // whether it is unique.
        if (kind == 'P')
            index.options |= ixPrimary;
        else if (list.columnInteger(1) != 0)
            index.options |= ixUnique;
        // key = 1 leaves out the rowid entry that index_xinfo also lists. One descending or NOCASE
        // field sets that option for the whole index.
        Statement cols(
            db,
            "SELECT name, \"desc\", coll FROM pragma_index_xinfo(:i) WHERE key = 1 ORDER BY seqno");
        cols.bind(1, Value(sqlName));
        while (cols.step()) {
            index.fields.push_back(cols.column(0).toText());
            if (cols.columnInteger(1) != 0)
                index.options |= ixDescending;
            if (sameName(cols.column(2).toText(), "NOCASE"))
                index.options |= ixCaseInsensitive;
        }
        def.indexes.push_back(std::move(index));
    }
    // Keep the primary index first, as definitions list it.
    std::stable_partition(def.indexes.begin(), def.indexes.end(), [](const IndexDef &i) {
        return i.primary();
    });
    return def;
}

void dropTable(Database &db, std::string_view table)
{
    db.exec("DROP TABLE IF EXISTS " + quoteName(table));
}

void addIndex(Database &db, std::string_view table, const IndexDef &index)
{
    db.exec(createIndexSql(table, index));
}

// The existence check gives a clear error before REINDEX runs; the main. prefix limits REINDEX to
// the main database.
void reindexTable(Database &db, std::string_view table)
{
    if (!db.tableExists(table))
        throw DatabaseError("Table does not exist: " + std::string(table));
    db.exec("REINDEX main." + quoteName(table));
}

// SQLite keeps the indexes attached under their old names after a rename, so renameIndexes gives
// them names under the new prefix. def.name is the stored spelling, even when from differs in
// letter case.
void renameTable(Database &db, std::string_view from, std::string_view to)
{
    TableDef def = readTableDef(db, from);
    Transaction t(db);
    db.exec("ALTER TABLE " + quoteName(def.name) + " RENAME TO " + quoteName(to));
    renameIndexes(db, def, def.name, to);
    t.commit();
}

void emptyTable(Database &db, std::string_view table)
{
    db.exec("DELETE FROM " + quoteName(table));
}

std::int64_t rowCount(Database &db, std::string_view table)
{
    return scalar(db, "SELECT count(*) FROM " + quoteName(table));
}

// Copies the definition under the new name, so createTable replaces any existing target and
// recreates the indexes under the target's prefix. SELECT * works because both tables have the
// same columns in the same order, and AutoInc values are copied unchanged.
void copyTable(Database &db, std::string_view from, std::string_view to)
{
    TableDef def = readTableDef(db, from);
    def.name = std::string(to);
    Transaction t(db);
    createTable(db, def);
    db.exec("INSERT INTO " + quoteName(to) + " SELECT * FROM " + quoteName(from));
    t.commit();
}

// Copy mode first builds the target from the source definition; other modes use the existing
// target. Columns are paired by position up to the shorter field count, not by name. In Append
// mode the target's AutoInc columns are skipped so the new rows get fresh ids. Source rows are
// copied in rowid order, and the count copied is returned.
std::int64_t batchMove(
    Database &srcDb, std::string_view from, Database &dstDb, std::string_view to, BatchMode mode)
{
    TableDef source = readTableDef(srcDb, from);
    Transaction t(dstDb);
    if (mode == BatchMode::Copy) {
        TableDef target = source;
        target.name = std::string(to);
        createTable(dstDb, target);
    }
    TableDef target = readTableDef(dstDb, to);
    const std::size_t n = std::min(source.fields.size(), target.fields.size());
    std::string select = "SELECT ", insert = "INSERT INTO " + quoteName(target.name) + "(",
                values = ") VALUES(";
    std::size_t bound = 0;
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < n; ++i) {
        if (mode == BatchMode::Append && target.fields[i].type == FieldType::AutoInc)
            continue;
        if (bound > 0) {
            select += ", ";
            insert += ", ";
            values += ", ";
        }
        select += quoteName(source.fields[i].name);
        insert += quoteName(target.fields[i].name);
        values += sqlParameter(++bound);
        columns.push_back(i);
    }
    std::int64_t copied = 0;
    if (bound == 0)
        return copied;
    Statement read(srcDb, select + " FROM " + quoteName(source.name) + " ORDER BY rowid");
    Statement write(dstDb, insert + values + ")");
    while (read.step()) {
        // Column c of the read statement goes to parameter c + 1, since both lists were built in
        // the same order, and values are bound without fieldValue conversion.
        for (std::size_t c = 0; c < columns.size(); ++c)
            write.bind(static_cast<int>(c + 1), read.column(static_cast<int>(c)));
        write.run();
        ++copied;
    }
    t.commit();
    return copied;
}

} // namespace qb
