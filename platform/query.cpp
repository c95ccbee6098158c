// SQL queries with bound parameters.
#include "platform/query.h"

#include <strings.h>

#include "platform/cursor_move.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

namespace {
// A static NULL, so Fields can return a reference when the result has no rows.
const Value kNull;
}

Query::Query(Database &db, std::string sql)
    : db_(db)
    , sql_(std::move(sql))
{}

void Query::SetSql(std::string sql)
{
    Close();
    sql_ = std::move(sql);
    params_.clear();
}

void Query::ParamByName(std::string_view name, Value value)
{
    std::string key(name);
    // Names are kept with a leading ':', so 'code' and ':code' are one parameter, and a later
    // value replaces the earlier one.
    if (key.empty() || key.front() != ':')
        key.insert(key.begin(), ':');
    for (auto &[n, v] : params_)
        if (n == key) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(std::move(key), std::move(value));
}

void Query::bindAll(Statement &s) const
{
    for (const auto &[name, value] : params_)
        s.bind(name, value);
    // Each parameter position from 1 to the count must match a stored name; otherwise
    // DatabaseError names the SQL.
    for (int i = 1; i <= s.parameterCount(); ++i) {
        bool bound = false;
        for (const auto &p : params_)
            bound = bound || s.parameterIndex(p.first) == i;
        if (!bound)
            throw DatabaseError("No value for a parameter of \"" + sql_ + "\"");
    }
}

void Query::Open()
{
    // Closing first means a failing prepare, bind or step leaves the query closed and empty.
    Close();
    Statement s(db_, sql_);
    bindAll(s);
    names_.clear();
    for (int i = 0; i < s.columnCount(); ++i)
        names_.push_back(s.columnName(i));
    // All rows are copied out before the statement is destroyed at the end of this method.
    while (s.step()) {
        std::vector<Value> row;
        row.reserve(names_.size());
        for (int i = 0; i < s.columnCount(); ++i)
            row.push_back(s.column(i));
        rows_.push_back(std::move(row));
    }
    active_ = true;
    First();
}

void Query::Close()
{
    active_ = false;
    rows_.clear();
    names_.clear();
    pos_ = 0;
    bof_ = eof_ = true;
}

int Query::ExecSQL()
{
    // Leaves the open rows and the cursor as they are.
    Statement s(db_, sql_);
    bindAll(s);
    return s.run();
}

void Query::First()
{
    pos_ = 0;
    bof_ = true;
    // Eof starts true only for an empty result.
    eof_ = rows_.empty();
}

void Query::Last()
{
    pos_ = rows_.empty() ? 0 : static_cast<std::ptrdiff_t>(rows_.size()) - 1;
    // Eof is true after Last even though the cursor sits on the last row; Bof is true only when
    // there are no rows.
    eof_ = true;
    bof_ = rows_.empty();
}

int Query::MoveBy(int distance)
{
    // With no rows nothing moves, and Bof and Eof keep their values.
    if (rows_.empty())
        return 0;
    return moveCursor(pos_, 0, static_cast<std::ptrdiff_t>(rows_.size()) - 1, distance, bof_, eof_);
}

int Query::FieldIndex(std::string_view name) const
{
    // Sizes are compared first, so strncasecmp over the name's length compares the whole names.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].size() == name.size()
            && ::strncasecmp(names_[i].data(), name.data(), name.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

const Value &Query::FieldByName(std::string_view name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw DatabaseError("Field '" + std::string(name) + "' not found");
    return Fields(i);
}

const Value &Query::Fields(int i) const
{
    if (i < 0 || i >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(i));
    // A closed query has no fields and throws above; an open but empty one gives NULL.
    return rows_.empty() ? kNull
                         : rows_[static_cast<std::size_t>(pos_)][static_cast<std::size_t>(i)];
}

const Value &Query::Cell(int row, int field) const
{
    if (row < 0 || row >= RecordCount())
        throw DatabaseError("Row index out of range: " + std::to_string(row));
    if (field < 0 || field >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(field));
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)];
}

} // namespace qb
