// The catalogue's statements on PFOList and mainPFO.
#include "received/catalogue_tables.h"

#include <algorithm>

#include "platform/database.h"
#include "platform/errors.h"
#include "received/reply_stream.h"

namespace qb {

namespace {

// The number of BIT and DESCBIT columns. bindBits and serviceStocks map them to bits 0 .. 31 of a
// std::uint32_t group word, so this value cannot exceed 32.
constexpr int kGroupBits = 32;

// ", BIT1, BIT2, ..., BIT32" (the names built from the numbers 1 .. 32 only).
std::string numberedColumns(const char *prefix)
{
    std::string columns;
    for (int n = 1; n <= kGroupBits; ++n)
        columns += std::string(", ") + prefix + std::to_string(n);
    return columns;
}

// ", ?, ?, ..." with each question mark wrapped as pattern says ("?" alone, or "NULLIF(?, '')").
std::string placeholders(int count, const std::string &pattern = "?")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += ", " + pattern;
    return text;
}

// Each statement text is built once, on its first call, and kept in a static. Columns come back as
// 0 ABBREVPFO, 1 DESCRIP, 2 UPDATED and 3 .. 34 BIT1 .. BIT32, which is how serviceStocks reads
// them. ORDER BY ABBREVPFO gives the key order that the binary searches of ServiceStockRows rely
// on.
const std::string &selectServiceStocksSql()
{
    static const std::string sql = "SELECT ABBREVPFO, DESCRIP, UPDATED" + numberedColumns("BIT")
                                   + " FROM mainPFO WHERE PFOCODE = :code ORDER BY ABBREVPFO";
    return sql;
}

// Six fixed parameters come first, so the 32 bits are parameters 7 .. 38 (bindBits(s, 7, ...)).
const std::string &insertStockSql()
{
    static const std::string sql
        = "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, DAY1, UPDATED"
          + numberedColumns("BIT") + ") VALUES(?, ?, ?, ?, ?, ?" + placeholders(kGroupBits) + ")";
    return sql;
}

const std::string &updateStockSql()
{
    // Parameters are 1 DESCRIP, 2 UPDATED, 3 .. 34 BIT1 .. BIT32, and the key last as 35 (3 +
    // kGroupBits).
    static const std::string sql = [] {
        std::string text = "UPDATE mainPFO SET DESCRIP = ?, UPDATED = ?";
        for (int n = 1; n <= kGroupBits; ++n)
            text += ", BIT" + std::to_string(n) + " = ?";
        return text + " WHERE ABBREVPFO = ?";
    }();
    return sql;
}

const std::string &selectServiceRowSql()
{
    // Columns are 0 PFOINDEX, 1 CODE, 2 DESCRIP, 3 RECEIVED and 4 onward DESCBIT1 onward, as
    // rowHolds reads them. With ORDER BY and LIMIT 1, the row with the lowest PFOINDEX is taken
    // when several rows share the SERVICE.
    static const std::string sql = "SELECT PFOINDEX, CODE, DESCRIP, RECEIVED"
                                   + numberedColumns("DESCBIT")
                                   + " FROM PFOList WHERE SERVICE = ? ORDER BY PFOINDEX LIMIT 1";
    return sql;
}

const std::string &updateServiceRowSql()
{
    static const std::string sql = [] {
        std::string text = "UPDATE PFOList SET CODE = ?, DESCRIP = ?, RECEIVED = ?, SERVICE = ?";
        for (int n = 1; n <= kGroupBits; ++n) {
            const std::string column = "DESCBIT" + std::to_string(n);
            // An empty bound name becomes NULL, and COALESCE then keeps the stored value. For
            // example, binding "" for DESCBIT3 leaves DESCBIT3 as it was, while "Banks" replaces
            // it.
            text += ", " + column + " = COALESCE(NULLIF(?, ''), " + column + ")";
        }
        // PFOINDEX is parameter 4 + kGroupBits + 1. writeServiceRow binds it as 5 +
        // kReplyGroupCount, so the two line up only while kReplyGroupCount equals kGroupBits.
        return text + " WHERE PFOINDEX = ?";
    }();
    return sql;
}

const std::string &insertServiceRowSql()
{
    static const std::string sql = "INSERT INTO PFOList(CODE, DESCRIP, RECEIVED, SERVICE"
                                   + numberedColumns("DESCBIT") + ") VALUES(?, ?, ?, ?"
                                   + placeholders(kGroupBits, "NULLIF(?, '')") + ")";
    return sql;
}

// Binds bit i as 0 or 1 to parameter first + i. For example, groupWord 5 with first 7 binds 1 to
// parameter 7, 0 to 8, 1 to 9 and 0 to 10 .. 38.
void bindBits(Statement &s, int first, std::uint32_t groupWord)
{
    for (int i = 0; i < kGroupBits; ++i)
        s.bindInteger(first + i, (groupWord >> i) & 1u);
}

// The service's texts as the row holds them.
struct ServiceTexts
{
    std::string description;
    std::array<std::string, kReplyGroupCount> groupNames;
};

ServiceTexts columnTexts(const ReplyService &service)
{
    // The texts are cut once, so rowHolds compares exactly the texts that are then bound.
    ServiceTexts texts{columnText(service.description), {}};
    for (std::size_t i = 0; i < kReplyGroupCount; ++i)
        texts.groupNames[i] = columnText(service.groupNames[i]);
    return texts;
}

bool rowHolds(Statement &row, const ReplyService &service, const ServiceTexts &texts)
{
    // A NULL RECEIVED always counts as a change. RECEIVED is compared as a double.
    if (row.column(1).toText() != service.code || row.column(2).toText() != texts.description
        || row.columnIsNull(3) || row.columnDouble(3) != static_cast<double>(service.received))
        return false;
    // Empty names are skipped because the update would keep those columns anyway, so they alone
    // never cause a write.
    for (std::size_t i = 0; i < kReplyGroupCount; ++i)
        if (!texts.groupNames[i].empty()
            && row.column(4 + static_cast<int>(i)).toText() != texts.groupNames[i])
            return false;
    return true;
}

} // namespace

std::string columnText(const std::string &text)
{
    // substr counts chars of the std::string. A shorter text comes back whole.
    return text.substr(0, kCatalogueTextColumn);
}

void checkDataService(const ReplyService &service)
{
    // Zero counts as not a data service, just as negative numbers do.
    if (service.number <= 0)
        throw FormatError("Received service number " + std::to_string(service.number)
                          + " is not a data service");
}

bool CatalogueStockRow::takeReceived(const std::string &receivedDescription,
                                     std::uint32_t receivedGroupWord,
                                     DayNumber day)
{
    const std::string text = columnText(receivedDescription);
    // The comparison uses the cut text, so a longer received description whose first 50 characters
    // match the stored one counts as unchanged. An empty updated never equals a day, so such a row
    // is always taken.
    if (groupWord == receivedGroupWord && description == text && updated == day)
        return false;
    description = text;
    groupWord = receivedGroupWord;
    updated = day;
    return true;
}

void ServiceStockRows::assign(std::vector<CatalogueStockRow> rows)
{
    rows_ = std::move(rows);
    // The hint is reset because it indexes the vector just replaced.
    hint_ = 0;
}

CatalogueStockRow *ServiceStockRows::find(const std::string &abbrevPfo)
{
    // The row after the last one found is tried first. Finding A and then B in rows A, B, C costs
    // one comparison each. A miss leaves the hint where it was.
    if (hint_ < rows_.size() && rows_[hint_].abbrevPfo == abbrevPfo)
        return &rows_[hint_++];
    const auto at = std::lower_bound(rows_.begin(),
                                     rows_.end(),
                                     abbrevPfo,
                                     [](const CatalogueStockRow &row, const std::string &key) {
                                         return row.abbrevPfo < key;
                                     });
    if (at == rows_.end() || at->abbrevPfo != abbrevPfo)
        return nullptr;
    // On a hit by binary search, the hint moves past the found row.
    hint_ = static_cast<std::size_t>(at - rows_.begin()) + 1;
    return &*at;
}

bool ServiceStockRows::after(const std::string &abbrevPfo) const
{
    // An empty list counts as after any key.
    return rows_.empty() || rows_.back().abbrevPfo < abbrevPfo;
}

void ServiceStockRows::insert(CatalogueStockRow row)
{
    const auto at = std::lower_bound(rows_.begin(),
                                     rows_.end(),
                                     row.abbrevPfo,
                                     [](const CatalogueStockRow &r, const std::string &key) {
                                         return r.abbrevPfo < key;
                                     });
    // Order is kept, and an equal key goes before the existing one (lower_bound). The hint points
    // past the new row, so the next key in order is tried against its successor.
    hint_ = static_cast<std::size_t>(rows_.insert(at, std::move(row)) - rows_.begin()) + 1;
}

std::vector<CatalogueStockRow> CatalogueTables::serviceStocks(const std::string &code)
{
    Statement &s = db_.cached(selectServiceStocksSql());
    s.bind(":code", Value(code));
    std::vector<CatalogueStockRow> rows;
    while (s.step()) {
        CatalogueStockRow &row = rows.emplace_back();
        row.abbrevPfo = s.column(0).toText();
        row.description = s.column(1).toText();
        // A NULL UPDATED leaves updated empty.
        if (!s.columnIsNull(2))
            row.updated = s.columnDouble(2);
        for (int i = 0; i < kGroupBits; ++i)
            if (s.columnInteger(3 + i) != 0)
                row.groupWord |= 1u << i;
    }
    // Reset after stepping so the cached statement can run again on the next call.
    s.reset();
    return rows;
}

void CatalogueTables::insertStock(const std::string &code,
                                  const std::string &abbrev,
                                  const CatalogueStockRow &row,
                                  DayNumber day1)
{
    Statement &s = db_.cached(insertStockSql());
    // An empty updated is bound as NULL.
    s.bind(1, Value(row.abbrevPfo))
        .bind(2, Value(code))
        .bind(3, Value(abbrev))
        .bind(4, Value(row.description))
        .bindDouble(5, day1)
        .bind(6, row.updated ? Value(*row.updated) : Value());
    bindBits(s, 7, row.groupWord);
    s.run();
}

void CatalogueTables::updateStock(const CatalogueStockRow &row)
{
    Statement &s = db_.cached(updateStockSql());
    s.bind(1, Value(row.description)).bind(2, row.updated ? Value(*row.updated) : Value());
    bindBits(s, 3, row.groupWord);
    // The key is the last parameter, 3 + 32 = 35.
    s.bind(3 + kGroupBits, Value(row.abbrevPfo));
    s.run();
}

bool CatalogueTables::writeServiceRow(const ReplyService &service)
{
    const ServiceTexts texts = columnTexts(service);
    Statement &row = db_.cached(selectServiceRowSql());
    row.bindInteger(1, service.number);
    // PFOINDEX is read while the row is current, before reset.
    const bool found = row.step();
    const std::int64_t index = found ? row.columnInteger(0) : 0;
    const bool unchanged = found && rowHolds(row, service, texts);
    // The select is reset before the write statement runs.
    row.reset();
    if (unchanged)
        return false;

    // Update and insert share parameters 1 .. 4 and the order of the group names, so one binding
    // serves both.
    Statement &s = db_.cached(found ? updateServiceRowSql() : insertServiceRowSql());
    s.bind(1, Value(service.code))
        .bind(2, Value(texts.description))
        .bindDouble(3, service.received)
        .bindInteger(4, service.number);
    for (std::size_t i = 0; i < kReplyGroupCount; ++i)
        s.bind(5 + static_cast<int>(i), Value(texts.groupNames[i]));
    // Only the update has the PFOINDEX parameter.
    if (found)
        s.bindInteger(5 + static_cast<int>(kReplyGroupCount), index);
    s.run();
    return true;
}

} // namespace qb
