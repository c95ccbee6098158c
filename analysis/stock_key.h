// How a list names its stocks by the abbreviation that the server gives them (in its catalogue and in
// the blocks of a received file): a stock's key is that abbreviation followed by the code of its list.
// A service's list keeps the abbreviation as it comes; a delisted list ("<n>Z<CODE>", where a stock
// moves once its service no longer lists it) takes it without blanks and control characters at its
// ends. Every place that turns a received abbreviation into a key, or matches a received block to a
// stock, goes through this one rule.
#pragma once

#include <string>
#include <string_view>

namespace qb {

enum class ListKind { Service, Delisted };

struct StockList
{
    std::string code;
    ListKind kind = ListKind::Service;
};

// The key that the abbreviation names in the list.
std::string stockKeyIn(const StockList &list, std::string_view abbreviation);

// True when a received block that carries the abbreviation is the stock's: the key it names in the
// stock's list is the stock's key.
bool blockNamesStock(std::string_view abbreviation,
                     std::string_view abbrevPfo,
                     const StockList &list);

} // namespace qb
