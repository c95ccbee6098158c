// A cursor over one table, with the class library's data-set semantics: an order (a named index or a
// list of fields), a current row, Bof/Eof, RecNo, bookmarks, Locate, FindKey/FindNearest, ranges,
// and Append/Insert/Edit/Post/Cancel/Delete with typed field access.
//
// How it works: the order keys of every row (row id and key values, in order) are read into memory
// when the cursor first needs them after Open, and a row's fields only when one is asked for; Post writes only the fields that were set, by
// row id, through statements prepared once. Changes made through this cursor keep the order at once.
// Changes made elsewhere are noticed: by another statement or cursor on the same connection (its change
// count, which a rollback moves too) at the cursor's next move, field read, RecordCount, IsEmpty or
// RecNo; by another connection (the file's data version) at its next move (Next, Prior and MoveBy may
// notice it one step late). The cursor then reads its keys again and stays on its row (on the row at
// the same place when its row is gone), as Refresh does.
//
// Bof and Eof, as the class library sets them:
//   Open, First      the first row; Bof = true, Eof = (no rows)
//   Last             the last row;  Eof = true, Bof = (no rows)
//   Next             on the last row: stays, Eof = true, Bof = false; at Eof: nothing changes;
//                    otherwise the next row, Bof = Eof = false
//   Prior            the same mirrored (stays on the first row with Bof = true)
//   MoveBy(n)        n = 0 nothing; n > 0 at Eof nothing, else clears both and moves up to n rows,
//                    setting Eof when it stopped short; n < 0 mirrored with Bof
//   Locate, FindKey  found: that row, Bof = Eof = false; not found: no move, flags unchanged
//   FindNearest      the first row whose key is at or after the values (the last row when none is),
//                    Bof = Eof = false
//   Post, Delete,    Bof = Eof = false, unless the table is empty (both true); after Delete the
//   Refresh,         cursor stands on the row that followed the deleted one, or on the new last row
//   GotoBookmark,
//   SetRange, RecNo= (SetRange and CancelRange go to the first row, as First does)
//   empty table      Bof = Eof = true whatever is done
// RecNo is the 1-based position among the rows in view (in range), -1 when there is no current row
// (empty, or a new row not yet posted). RecordCount is the number of rows in view.
// Moving while editing posts the row first when a field was set, else cancels the edit. Edit on an
// empty table appends, as the class library does. A Post that breaks a unique index throws
// KeyViolation and leaves the cursor in its edit state with the values set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql_value.h"
#include "platform/table_def.h"

namespace qb {

class Database;
class Statement;
class Table;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Locate options.
enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

// One field of the current row; a light handle that stays valid while its table stays open.
class Field
{
public:
    Field(Table &table, int index)
        : table_(&table)
        , index_(index)
    {}
    int index() const { return index_; }
    const std::string &name() const;
    FieldType type() const;
    int size() const;

    bool isNull() const;
    Value value() const;
    double asFloat() const; // NULL reads 0, "" or false, as the class library's fields do
    std::int64_t asInteger() const;
    std::string asString() const;
    bool asBool() const;
    double asDateTime() const { return asFloat(); }

    void setValue(const Value &v);
    void setFloat(double v) { setValue(Value(v)); }
    void setInteger(std::int64_t v) { setValue(Value(v)); }
    void setString(std::string v) { setValue(Value(std::move(v))); }
    void setBool(bool v) { setValue(Value(v)); }
    void setDateTime(double v) { setValue(Value(v)); }
    void clear() { setValue(Value()); }

private:
    Table *table_;
    int index_;
};

class Table
{
public:
    using Bookmark = std::int64_t;

    Table() = default;
    // A table of an open database (which must outlive the cursor).
    Table(Database &db, std::string name);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Points a closed cursor at a table of an open database.
    void setTable(Database &db, std::string name);
    // Points a closed cursor at the table alone in its own file (kFileTableName); Open opens the file
    // and Close closes it.
    void setFile(std::filesystem::path file);
    const std::filesystem::path &file() const { return file_; }
    Database &database();

    // The order: a named index (empty: the primary index, else row-id order), or fields "A;B"
    // (ascending, case-sensitive). Set while open, the order changes and the cursor keeps its row.
    void setIndexName(std::string name);
    void setIndexFieldNames(std::string fields);
    const std::string &indexName() const { return indexName_; }
    const std::string &indexFieldNames() const { return indexFields_; }
    // Rows in view are limited further by an SQL condition written by our own code, with bound values
    // (a live query: its rows are edited and posted by row id). A row edited so that it no longer meets
    // the condition stays in view until Refresh; a new row that does not meet it is not shown.
    void setFilter(std::string condition, std::vector<std::pair<std::string, Value>> params = {});

    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    const TableDef &definition() const { return def_; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns the rows moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty();
    int RecordCount();
    int RecNo();
    void SetRecNo(int recNo);
    void Refresh();

    Bookmark GetBookmark(); // the current row's id; throws when there is none
    bool BookmarkValid(Bookmark b);
    void GotoBookmark(Bookmark b); // throws DatabaseError "Record not found" when it is gone

    // Locate: the first row in the current order whose fields (names "A;B") equal the values.
    // loCaseInsensitive compares text without letter case, loPartialKey lets text fields match on their
    // beginning.
    bool Locate(std::string_view fields, const std::vector<Value> &values, unsigned options = 0);
    // FindKey: the first row whose leading order fields equal the values; FindNearest as described above.
    bool FindKey(const std::vector<Value> &values);
    void FindNearest(const std::vector<Value> &values);
    // Rows whose leading order fields lie between start and end (inclusive) only.
    void SetRange(const std::vector<Value> &start, const std::vector<Value> &end);
    void CancelRange();

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Deletes every row (of the table, not only of the range).
    void EmptyTable();
    bool Modified() const;

    int fieldCount() const { return static_cast<int>(def_.fields.size()); }
    int FieldIndex(std::string_view name) const { return def_.fieldIndex(name); }
    Field FieldByName(std::string_view name); // throws DatabaseError "Field 'X' not found"
    Field Fields(int index);

    // The current row's value of field i (NULL when there is no current row), and its setter (only in
    // Edit or Insert state, else DatabaseError). Strings are cut to the field's size.
    const Value &get(int i);
    void set(int i, const Value &v);
    double getFloat(int i) { return get(i).toFloat(); }
    void setFloat(int i, double v);

private:
    struct OrderField
    {
        int field;
        bool nocase;
        bool desc;
    };
    std::int64_t currentRowid() const { return rowids_[pos_]; }
    int compareKeys(const Value *a, const std::vector<Value> &b, std::size_t count) const;
    int compareEntry(std::size_t entry, const Value *key, std::int64_t rowid) const;
    std::size_t lowerBound(const std::vector<Value> &values, std::size_t from, std::size_t to) const;
    std::size_t upperBound(const std::vector<Value> &values, std::size_t from, std::size_t to) const;
    void resolveOrder();
    void loadKeys();
    bool hasRows();
    // Reads the keys the first time they are needed after Open.
    void ensureKeys();
    // Reads the keys again (recording the database's counts first) and stays on the current row.
    void reloadKeys();
    void recordVersions();
    // How closely followChanges looks: changes on this connection only; also another connection's,
    // asked of the file only when the connection has seen a commit since (a step through the rows
    // notices a commit that came between two statements of this connection one step late); or also
    // another connection's, asked of the file every time.
    enum class Changes { OwnConnection, Hinted, Exact };
    // Reads the keys again when rows changed since they were read. Browse state only.
    void followChanges(Changes which);
    // After a write of this cursor: the keys stay in step when nothing else changed rows meanwhile.
    void noteOwnWrite();
    bool empty() const { return lo_ == hi_; }
    std::string orderSql() const;
    void applyRange();
    void setPosition(std::ptrdiff_t index); // absolute entry index, clamped into view
    void ensureRow();
    void clearRow();
    void checkBrowseMode();
    void requireActive() const;
    void removeEntry(std::size_t index);
    // Puts the row with this id (just written) at its place in the order; returns its entry index or
    // npos when it is out of view.
    std::size_t reseat(std::int64_t rowid, bool existing);
    std::size_t findEntry(std::int64_t rowid) const;
    bool rowMatchesFilter(std::int64_t rowid);
    std::size_t keyCount() const { return order_.size(); }

    Database *db_ = nullptr;
    std::unique_ptr<Database> ownDb_;
    std::filesystem::path file_;
    std::string name_;
    std::string indexName_;
    std::string indexFields_;
    std::string filter_;
    std::vector<std::pair<std::string, Value>> filterParams_;

    TableDef def_;
    std::string quotedName_;
    std::vector<OrderField> order_;
    DataSetState state_ = DataSetState::Inactive;

    // Every row in order: ids and (flat, keyCount() per row) key values.
    bool keysRead_ = false;
    std::vector<std::int64_t> rowids_;
    std::vector<Value> keys_;
    bool ranged_ = false;
    std::vector<Value> rangeStart_, rangeEnd_;
    std::size_t lo_ = 0, hi_ = 0; // rows in view: [lo_, hi_)
    // The connection's change count and the file's data version when the keys were read.
    std::int64_t seenChanges_ = 0;
    std::int64_t seenFileVersion_ = 0;
    std::int64_t seenVersion_ = 0;
    std::size_t pos_ = 0; // current entry when lo_ < hi_
    bool bof_ = true, eof_ = true;

    // The current row's fields: loaded on first use; in Edit/Insert the fields set are marked.
    std::vector<Value> row_;
    bool rowLoaded_ = false;
    std::vector<char> changed_;
    std::size_t insertReturn_ = 0; // the entry to go back to when an insert is cancelled
    Statement *selectRow_ = nullptr;
    Statement *selectKey_ = nullptr;
    std::vector<char> lastUpdateMask_, lastInsertMask_;
    Statement *lastUpdate_ = nullptr;
    Statement *lastInsert_ = nullptr;
};

} // namespace qb
