// The one rule by which a list names its stocks.
#include "analysis/stock_key.h"

namespace qb {

namespace {

bool isBlankOrControl(unsigned char c)
{
    // NUL through space, and DEL; bytes from 0x80 up are kept.
    return c <= ' ' || c == 0x7f;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlankOrControl(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrControl(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string stockKeyIn(const StockList &list, std::string_view abbreviation)
{
    // A service list keeps blanks around the abbreviation; in delisted list "1ZXY", " AB " becomes
    // the key "AB1ZXY".
    std::string key(list.kind == ListKind::Delisted ? trimmed(abbreviation) : abbreviation);
    return key + list.code;
}

bool blockNamesStock(std::string_view abbreviation, std::string_view abbrevPfo, const StockList &list)
{
    // A block matches only if its key is the stock's key, built by the same rule.
    return stockKeyIn(list, abbreviation) == abbrevPfo;
}

} // namespace qb
