// Reading the candidates' rows.
#include "view/search_candidates.h"

#include <cmath>
#include <limits>

#include "database/list_rows.h"
#include "database/schema.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {

namespace {

// Short term comes first; the select and the reader both walk the terms in this order.
constexpr std::array<Term, 2> kTerms{kShortTerm, kLongTerm};

std::string columnName(char prefix, SignalColumn column, Term term)
{
    // Joins the prefix, the column's stem and Short or Long. For example, 'f', a stem and the
    // short term give f<stem>Short.
    return prefix + std::string(signalColumnStem(column)) + (term == kShortTerm ? "Short" : "Long");
}

// ABBREVPFO, PRICE, the packed values and then the codes, each short term before long term.
std::string selectColumns()
{
    std::string sql = "SELECT ABBREVPFO, PRICE";
    // All 'f' columns come before all 'i' columns, so a row holds 2 + 4 * kSignalColumnCount
    // columns. read consumes them in exactly this order, values then codes, so these loops and
    // read's loops must change together.
    for (const char prefix : {'f', 'i'})
        for (const Term term : kTerms)
            for (std::size_t c = 0; c < kSignalColumnCount; ++c)
                sql += ", " + columnName(prefix, static_cast<SignalColumn>(c), term);
    return sql + " FROM " + kMainPfoTable;
}

// The stored double as the float it was written from; beyond the float range an infinity.
float storedFloat(const Statement &s, int column)
{
    const double value = s.columnDouble(column);
    // Casting a double outside the float range to float is undefined, so such values become
    // infinities of their own sign first.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

SearchCandidates SearchCandidates::allStocks()
{
    return {"", ""};
}

SearchCandidates SearchCandidates::list(std::string code, int group)
{
    // Group 0 means the whole list. The column name is built only from the checked integer; for
    // example, group 3 gives "PFOCODE = :code AND BIT3 <> 0".
    if (group < 0 || group > kLastGroupNumber)
        throw FormatError("Group " + std::to_string(group) + " is not between 1 and "
                          + std::to_string(kLastGroupNumber));
    std::string condition = "PFOCODE = :code";
    if (group > 0)
        condition += " AND BIT" + std::to_string(group) + " <> 0";
    return {std::move(condition), std::move(code)};
}

SearchCandidates SearchCandidates::portfolio(std::string code)
{
    // The IN subquery names each stock once, even when the portfolio has several lines of it.
    return {std::string("ABBREVPFO IN (SELECT ABBREVPFO FROM ") + kPfoTable + " WHERE PFO = :code)",
            std::move(code)};
}

std::string SearchCandidates::sql() const
{
    // The column list is built once, on first use, and shared by every sql() call.
    static const std::string kSelect = selectColumns();
    std::string sql = kSelect;
    if (!condition_.empty())
        sql += " WHERE " + condition_;
    return sql + " ORDER BY ABBREVPFO";
}

void SearchCandidates::read(Database &db, std::vector<SearchCandidate> &rows) const
{
    Statement s(db, sql());
    // Only a condition carries the code parameter; allStocks binds nothing.
    if (!condition_.empty())
        s.bind("code", Value(code_));
    std::size_t count = 0;
    while (s.step()) {
        // Existing elements are overwritten in place and new ones are added only past the end, so
        // a reused vector keeps its storage.
        if (count == rows.size())
            rows.emplace_back();
        SearchCandidate &c = rows[count++];
        c.abbrevPfo = s.column(0).toText();
        c.row.price = storedFloat(s, 1);
        int column = 2;
        for (const Term term : kTerms)
            for (float &value : c.row.values[term])
                value = storedFloat(s, column++);
        for (const Term term : kTerms)
            for (SignalCode &code : c.row.codes[term])
                code = static_cast<SignalCode>(s.columnInteger(column++));
    }
    // Drops any elements left over from an earlier, longer read.
    rows.resize(count);
}

} // namespace qb
