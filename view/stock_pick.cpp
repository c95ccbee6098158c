// Stock pick lists and the find rule.
#include "view/stock_pick.h"

#include <algorithm>

#include "platform/database.h"
#include "platform/query.h"
#include "view/stock_list_queries.h"

namespace qb {

// "ABC Acme Ltd" gives "ABC"; a bare key with no blank gives nullopt.
std::optional<std::string> keyBeforeBlank(std::string_view line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(0, blank));
}

std::optional<int> StockPickList::positionOf(std::string_view abbrevPfo) const
{
    const auto found = std::find(keys.begin(), keys.end(), abbrevPfo);
    if (found == keys.end())
        return std::nullopt;
    return static_cast<int>(found - keys.begin());
}

std::string StockPickList::keyOrFirst(int line) const
{
    if (keys.empty())
        return {};
    return keys[line > 0 && line < size() ? static_cast<std::size_t>(line) : 0];
}

StockPickList readStockPickList(Database &db)
{
    StockPickList list;
    // The ORDER BY makes each line's position match its row's position in the key order.
    Statement rows(db, "SELECT ABBREVPFO, DESCRIP FROM mainPFO ORDER BY ABBREVPFO");
    while (rows.step()) {
        std::string key = rows.column(0).toText();
        list.lines.push_back(key + " " + rows.column(1).toText());
        list.keys.push_back(std::move(key));
    }
    return list;
}

StockPickList readPortfolioPickList(Database &db, const std::string &portfolioCode)
{
    StockPickList list;
    Query stocks(db);
    QueryPortfolioStocks(stocks, portfolioCode, 0);
    for (; !stocks.Eof(); stocks.Next()) {
        list.keys.push_back(stocks.FieldByName("ABBREVPFO").toText());
        list.lines.push_back(list.keys.back() + " " + stocks.FieldByName("DESCRIP").toText());
    }
    return list;
}

std::optional<int> findTypedStock(const StockPickList &list, std::string_view typed)
{
    if (list.keys.empty())
        return std::nullopt;
    // Only ASCII a to z are raised, so the result matches keys stored in upper case.
    std::string upper(typed);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The keys are in key order, which is the order of their character codes.
    const auto found = std::lower_bound(list.keys.begin(), list.keys.end(), upper);
    if (found == list.keys.end())
        return list.size() - 1;
    return static_cast<int>(found - list.keys.begin());
}

std::optional<int> chooseFoundStock(const StockPickList &list,
                                    std::optional<int> selected,
                                    std::string_view text)
{
    // The selection is range-checked before it indexes lines. A line whose text was edited falls
    // through to the typed lookup.
    if (selected && *selected >= 0 && *selected < list.size()
        && list.lines[static_cast<std::size_t>(*selected)] == text)
        return selected;
    return findTypedStock(list, text);
}

} // namespace qb
