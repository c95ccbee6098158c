// Shared parts of the graph subcommands.
#include "graph_command_support.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace qbtool {

std::string colourHex(qb::TColor colour)
{
    char text[9];
    std::snprintf(text,
                  sizeof text,
                  "%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(colour)));
    return text;
}

std::optional<std::int32_t> parseInt32(const std::string &text)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<qb::TColor> parseColour(const std::string &text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t bits = 0;
        const char *first = text.data() + 2, *last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(first, last, bits, 16);
        if (ec != std::errc() || end != last)
            return std::nullopt;
        return static_cast<qb::TColor>(bits);
    }
    return parseInt32(text);
}

} // namespace qbtool
