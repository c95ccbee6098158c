// Reading a stock's key back from its pick-list line.
#include "view/stock_pick.h"

namespace qb {

std::optional<std::string> keyBeforeBlank(std::string_view line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(0, blank));
}

} // namespace qb
