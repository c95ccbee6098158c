// Reading the list table in its order.
#include "database/list_rows.h"

#include "database/schema.h"
#include "platform/database.h"
#include "platform/query.h"

namespace qb {

namespace {

// The rows of PFOList that meet the condition (empty: every row), in the table's order.
std::vector<ListRow> readRows(Database &db, const std::string &condition, const Value &key)
{
    // Columns 0 to 4 are the fixed fields and DESCBIT1..DESCBIT32 follow as columns 5 to 36. The
    // reading loop below takes every field by this position, not by name.
    std::string sql = "SELECT PFOINDEX, CODE, DESCRIP, SERVICE, RECEIVED";
    for (int n = 1; n <= kLastGroupNumber; ++n)
        sql += ", DESCBIT" + std::to_string(n);
    sql += " FROM PFOList";
    // With an empty condition there is neither a WHERE nor a :vKey parameter, so the key is left
    // unbound; readListRows passes empty values for both.
    if (!condition.empty())
        sql += " WHERE " + condition;
    // Rows with the same code, compared without letter case, come back by PFOINDEX. firstOf
    // therefore returns the one with the lowest PFOINDEX.
    Query rows(db, sql + " ORDER BY " + kListTableOrder);
    if (!condition.empty())
        rows.ParamByName(":vKey", key);
    rows.Open();
    std::vector<ListRow> lists;
    for (; !rows.Eof(); rows.Next()) {
        ListRow &row = lists.emplace_back();
        row.pfoIndex = rows.Fields(0).toInteger();
        row.code = rows.Fields(1).toText();
        row.description = rows.Fields(2).toText();
        row.service = static_cast<std::int32_t>(rows.Fields(3).toInteger());
        row.received = rows.Fields(4).toFloat();
        // Field 5 + n holds DESCBIT(n+1), so groupNames is 0-based while groupName takes 1-based
        // numbers.
        for (int n = 0; n < kLastGroupNumber; ++n)
            row.groupNames[static_cast<std::size_t>(n)] = rows.Fields(5 + n).toText();
    }
    return lists;
}

// Takes the first row of the ordered result, or gives nullopt when the query matched no row.
std::optional<ListRow> firstOf(std::vector<ListRow> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace

const std::string &ListRow::groupName(int n) const
{
    static const std::string none;
    // A number out of range, such as 0 or 33, gets the shared static empty string, so the returned
    // reference stays valid after the call.
    if (n < 1 || n > kLastGroupNumber)
        return none;
    return groupNames[static_cast<std::size_t>(n - 1)];
}

std::vector<ListRow> readListRows(Database &db)
{
    return readRows(db, {}, {});
}

std::optional<ListRow> findListByIndex(Database &db, std::int64_t pfoIndex)
{
    return firstOf(readRows(db, "PFOINDEX = :vKey", Value(pfoIndex)));
}

std::optional<ListRow> findListByCode(Database &db, const std::string &code)
{
    return firstOf(readRows(db, "CODE = :vKey", Value(code)));
}

StockList stockListOf(Database &db, const std::string &code)
{
    // The statement is cached and shared between calls, so it is reset right after its single step
    // to leave it free for the next bind.
    Statement &read = db.cached("SELECT 1 FROM PFOList WHERE CODE = ?1 AND SERVICE = ?2");
    read.bind(1, Value(code)).bindInteger(2, ServiceKind::Delisted);
    // A row exists only when the code's list has SERVICE equal to Delisted. Any other SERVICE, or
    // no row for the code at all, gives a service's list.
    const bool delisted = read.step();
    read.reset();
    return {code, delisted ? ListKind::Delisted : ListKind::Service};
}

std::optional<StockList> listOfStock(Database &db, const std::string &abbrevPfo)
{
    // The stock's mainPFO row supplies its PFOCODE. stockListOf then decides from PFOList which
    // kind of list that code is.
    Statement &read = db.cached("SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = ?1");
    read.bind(1, Value(abbrevPfo));
    std::optional<std::string> code;
    if (read.step())
        code = read.column(0).toText();
    read.reset();
    if (!code)
        return std::nullopt;
    return stockListOf(db, *code);
}

std::string stockKeyInList(Database &db, const std::string &code, std::string_view abbreviation)
{
    return stockKeyIn(stockListOf(db, code), abbreviation);
}

} // namespace qb
