// Snapshots of tables and queries for the graph.
#include "graph/graph_data_set.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analysis/stock_price_table.h"
#include "platform/cursor_move.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/number_format.h"
#include "platform/query.h"

namespace qb {
namespace {

// Each call returns the next id, counting from 1, and the counter is atomic, so no two snapshots
// share an id and a default bookmark's 0 never matches a loaded one.
std::uint64_t nextSnapshot()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

bool isText(const Value &value)
{
    // Blobs count as text, so a blob in any row makes its column a text column.
    return value.kind() == Value::Kind::Text || value.kind() == Value::Kind::Blob;
}

} // namespace

void GraphDataSet::beginSnapshot(std::vector<Column> columns)
{
    columns_ = std::move(columns);
    // Slots number the string columns in order: column types Float, String, Float, String give
    // slots -1, 0, -1, 1 and textFields_ 2.
    textSlot_.assign(columns_.size(), -1);
    textFields_ = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].type == FieldType::String)
            textSlot_[i] = static_cast<int>(textFields_++);
    numbers_.clear();
    texts_.clear();
    rows_ = 0;
    // A fresh id makes every bookmark taken before this load fail BookmarkValid.
    snapshot_ = nextSnapshot();
}

void GraphDataSet::loadStockPriceTable(Database &db)
{
    const TableDef &def = stockPriceTableDef();
    std::vector<Column> columns;
    std::string sql = "SELECT ";
    for (const FieldDef &field : def.fields) {
        if (!columns.empty())
            sql += ',';
        sql += quoteName(field.name);
        columns.push_back({field.name, field.type});
    }
    // The rowid tiebreak gives rows with equal dates a fixed order, so reloads come back in the
    // same order.
    sql += " FROM " + quoteName(kFileTableName) + " ORDER BY " + quoteName("STKDATE") + ", rowid";
    Statement select(db, sql);
    beginSnapshot(std::move(columns));
    const int fields = fieldCount();
    while (select.step()) {
        for (int i = 0; i < fields; ++i)
            numbers_.push_back(select.columnDouble(i));
        ++rows_;
    }
    noteDayOrder();
    First();
}

void GraphDataSet::loadQuery(Query &query)
{
    query.Open();
    std::vector<Column> columns;
    for (int i = 0; i < query.fieldCount(); ++i)
        columns.push_back({query.fieldName(i), FieldType::Float});
    // This first pass reads every row only to set column types, so any text in any row turns that
    // column into a String column before the values are stored.
    for (query.First(); !query.Eof(); query.Next())
        for (int i = 0; i < query.fieldCount(); ++i)
            if (isText(query.Fields(i)))
                columns[static_cast<std::size_t>(i)].type = FieldType::String;
    beginSnapshot(std::move(columns));
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.fieldCount(); ++i) {
            const Value &value = query.Fields(i);
            if (textSlot_[static_cast<std::size_t>(i)] >= 0) {
                texts_.push_back(value.toText());
                // A text cell still pushes a 0 into numbers_ so that numbers_ stays rows by fields
                // and the cell() indexing holds.
                numbers_.push_back(0);
            } else {
                numbers_.push_back(value.toFloat());
            }
        }
        ++rows_;
    }
    query.Close();
    noteDayOrder();
    First();
}

void GraphDataSet::noteDayOrder()
{
    // Only a numeric field 0 can count as a date column; an empty snapshot or a text first column
    // is never treated as ascending.
    daysAscending_ = !columns_.empty() && textSlot_[0] < 0;
    const std::size_t fields = columns_.size();
    for (std::size_t row = 0; daysAscending_ && row < rows_; ++row) {
        const double day = std::floor(numbers_[row * fields]);
        // A NaN day makes the result false; otherwise each whole day must be at least the one
        // before, so floors 3, 3, 4 (from 3.2, 3.9, 4.1) keep it true.
        daysAscending_ = !std::isnan(day)
                         && (row == 0 || std::floor(numbers_[(row - 1) * fields]) <= day);
    }
}

const GraphDataSet::Column &GraphDataSet::column(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(field));
    return columns_[static_cast<std::size_t>(field)];
}

int GraphDataSet::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string &n = columns_[i].name;
        if (n.size() == name.size() && ::strncasecmp(n.data(), name.data(), n.size()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::size_t GraphDataSet::cell(int field) const
{
    // The call is made only for its range check, which throws DatabaseError before the index is
    // computed.
    column(field);
    // For example, pos 2 with 5 fields and field 1 gives cell 11.
    return static_cast<std::size_t>(pos_) * columns_.size() + static_cast<std::size_t>(field);
}

double GraphDataSet::asFloat(int field) const
{
    if (rows_ == 0)
        return 0;
    const std::size_t at = cell(field);
    const int slot = textSlot_[static_cast<std::size_t>(field)];
    if (slot < 0)
        return numbers_[at];
    // Text cells are stored apart from numbers at pos times textFields_ plus slot, so their 0 in
    // numbers_ is never read.
    return Value(texts_[static_cast<std::size_t>(pos_) * textFields_ + slot]).toFloat();
}

std::string GraphDataSet::asString(int field) const
{
    if (rows_ == 0)
        return {};
    const std::size_t at = cell(field);
    const int slot = textSlot_[static_cast<std::size_t>(field)];
    if (slot < 0)
        return formatGeneral(numbers_[at], 15);
    return texts_[static_cast<std::size_t>(pos_) * textFields_ + slot];
}

void GraphDataSet::First()
{
    pos_ = 0;
    // Bof is set but Eof is set only when there are no rows, so a loop that tests Eof still reads
    // the first row.
    bof_ = true;
    eof_ = rows_ == 0;
}

void GraphDataSet::Last()
{
    pos_ = rows_ == 0 ? 0 : static_cast<std::ptrdiff_t>(rows_) - 1;
    eof_ = true;
    bof_ = rows_ == 0;
}

int GraphDataSet::MoveBy(int distance)
{
    if (rows_ == 0)
        return 0;
    // moveCursor clamps pos_ to 0 through rows minus one and updates bof_ and eof_.
    return moveCursor(pos_, 0, static_cast<std::ptrdiff_t>(rows_) - 1, distance, bof_, eof_);
}

GraphDataSet::Bookmark GraphDataSet::GetBookmark() const
{
    if (rows_ == 0)
        throw DatabaseError("No current record");
    return {snapshot_, static_cast<std::size_t>(pos_)};
}

bool GraphDataSet::BookmarkValid(const Bookmark &bookmark) const
{
    return bookmark.snapshot == snapshot_ && bookmark.row < rows_;
}

void GraphDataSet::GotoBookmark(const Bookmark &bookmark)
{
    if (!BookmarkValid(bookmark))
        throw DatabaseError("Record not found");
    pos_ = static_cast<std::ptrdiff_t>(bookmark.row);
    bof_ = eof_ = false;
}

bool GraphDataSet::Locate(double day)
{
    const double wanted = std::floor(day);
    const std::size_t fields = columns_.size();
    // With no fields or a text date column there is nothing to compare, so the cursor stays put
    // and the result is false.
    if (fields == 0 || textSlot_[0] >= 0)
        return false;
    std::size_t row = 0, end = rows_;
    if (daysAscending_) {
        // The first row not before the day, halving the rows; only it can be of the day.
        std::size_t count = rows_;
        // For floors 1, 2, 2, 5 and wanted 2: half 2 at floor 2 gives count 2; half 1 at floor 2
        // gives count 1; half 0 at floor 1 gives row 1 and count 0.
        while (count > 0) {
            const std::size_t half = count / 2;
            if (std::floor(numbers_[(row + half) * fields]) < wanted) {
                row += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        // When the days are sorted, only the found row is checked; otherwise the loop scans every
        // row.
        end = std::min(row + 1, rows_);
    }
    for (; row < end; ++row) {
        if (std::floor(numbers_[row * fields]) == wanted) {
            pos_ = static_cast<std::ptrdiff_t>(row);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

} // namespace qb
