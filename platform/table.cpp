// The table cursor.
#include "platform/table.h"

#include <algorithm>
#include <cstring>

#include "platform/cursor_move.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

namespace {

// Marks "no entry" in the results of findEntry and reseat.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Integers and floats share one rank so that they compare with each other by value; only values of
// the same rank are compared further.
int storageRank(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null:
        return 0;
    case Value::Kind::Integer:
    case Value::Kind::Float:
        return 1;
    case Value::Kind::Text:
        return 2;
    case Value::Kind::Blob:
        return 3;
    }
    return 0;
}

// Returns -1, 0 or 1; with nocase only ASCII A to Z fold to lower case, and a string that is a
// prefix of the other sorts first, so "ab" comes before "abc".
int compareBytes(const std::string &a, const std::string &b, bool nocase)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (nocase) {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]),
                          y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z')
                x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = static_cast<unsigned char>(y + 32);
            if (x != y)
                return x < y ? -1 : 1;
        }
    } else if (n > 0) {
        if (int c = std::memcmp(a.data(), b.data(), n))
            return c < 0 ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// SQLite's order: NULL, then numbers by value, then text by collation, then bytes.
int compareValues(const Value &a, const Value &b, bool nocase)
{
    const int ra = storageRank(a), rb = storageRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        // Two integers compare exactly; a mix of integer and float is compared as two doubles.
        if (a.integer() && b.integer())
            return *a.integer() == *b.integer() ? 0 : (*a.integer() < *b.integer() ? -1 : 1);
        const double x = a.toFloat(), y = b.toFloat();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 2:
        return compareBytes(*a.text(), *b.text(), nocase);
    case 3: {
        const Blob &x = *a.blob(), &y = *b.blob();
        // lexicographical_compare only tells "less", so equality then separates 0 from 1.
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())
                   ? -1
                   : (x == y ? 0 : 1);
    }
    default:
        return 0;
    }
}

// Only String fields take a case-insensitive order or Locate's partial-key and case options.
bool isText(FieldType t)
{
    return t == FieldType::String;
}

} // namespace

// ---- Field ----

const std::string &Field::name() const
{
    // A Field holds only its table and index; every read goes through the table, so it shows
    // whatever row is current at the time of the call.
    return table_->definition().fields[index_].name;
}
FieldType Field::type() const
{
    return table_->definition().fields[index_].type;
}
int Field::size() const
{
    return table_->definition().fields[index_].size;
}
bool Field::isNull() const
{
    return table_->get(index_).isNull();
}
Value Field::value() const
{
    return table_->get(index_);
}
double Field::asFloat() const
{
    return table_->get(index_).toFloat();
}
std::int64_t Field::asInteger() const
{
    return table_->get(index_).toInteger();
}
std::string Field::asString() const
{
    return table_->get(index_).toText();
}
bool Field::asBool() const
{
    // Any non-zero integer is true; text that is no number throws from toInteger.
    return table_->get(index_).toInteger() != 0;
}
void Field::setValue(const Value &v)
{
    table_->set(index_, v);
}

// ---- Table: set-up ----

Table::Table(Database &db, std::string name)
{
    setTable(db, std::move(name));
}

Table::~Table() = default;

void Table::setTable(Database &db, std::string name)
{
    // The source can change only while closed, since the cached statements and keys belong to the
    // old one.
    if (Active())
        throw DatabaseError("Cannot perform this operation on an open dataset");
    db_ = &db;
    name_ = std::move(name);
    file_.clear();
}

// A file table opens its own Database in Open and always uses the fixed name kFileTableName.
void Table::setFile(std::filesystem::path file)
{
    if (Active())
        throw DatabaseError("Cannot perform this operation on an open dataset");
    db_ = nullptr;
    file_ = std::move(file);
    name_ = kFileTableName;
}

Database &Table::database()
{
    if (!db_)
        throw DatabaseError("No database for table " + name_);
    return *db_;
}

void Table::setIndexName(std::string name)
{
    // The index name and the index field list exclude each other; on an open table the range is
    // dropped because its bounds were given in the old order, and Refresh reads the keys in the
    // new one.
    indexName_ = std::move(name);
    indexFields_.clear();
    if (Active()) {
        ranged_ = false;
        Refresh();
    }
}

void Table::setIndexFieldNames(std::string fields)
{
    indexFields_ = std::move(fields);
    indexName_.clear();
    if (Active()) {
        ranged_ = false;
        Refresh();
    }
}

void Table::setFilter(std::string condition, std::vector<std::pair<std::string, Value>> params)
{
    filter_ = std::move(condition);
    filterParams_ = std::move(params);
    // Refresh reloads the keys through the new condition and keeps the cursor on its row when that
    // row still passes.
    if (Active())
        Refresh();
}

void Table::requireActive() const
{
    if (!Active())
        throw DatabaseError("Cannot perform this operation on a closed dataset");
}

void Table::resolveOrder()
{
    // The order comes from the field list, else the named index, else the primary index; with none
    // of them order_ stays empty and rows sort by rowid alone.
    order_.clear();
    std::vector<std::string> fields;
    bool nocase = false, desc = false;
    if (!indexFields_.empty()) {
        fields = splitFieldNames(indexFields_);
    } else {
        const IndexDef *index = indexName_.empty() ? def_.primaryIndex()
                                                   : def_.findIndex(indexName_);
        if (!indexName_.empty() && index == nullptr)
            throw DatabaseError("Index '" + indexName_ + "' not found");
        if (index) {
            fields = index->fields;
            nocase = index->caseInsensitive();
            desc = index->descending();
        }
    }
    for (const std::string &f : fields) {
        const int i = def_.fieldIndex(f);
        if (i < 0)
            throw DatabaseError("Field '" + f + "' not found");
        // Case folding applies only to text fields even in a case-insensitive index, and every
        // field takes the index's direction.
        order_.push_back({i, nocase && isText(def_.fields[i].type), desc});
    }
}

std::string Table::orderSql() const
{
    std::string sql;
    for (const OrderField &o : order_) {
        sql += quoteName(def_.fields[o.field].name);
        if (o.nocase)
            sql += " COLLATE NOCASE";
        if (o.desc)
            sql += " DESC";
        sql += ", ";
    }
    // rowid ends every order so that rows with equal keys keep one fixed order, the same tie-break
    // that compareEntry uses.
    return sql + "rowid";
}

void Table::Open()
{
    if (Active())
        return;
    if (!file_.empty()) {
        // The table owns this database and releases it in Close or when Open fails.
        ownDb_ = std::make_unique<Database>(file_);
        db_ = ownDb_.get();
    }
    try {
        if (!db_)
            throw DatabaseError("No database for table " + name_);
        def_ = readTableDef(*db_, name_);
        quotedName_ = quoteName(def_.name);
        resolveOrder();
        // The statements live in the database's cache and the table keeps only pointers to them,
        // so every path that leaves the table inactive clears them.
        selectRow_ = &db_->cached("SELECT * FROM " + quotedName_ + " WHERE rowid = ?1");
        // Column 0 is a constant so that key field i sits at column i + 1, where reseat reads it.
        std::string keyColumns = "0";
        for (const OrderField &o : order_)
            keyColumns += ", " + quoteName(def_.fields[o.field].name);
        selectKey_ = &db_->cached("SELECT " + keyColumns + " FROM " + quotedName_
                                  + " WHERE rowid = ?1");
        // One slot per field: row_ holds the loaded or edited values, changed_ marks the fields
        // set since the last load.
        row_.assign(def_.fields.size(), Value());
        changed_.assign(def_.fields.size(), 0);
        // The keys are read when something first needs them; Bof and Eof are known before.
        recordVersions();
        keysRead_ = false;
        rowids_.clear();
        keys_.clear();
        lo_ = hi_ = pos_ = 0;
        clearRow();
        state_ = DataSetState::Browse;
        bof_ = true;
        // Eof comes from a one-row query, so opening never reads every key.
        eof_ = !hasRows();
    } catch (...) {
        // Any failure leaves the table inactive and drops a database it opened itself before the
        // error goes on.
        state_ = DataSetState::Inactive;
        selectRow_ = selectKey_ = lastUpdate_ = lastInsert_ = nullptr;
        if (ownDb_) {
            ownDb_.reset();
            db_ = nullptr;
        }
        throw;
    }
}

void Table::Close()
{
    if (!Active())
        return;
    // The row values in row_ are kept, but rowLoaded_ is cleared, so nothing reads them before a
    // new load.
    state_ = DataSetState::Inactive;
    keysRead_ = false;
    rowids_.clear();
    keys_.clear();
    lo_ = hi_ = pos_ = 0;
    bof_ = eof_ = true;
    rowLoaded_ = false;
    ranged_ = false;
    selectRow_ = selectKey_ = lastUpdate_ = lastInsert_ = nullptr;
    lastUpdateMask_.clear();
    lastInsertMask_.clear();
    if (ownDb_) {
        ownDb_.reset();
        db_ = nullptr;
    }
}

void Table::loadKeys()
{
    // keys_ is flat, keyCount() values per row in order, so entry e's key starts at keys_[e * k];
    // rowids_ holds the rows in the same order.
    std::string sql = "SELECT rowid";
    for (const OrderField &o : order_)
        sql += ", " + quoteName(def_.fields[o.field].name);
    sql += " FROM " + quotedName_;
    if (!filter_.empty())
        sql += " WHERE (" + filter_ + ")";
    sql += " ORDER BY " + orderSql();
    Statement &s = db_->cached(sql);
    // The statement is cached and reset after use, so the filter's parameters are bound again on
    // each load.
    for (const auto &[name, value] : filterParams_)
        s.bind(name, value);
    rowids_.clear();
    keys_.clear();
    const int k = static_cast<int>(keyCount());
    while (s.step()) {
        rowids_.push_back(s.columnInteger(0));
        for (int i = 0; i < k; ++i)
            keys_.push_back(s.column(i + 1));
    }
    s.reset();
}

// ---- order and position ----

int Table::compareKeys(const Value *a, const std::vector<Value> &b, std::size_t count) const
{
    // Only the first count fields are compared, so a shorter value list matches on a prefix of the
    // key; a descending field turns the sign.
    for (std::size_t i = 0; i < count; ++i) {
        int c = compareValues(a[i], b[i], order_[i].nocase);
        if (c != 0)
            return order_[i].desc ? -c : c;
    }
    return 0;
}

int Table::compareEntry(std::size_t entry, const Value *key, std::int64_t rowid) const
{
    const std::size_t k = keyCount();
    for (std::size_t i = 0; i < k; ++i) {
        int c = compareValues(keys_[entry * k + i], key[i], order_[i].nocase);
        if (c != 0)
            return order_[i].desc ? -c : c;
    }
    // The rowid tie-break is always ascending, as orderSql puts "rowid" without DESC.
    return rowids_[entry] == rowid ? 0 : (rowids_[entry] < rowid ? -1 : 1);
}

std::size_t Table::lowerBound(const std::vector<Value> &values,
                              std::size_t from,
                              std::size_t to) const
{
    const std::size_t k = keyCount();
    while (from < to) {
        const std::size_t mid = from + (to - from) / 2;
        // Finds the first entry in [from, to) whose key prefix is not below values: with keys 1,
        // 2, 2, 3 and values {2} it returns 1, and upperBound returns 3.
        if (compareKeys(&keys_[mid * k], values, values.size()) < 0)
            from = mid + 1;
        else
            to = mid;
    }
    return from;
}

std::size_t Table::upperBound(const std::vector<Value> &values,
                              std::size_t from,
                              std::size_t to) const
{
    const std::size_t k = keyCount();
    while (from < to) {
        const std::size_t mid = from + (to - from) / 2;
        // With <= the search passes over equal keys and stops at the first entry above values.
        if (compareKeys(&keys_[mid * k], values, values.size()) <= 0)
            from = mid + 1;
        else
            to = mid;
    }
    return from;
}

void Table::applyRange()
{
    lo_ = 0;
    hi_ = rowids_.size();
    // Without a range the view is every entry.
    if (!ranged_)
        return;
    // An empty start list compares equal to every key, so lo_ becomes 0; an empty end list makes
    // upperBound return the end, so hi_ is the size.
    lo_ = lowerBound(rangeStart_, 0, rowids_.size());
    // max keeps the view empty, not inverted, when the start lies after the end.
    hi_ = std::max(lo_, upperBound(rangeEnd_, lo_, rowids_.size()));
}

void Table::clearRow()
{
    // The values stay in row_ but are read again from the table on the next access; the edit marks
    // are dropped with them.
    rowLoaded_ = false;
    std::fill(changed_.begin(), changed_.end(), 0);
}

void Table::setPosition(std::ptrdiff_t index)
{
    clearRow();
    // An empty view has pos_ at lo_ and both Bof and Eof set.
    if (lo_ == hi_) {
        pos_ = lo_;
        bof_ = eof_ = true;
        return;
    }
    // The index is clamped into the view: with lo_ 2 and hi_ 5, an index of 9 gives 4 and an index
    // of -1 gives 2.
    pos_ = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(index,
                                   static_cast<std::ptrdiff_t>(lo_),
                                   static_cast<std::ptrdiff_t>(hi_) - 1));
    bof_ = eof_ = false;
}

void Table::checkBrowseMode()
{
    requireActive();
    if (state_ == DataSetState::Browse)
        return;
    // Leaving an edit before moving keeps its changes when any field was set and drops the edit
    // otherwise.
    if (Modified())
        Post();
    else
        Cancel();
}

void Table::First()
{
    checkBrowseMode();
    if (!keysRead_) {
        // Not moved since it opened: it stays there, on the first row, with its keys still unread.
        bof_ = true;
        eof_ = !hasRows();
        return;
    }
    followChanges(Changes::Exact);
    setPosition(static_cast<std::ptrdiff_t>(lo_));
    bof_ = true;
    // Eof stays set only when the view is empty.
    eof_ = empty();
}

void Table::Last()
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    // On an empty view setPosition sets both flags, so bof_ is set from empty().
    setPosition(static_cast<std::ptrdiff_t>(hi_) - 1);
    eof_ = true;
    bof_ = empty();
}

int Table::MoveBy(int distance)
{
    checkBrowseMode();
    followChanges(Changes::Hinted);
    if (empty())
        return 0;
    auto here = static_cast<std::ptrdiff_t>(pos_);
    const int moved = moveCursor(here,
                                 static_cast<std::ptrdiff_t>(lo_),
                                 static_cast<std::ptrdiff_t>(hi_) - 1,
                                 distance,
                                 bof_,
                                 eof_);
    // pos_ and the loaded row change only when the cursor actually moved.
    if (moved != 0) {
        pos_ = static_cast<std::size_t>(here);
        clearRow();
    }
    return moved;
}

void Table::Next()
{
    MoveBy(1);
}
void Table::Prior()
{
    MoveBy(-1);
}

bool Table::IsEmpty()
{
    // Only this connection's own changes are looked for here, so a count or an empty check never
    // asks for the data version.
    if (state_ == DataSetState::Browse)
        followChanges(Changes::OwnConnection);
    return empty();
}

int Table::RecordCount()
{
    if (state_ == DataSetState::Browse)
        followChanges(Changes::OwnConnection);
    return static_cast<int>(hi_ - lo_);
}

int Table::RecNo()
{
    // Record numbers count from 1 within the range; during Insert there is no numbered record.
    if (!Active() || IsEmpty() || state_ == DataSetState::Insert)
        return -1;
    return static_cast<int>(pos_ - lo_) + 1;
}

void Table::SetRecNo(int recNo)
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    // With lo_ 3, record 1 is entry 3; numbers outside the view clamp to its first or last row.
    setPosition(static_cast<std::ptrdiff_t>(lo_) + recNo - 1);
}

std::size_t Table::findEntry(std::int64_t rowid) const
{
    // The current entry is tried first; rowids_ is in key order, not rowid order, so any other
    // rowid needs a linear scan.
    if (pos_ < rowids_.size() && rowids_[pos_] == rowid)
        return pos_;
    auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    return it == rowids_.end() ? npos : static_cast<std::size_t>(it - rowids_.begin());
}

void Table::Refresh()
{
    checkBrowseMode();
    // The index may have changed since Open, so the order and the key statement are rebuilt before
    // the keys are read again.
    resolveOrder();
    std::string keyColumns = "0";
    for (const OrderField &o : order_)
        keyColumns += ", " + quoteName(def_.fields[o.field].name);
    selectKey_ = &db_->cached("SELECT " + keyColumns + " FROM " + quotedName_ + " WHERE rowid = ?1");
    reloadKeys();
}

bool Table::hasRows()
{
    std::string sql = "SELECT 1 FROM " + quotedName_;
    if (!filter_.empty())
        sql += " WHERE (" + filter_ + ")";
    // LIMIT 1 asks only whether any row passes the filter, without reading them.
    Statement &s = db_->cached(sql + " LIMIT 1");
    for (const auto &[name, value] : filterParams_)
        s.bind(name, value);
    const bool found = s.step();
    s.reset();
    return found;
}

void Table::ensureKeys()
{
    if (keysRead_)
        return;
    // The cursor has not moved since it opened: it stands on the first row, as First leaves it.
    recordVersions();
    loadKeys();
    keysRead_ = true;
    applyRange();
    setPosition(static_cast<std::ptrdiff_t>(lo_));
    bof_ = true;
    eof_ = empty();
}

void Table::reloadKeys()
{
    const bool had = !empty();
    const std::int64_t rowid = had ? currentRowid() : 0;
    // The offset is taken before the reload changes lo_, so the cursor can keep its place in the
    // view when its row is gone.
    const std::size_t offset = pos_ - lo_;
    recordVersions();
    loadKeys();
    keysRead_ = true;
    applyRange();
    // The row is kept if it is still in the view; otherwise the same offset from the new lo_ is
    // used, clamped, so deleting the last of 4 rows at offset 3 leaves the cursor on the new last
    // row.
    const std::size_t found = had ? findEntry(rowid) : npos;
    if (found != npos && found >= lo_ && found < hi_)
        setPosition(static_cast<std::ptrdiff_t>(found));
    else
        setPosition(static_cast<std::ptrdiff_t>(lo_ + offset));
}

void Table::recordVersions()
{
    // These three counters are what followChanges later compares against to decide whether the
    // keys must be read again.
    seenChanges_ = db_->changeCount();
    seenFileVersion_ = db_->fileVersion();
    seenVersion_ = db_->dataVersion();
}

void Table::followChanges(Changes which)
{
    // Keys not yet read are read now, with no need to compare versions.
    if (!keysRead_) {
        ensureKeys();
        return;
    }
    // A change through this connection that the table did not make itself always forces a reload.
    if (db_->changeCount() != seenChanges_) {
        reloadKeys();
        return;
    }
    if (which == Changes::OwnConnection)
        return;
    if (which == Changes::Hinted) {
        // The file's version moves with every commit the connection has seen, its own included: only
        // then is the exact question asked.
        const std::int64_t fileVersion = db_->fileVersion();
        if (fileVersion == seenFileVersion_)
            return;
        seenFileVersion_ = fileVersion;
    }
    // Exact, and Hinted once the file has moved, reload only when the data version differs from
    // the one seen.
    if (db_->dataVersion() != seenVersion_)
        reloadKeys();
}

void Table::noteOwnWrite()
{
    // When the change count has moved by exactly the rows of the last statement, that write was
    // the only change and the table updates its own entries, so no reload is needed: seen 10, an
    // insert of one row gives 11, and 11 - 1 equals 10.
    const std::int64_t now = db_->changeCount();
    if (now - db_->changes() == seenChanges_)
        seenChanges_ = now;
}

Table::Bookmark Table::GetBookmark()
{
    if (Active())
        ensureKeys();
    if (!Active() || empty())
        throw DatabaseError("No current record");
    // The bookmark is the row's rowid, so it stays valid across reloads and reorderings.
    return currentRowid();
}

bool Table::BookmarkValid(Bookmark b)
{
    if (Active())
        ensureKeys();
    const std::size_t i = findEntry(b);
    // A rowid outside the current range counts as invalid even when the row exists.
    return i != npos && i >= lo_ && i < hi_;
}

void Table::GotoBookmark(Bookmark b)
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    const std::size_t i = findEntry(b);
    if (i == npos || i < lo_ || i >= hi_)
        throw DatabaseError("Record not found");
    setPosition(static_cast<std::ptrdiff_t>(i));
}

// ---- searching ----

bool Table::Locate(std::string_view fields, const std::vector<Value> &values, unsigned options)
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    const std::vector<std::string> names = splitFieldNames(fields);
    if (names.size() != values.size() || names.empty())
        throw DatabaseError("Locate needs one value for each field of " + std::string(fields));
    // Each field becomes one condition: a NULL value uses IS NULL and binds nothing, a partial key
    // compares the column's prefix of the value's length, and parameters are numbered from 1 by
    // position.
    std::string sql = "SELECT rowid FROM " + quotedName_ + " WHERE ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int f = def_.fieldIndex(names[i]);
        if (f < 0)
            throw DatabaseError("Field '" + names[i] + "' not found");
        if (i > 0)
            sql += " AND ";
        const std::string column = quoteName(def_.fields[f].name);
        const std::string param = sqlParameter(i + 1);
        const bool text = isText(def_.fields[f].type);
        if (values[i].isNull())
            sql += column + " IS NULL";
        else if (text && (options & loPartialKey))
            sql += "substr(" + column + ", 1, length(" + param + ")) = " + param;
        else
            sql += column + " = " + param;
        // COLLATE NOCASE is appended to that field's comparison, so it applies to the partial form
        // as well.
        if (!values[i].isNull() && text && (options & loCaseInsensitive))
            sql += " COLLATE NOCASE";
    }
    if (!filter_.empty())
        sql += " AND (" + filter_ + ")";
    Statement &s = db_->cached(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].isNull())
            s.bind(static_cast<int>(i + 1), values[i]);
    for (const auto &[name, value] : filterParams_)
        s.bind(name, value);
    std::vector<std::int64_t> matches;
    while (s.step())
        matches.push_back(s.columnInteger(0));
    s.reset();
    std::size_t found = npos;
    // A single match is found directly; it still counts only inside the range.
    if (matches.size() == 1) {
        found = findEntry(matches[0]);
        if (found != npos && (found < lo_ || found >= hi_))
            found = npos;
    } else if (!matches.empty()) {
        // Several matches: the view is walked in the table's order and the first listed row wins,
        // so the result follows the index, not the rowid.
        std::sort(matches.begin(), matches.end());
        for (std::size_t i = lo_; i < hi_ && found == npos; ++i)
            if (std::binary_search(matches.begin(), matches.end(), rowids_[i]))
                found = i;
    }
    if (found == npos)
        return false;
    setPosition(static_cast<std::ptrdiff_t>(found));
    return true;
}

bool Table::FindKey(const std::vector<Value> &values)
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    if (values.empty() || values.size() > keyCount())
        throw DatabaseError("FindKey needs 1 to " + std::to_string(keyCount()) + " key values");
    const std::size_t i = lowerBound(values, lo_, hi_);
    // The found entry must equal the values on the given prefix; otherwise the cursor stays where
    // it was.
    if (i == hi_ || compareKeys(&keys_[i * keyCount()], values, values.size()) != 0)
        return false;
    setPosition(static_cast<std::ptrdiff_t>(i));
    return true;
}

void Table::FindNearest(const std::vector<Value> &values)
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    if (values.empty() || values.size() > keyCount())
        throw DatabaseError("FindNearest needs 1 to " + std::to_string(keyCount()) + " key values");
    // The cursor lands on the first key not below the values; past the end setPosition clamps it
    // to the last row.
    setPosition(static_cast<std::ptrdiff_t>(lowerBound(values, lo_, hi_)));
}

void Table::SetRange(const std::vector<Value> &start, const std::vector<Value> &end)
{
    checkBrowseMode();
    // A bound may have fewer values than the order has fields and then limits on a prefix of the
    // key.
    if (start.size() > keyCount() || end.size() > keyCount())
        throw DatabaseError("A range has more values than the order has fields");
    followChanges(Changes::Exact);
    ranged_ = true;
    rangeStart_ = start;
    rangeEnd_ = end;
    applyRange();
    // Every range change leaves the cursor on the first row of the new view.
    First();
}

void Table::CancelRange()
{
    checkBrowseMode();
    followChanges(Changes::Exact);
    ranged_ = false;
    applyRange();
    First();
}

// ---- fields ----

Field Table::FieldByName(std::string_view name)
{
    const int i = def_.fieldIndex(name);
    if (i < 0)
        throw DatabaseError("Field '" + std::string(name) + "' not found");
    return Field(*this, i);
}

Field Table::Fields(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(index));
    return Field(*this, index);
}

void Table::ensureRow()
{
    if (rowLoaded_)
        return;
    // During Insert, or with no rows, the unset fields become NULL, as they do when the row has
    // been deleted meanwhile.
    const bool hasRow = state_ != DataSetState::Insert && !empty();
    bool found = false;
    if (hasRow) {
        selectRow_->bindInteger(1, currentRowid());
        found = selectRow_->step();
    }
    // Fields set during an edit are not overwritten, so a late first read does not lose them.
    for (std::size_t i = 0; i < row_.size(); ++i)
        if (!changed_[i])
            row_[i] = found ? selectRow_->column(static_cast<int>(i)) : Value();
    if (hasRow)
        selectRow_->reset();
    rowLoaded_ = true;
}

const Value &Table::get(int i)
{
    requireActive();
    if (i < 0 || i >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(i));
    // In Browse, a change made through this connection reloads the keys before the row is read.
    if (state_ == DataSetState::Browse)
        followChanges(Changes::OwnConnection);
    ensureRow();
    return row_[static_cast<std::size_t>(i)];
}

void Table::set(int i, const Value &v)
{
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DatabaseError("Dataset not in edit or insert mode");
    if (i < 0 || i >= fieldCount())
        throw DatabaseError("Field index out of range: " + std::to_string(i));
    // The stored value is what fieldValue returns for this field's definition, and the field is
    // marked for Post.
    row_[static_cast<std::size_t>(i)] = fieldValue(def_, static_cast<std::size_t>(i), v);
    changed_[static_cast<std::size_t>(i)] = 1;
}

void Table::setFloat(int i, double v)
{
    // The common case of a recalculation, without the conversions of set().
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    // Any other state or field type goes through set, which throws for a wrong state or index.
    if (editing && i >= 0 && i < fieldCount()) {
        const FieldType t = def_.fields[static_cast<std::size_t>(i)].type;
        if (t == FieldType::Float || t == FieldType::Currency || t == FieldType::DateTime) {
            row_[static_cast<std::size_t>(i)] = Value(v);
            changed_[static_cast<std::size_t>(i)] = 1;
            return;
        }
    }
    set(i, Value(v));
}

bool Table::Modified() const
{
    // Browse never counts as modified, even when edit marks remain.
    return state_ != DataSetState::Browse
           && std::find(changed_.begin(), changed_.end(), 1) != changed_.end();
}

// ---- editing ----

void Table::Append()
{
    checkBrowseMode();
    ensureKeys();
    // The position is saved so that Cancel, or a Post whose row is not in the view, can go back to
    // it.
    insertReturn_ = pos_;
    state_ = DataSetState::Insert;
    clearRow();
    // Append places the new row after the end, so Eof is set; Insert clears both flags.
    eof_ = true;
    bof_ = false;
}

void Table::Insert()
{
    checkBrowseMode();
    ensureKeys();
    insertReturn_ = pos_;
    state_ = DataSetState::Insert;
    clearRow();
    bof_ = eof_ = false;
}

void Table::Edit()
{
    requireActive();
    if (state_ != DataSetState::Browse)
        return;
    // On an empty view, editing starts an append instead.
    if (IsEmpty())
        return Append();
    state_ = DataSetState::Edit;
}

void Table::Cancel()
{
    requireActive();
    if (state_ == DataSetState::Insert) {
        state_ = DataSetState::Browse;
        // setPosition clamps the saved position in case rows were removed from the view meanwhile.
        setPosition(static_cast<std::ptrdiff_t>(insertReturn_));
    } else if (state_ == DataSetState::Edit) {
        state_ = DataSetState::Browse;
        // Unloading the row drops the edited values; the next read loads the stored ones.
        clearRow();
    }
}

bool Table::rowMatchesFilter(std::int64_t rowid)
{
    if (filter_.empty())
        return true;
    // The rowid takes the named parameter ":qb_rowid" so that it cannot clash with the filter's
    // own numbered or named parameters.
    Statement &s = db_->cached("SELECT 1 FROM " + quotedName_ + " WHERE rowid = :qb_rowid AND ("
                               + filter_ + ")");
    s.bind(":qb_rowid", Value(rowid));
    for (const auto &[name, value] : filterParams_)
        s.bind(name, value);
    const bool match = s.step();
    s.reset();
    return match;
}

void Table::removeEntry(std::size_t index)
{
    const std::size_t k = keyCount();
    rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(index));
    // The entry's k key values are erased with it, and applyRange recomputes the bounds because
    // later indexes have moved down.
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index * k),
                keys_.begin() + static_cast<std::ptrdiff_t>((index + 1) * k));
    applyRange();
}

std::size_t Table::reseat(std::int64_t rowid, bool existing)
{
    if (existing) {
        const std::size_t old = findEntry(rowid);
        if (old != npos)
            removeEntry(old);
    }
    // A new row shows only when it meets the filter; an edited row stays in view until Refresh, so a
    // walk that edits the rows of a live query sees each row once.
    if (!existing && !rowMatchesFilter(rowid))
        return npos;
    const std::size_t k = keyCount();
    std::vector<Value> key(k);
    selectKey_->bindInteger(1, rowid);
    // A row that cannot be read back is left out of the view.
    if (!selectKey_->step()) {
        selectKey_->reset();
        return npos;
    }
    for (std::size_t i = 0; i < k; ++i)
        key[i] = selectKey_->column(static_cast<int>(i + 1));
    selectKey_->reset();
    // Place it after every entry that sorts before it; rows are usually appended in order, so try the end.
    std::size_t from = 0, to = rowids_.size();
    // When the new entry sorts after the last one the search is skipped, and from is the end.
    if (to > 0 && compareEntry(to - 1, key.data(), rowid) < 0)
        from = to;
    while (from < to) {
        const std::size_t mid = from + (to - from) / 2;
        if (compareEntry(mid, key.data(), rowid) < 0)
            from = mid + 1;
        else
            to = mid;
    }
    rowids_.insert(rowids_.begin() + static_cast<std::ptrdiff_t>(from), rowid);
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(from * k),
                 std::make_move_iterator(key.begin()),
                 std::make_move_iterator(key.end()));
    applyRange();
    // The entry's index is returned only when it falls inside the range.
    return (from >= lo_ && from < hi_) ? from : npos;
}

void Table::Post()
{
    requireActive();
    if (state_ == DataSetState::Browse)
        return;
    const std::size_t n = changed_.size();
    if (state_ == DataSetState::Edit) {
        if (!Modified()) {
            state_ = DataSetState::Browse;
            return;
        }
        // The UPDATE is rebuilt only when a different set of fields changed; with fields 0 and 2
        // changed, it sets them from parameters 1 and 2 and takes the rowid from parameter 3.
        if (changed_ != lastUpdateMask_ || !lastUpdate_) {
            std::string sql = "UPDATE " + quotedName_ + " SET ";
            int p = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!changed_[i])
                    continue;
                if (p > 0)
                    sql += ", ";
                sql += quoteName(def_.fields[i].name) + " = " + sqlParameter(++p);
            }
            sql += " WHERE rowid = " + sqlParameter(p + 1);
            lastUpdate_ = &db_->cached(sql);
            lastUpdateMask_ = changed_;
        }
        int p = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (changed_[i])
                lastUpdate_->bind(++p, row_[i]);
        const std::int64_t rowid = currentRowid();
        lastUpdate_->bindInteger(p + 1, rowid);
        // Any count but one changed row throws, and the table stays in Edit.
        if (lastUpdate_->run() != 1)
            throw DatabaseError("Record not found or changed by another user");
        noteOwnWrite();
        bool keyChanged = false;
        // Only a change to an order field can move the row within the order.
        for (const OrderField &o : order_)
            keyChanged = keyChanged || changed_[static_cast<std::size_t>(o.field)];
        state_ = DataSetState::Browse;
        std::fill(changed_.begin(), changed_.end(), 0);
        if (keyChanged) {
            const std::size_t at = reseat(rowid, true);
            // A row that left the range keeps the cursor at its old index, clamped to the view.
            setPosition(static_cast<std::ptrdiff_t>(at == npos ? pos_ : at));
        } else {
            bof_ = eof_ = false; // the row stays current and its fields stay loaded
        }
        return;
    }
    // Insert
    if (changed_ != lastInsertMask_ || !lastInsert_) {
        std::string columns, params;
        int p = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!changed_[i])
                continue;
            if (p > 0) {
                columns += ", ";
                params += ", ";
            }
            columns += quoteName(def_.fields[i].name);
            params += sqlParameter(++p);
        }
        lastInsert_ = &db_->cached(p == 0 ? "INSERT INTO " + quotedName_ + " DEFAULT VALUES"
                                          : "INSERT INTO " + quotedName_ + "(" + columns
                                                + ") VALUES(" + params + ")");
        lastInsertMask_ = changed_;
    }
    int p = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (changed_[i])
            lastInsert_->bind(++p, row_[i]);
    lastInsert_->run();
    noteOwnWrite();
    // The new rowid is read back through the same connection right after the insert.
    const std::int64_t rowid = db_->lastInsertRowid();
    state_ = DataSetState::Browse;
    const std::size_t at = reseat(rowid, false);
    // A new row the filter or range hides sends the cursor back to where the insert began.
    setPosition(static_cast<std::ptrdiff_t>(at == npos ? insertReturn_ : at));
}

void Table::Delete()
{
    requireActive();
    if (state_ == DataSetState::Insert)
        return Cancel();
    // An open edit is dropped, not posted, before the row is deleted.
    if (state_ == DataSetState::Edit)
        Cancel();
    ensureKeys();
    if (empty())
        throw DatabaseError("Cannot perform this operation on an empty dataset");
    Statement &s = db_->cached("DELETE FROM " + quotedName_ + " WHERE rowid = ?1");
    s.bindInteger(1, currentRowid());
    s.run();
    noteOwnWrite();
    // The cursor keeps its index, which now holds the next row, or the new last row when the
    // deleted row was the last.
    const std::size_t at = pos_;
    removeEntry(at);
    setPosition(static_cast<std::ptrdiff_t>(at));
}

void Table::EmptyTable()
{
    checkBrowseMode();
    db_->exec("DELETE FROM " + quotedName_);
    // The change count is taken as seen, so the emptied table is not reloaded for its own delete.
    seenChanges_ = db_->changeCount(); // whatever changed before, the table is empty now
    // The keys are known to be empty, so none need to be read.
    keysRead_ = true;
    rowids_.clear();
    keys_.clear();
    applyRange();
    setPosition(0);
}

} // namespace qb
