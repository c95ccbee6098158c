// What a graph reads: an in-memory snapshot of a table or a query, read in one statement, walked with
// the class library's cursor rules (First/Last/Next/Prior/MoveBy with Bof and Eof as a table cursor
// sets them) and read by field number. The graph never writes; the view reloads the snapshot when it
// re-targets the graph or the table changes. A NULL reads 0. A bookmark names a row of one snapshot
// only: after a reload it is no longer valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table_def.h"

namespace qb {

class Database;
class Query;

class GraphDataSet
{
public:
    struct Column
    {
        std::string name;
        FieldType type; // String for text, Currency for money, Float, DateTime or Integer otherwise
    };
    struct Bookmark
    {
        std::uint64_t snapshot = 0;
        std::size_t row = 0;
        friend bool operator==(const Bookmark &, const Bookmark &) = default;
    };

    // Every row of the price table of a price-table file open in db: its fields in the order of the
    // price-table definition, its rows by STKDATE (NULL dates first, equal dates by row id).
    void loadStockPriceTable(Database &db);
    // Every row the query gives (it is opened, read and closed). A column holding any text is a text
    // column; the others are numbers.
    void loadQuery(Query &query);

    int fieldCount() const { return static_cast<int>(columns_.size()); }
    const Column &column(int field) const;       // DatabaseError for a number outside the fields
    int FieldIndex(std::string_view name) const; // case-insensitive; -1 when missing

    // The current row's field as a number (a text field converted, ConvertError when it is no number),
    // and as text (numbers in the general format). With no current row every field reads as NULL: 0
    // and "".
    double asFloat(int field) const;
    std::string asString(int field) const;
    // The date column (field 0), by which the graph walks days and weeks.
    double date() const { return asFloat(0); }

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance); // returns the rows moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rows_ == 0; }
    int RecordCount() const { return static_cast<int>(rows_); }
    int RecNo() const { return rows_ == 0 ? -1 : static_cast<int>(pos_) + 1; }

    // The current row (DatabaseError when there is none); whether a bookmark names a row of this
    // snapshot; going to it (DatabaseError "Record not found" when it does not).
    Bookmark GetBookmark() const;
    bool BookmarkValid(const Bookmark &bookmark) const;
    void GotoBookmark(const Bookmark &bookmark);

    // Goes to the first row dated on the same whole day as `day`: true when found (Bof and Eof clear);
    // otherwise the cursor stays where it was.
    bool Locate(double day);

private:
    void beginSnapshot(std::vector<Column> columns);
    // Whether the rows' whole days never fall (Locate then halves the rows).
    void noteDayOrder();
    std::size_t cell(int field) const;

    std::vector<Column> columns_;
    std::vector<int> textSlot_; // per field: its index among the text fields, or -1
    std::size_t textFields_ = 0;
    std::vector<double> numbers_;    // rows x fields (a text field's cells stay 0)
    std::vector<std::string> texts_; // rows x text fields
    std::size_t rows_ = 0;
    std::uint64_t snapshot_ = 0;
    std::ptrdiff_t pos_ = 0;
    bool bof_ = true, eof_ = true;
    bool daysAscending_ = false;
};

} // namespace qb
