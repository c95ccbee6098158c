// SQL run with named parameters (":name") bound as values, never pasted into the text. A SELECT keeps
// its rows in memory and is walked like a table (First/Next/Prior/Last/MoveBy with the same Bof/Eof
// rules as Table); other statements run with ExecSQL. Queries that edit rows use a Table with a
// filter instead (see Table::setFilter), which posts by row id.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql_value.h"

namespace qb {

class Database;

class Query
{
public:
    explicit Query(Database &db, std::string sql = {});

    void SetSql(std::string sql); // closes the query and forgets the parameters
    const std::string &sql() const { return sql_; }
    void ParamByName(std::string_view name, Value value);

    void Open();
    void Close();
    bool Active() const { return active_; }
    // Runs a statement that returns no rows; returns the rows it changed.
    int ExecSQL();

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return rows_.empty() ? -1 : static_cast<int>(pos_) + 1; }

    int fieldCount() const { return static_cast<int>(names_.size()); }
    const std::string &fieldName(int i) const { return names_.at(static_cast<std::size_t>(i)); }
    int FieldIndex(std::string_view name) const; // case-insensitive; -1 when missing
    // The current row's value (NULL when there is none); throws DatabaseError for an unknown field.
    const Value &FieldByName(std::string_view name) const;
    const Value &Fields(int i) const;
    // The value of a field of any row (0-based), without moving the cursor: for grids that show every
    // row. DatabaseError for a row or field outside the result.
    const Value &Cell(int row, int field) const;

private:
    void bindAll(class Statement &s) const;

    Database &db_;
    std::string sql_;
    std::vector<std::pair<std::string, Value>> params_;
    bool active_ = false;
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
    std::ptrdiff_t pos_ = 0;
    bool bof_ = true, eof_ = true;
};

} // namespace qb
