// Which stocks of the main stock list (mainPFO) a request, a download grid or a default date covers:
// every stock of the data services, the stocks of one list (optionally of one of its groups), or the
// stocks that a portfolio's contents name. The list or portfolio code is always a bound parameter, and
// a group column is named only from a number checked to lie in 1..32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/list_rows.h"
#include "platform/sql_value.h"

namespace qb {

class Query;

class StockSelection
{
public:
    // Every stock whose PFOCODE is the CODE of a list with SERVICE above 0.
    static StockSelection allServices();
    // The stocks whose PFOCODE is the code; for a group 1..32 only those whose BIT<group> is set, for
    // group 0 all of them. FormatError for any other group.
    static StockSelection list(std::string code, int group = 0);
    // The stocks that the portfolio contents (PFO) list under the code; for a group 1..32 only those
    // whose BIT<group> is set. FormatError for any other group.
    static StockSelection portfolio(std::string code, int group = 0);
    // What a list row stands for: a data service's stocks (of the group when it is above 0), else the
    // stocks of its contents, which groups do not narrow.
    static StockSelection ofList(std::int32_t service, std::string code, int group);

    // The condition over mainPFO's own columns (no table alias), for a query or a table's filter.
    const std::string &condition() const { return condition_; }
    // Its bound values by name.
    std::vector<std::pair<std::string, Value>> parameters() const;
    // Sets the query to "SELECT <columns> FROM mainPFO m WHERE <condition> ORDER BY <order>" with the
    // parameters bound, and opens it. The order may end with a LIMIT.
    void open(Query &query, std::string_view columns, std::string_view order) const;

private:
    StockSelection(std::string condition, std::string code)
        : condition_(std::move(condition))
        , code_(std::move(code))
    {}
    std::string condition_;
    std::string code_; // bound as :sCode; unused by allServices
};

} // namespace qb
