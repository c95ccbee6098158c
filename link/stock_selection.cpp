// The selection's SQL conditions.
#include "link/stock_selection.h"

#include "platform/errors.h"
#include "platform/query.h"

namespace qb {

// allServices has no :sCode in its condition, so parameters() returns nothing and the empty code
// is never bound.
StockSelection StockSelection::allServices()
{
    return {"PFOCODE IN (SELECT l.CODE FROM PFOList l WHERE l.SERVICE > 0)", {}};
}

namespace {

// " AND BIT<group> <> 0" for a group 1..32, nothing for 0; FormatError for any other group.
std::string groupCondition(int group)
{
    // This range check is what allows the group number to be pasted into the SQL as a column name:
    // only 0..kLastGroupNumber reach the return below, e.g. group 5 gives " AND BIT5 <> 0", while
    // group -1 throws before any text is built.
    if (group < 0 || group > kLastGroupNumber)
        throw FormatError("Group " + std::to_string(group) + " is not between 1 and "
                          + std::to_string(kLastGroupNumber));
    return group > 0 ? " AND BIT" + std::to_string(group) + " <> 0" : std::string();
}

} // namespace

StockSelection StockSelection::list(std::string code, int group)
{
    return {"PFOCODE = :sCode" + groupCondition(group), std::move(code)};
}

StockSelection StockSelection::portfolio(std::string code, int group)
{
    return {"ABBREVPFO IN (SELECT p.ABBREVPFO FROM PFO p WHERE p.PFO = :sCode)"
                + groupCondition(group),
            std::move(code)};
}

StockSelection StockSelection::ofList(std::int32_t service, std::string code, int group)
{
    // Only a service list is narrowed by group, and a negative group becomes 0 here instead of
    // throwing; the portfolio branch drops the group, so contents are never narrowed.
    if (service > 0)
        return list(std::move(code), group > 0 ? group : 0);
    return portfolio(std::move(code));
}

std::vector<std::pair<std::string, Value>> StockSelection::parameters() const
{
    // The check looks at the condition text for the placeholder, not at which factory built it.
    if (condition_.find(":sCode") == std::string::npos)
        return {};
    return {{"sCode", Value(code_)}};
}

void StockSelection::open(Query &query, std::string_view columns, std::string_view order) const
{
    // Columns and order go into the SQL text as given; only the code travels as a bound value.
    query.SetSql("SELECT " + std::string(columns) + " FROM mainPFO m WHERE " + condition_
                 + " ORDER BY " + std::string(order));
    for (const auto &[name, value] : parameters())
        query.ParamByName(name, value);
    query.Open();
}

} // namespace qb
