// The server-link commands' shared parts.
#include "link_command_support.h"

#include <cstdio>

#include "options.h"

namespace qbtool {

std::string_view undated(std::string_view line)
{
    // True when count characters from at are all digits; a position past the end counts as not a
    // digit.
    const auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = at; i < at + count; ++i)
            if (i >= line.size() || line[i] < '0' || line[i] > '9')
                return false;
        return true;
    };
    // Only the digits are checked, not the separators at positions 2 and 5; a line not starting
    // "dd?mm?yyyy" comes back whole.
    if (!(digits(0, 2) && digits(3, 2) && digits(6, 4)))
        return line;
    std::size_t at = 10;
    // A time is skipped only when a character exists at position 19 after it, so "dd/mm/yyyy
    // hh:mm:ss text" gives "text", and "dd/mm/yyyy text" gives "text" too.
    if (line.size() > at + 9 && line[at] == ' ' && digits(at + 1, 2) && digits(at + 4, 2)
        && digits(at + 7, 2))
        at += 9;
    return line.size() > at && line[at] == ' ' ? line.substr(at + 1) : line;
}

bool splitServer(const std::string &server, std::string &host, std::optional<std::uint16_t> &port)
{
    host = server;
    // The last colon is taken; with none, host is the whole text and port is left as it was.
    const auto colon = server.rfind(':');
    if (colon == std::string::npos)
        return true;
    const std::optional<std::int32_t> number = parseInt32(server.substr(colon + 1));
    // A port outside 1..65535 returns false with host still holding the whole text, e.g. "h:0"
    // fails while "h:8080" gives "h" and 8080.
    if (!number || *number < 1 || *number > 65535)
        return false;
    host = server.substr(0, colon);
    port = static_cast<std::uint16_t>(*number);
    return true;
}

void PrintedLog::logLine(std::string_view line)
{
    // Every line is counted, even one printed empty after its date is removed.
    ++lines_;
    const std::string_view text = undated(line);
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    // Flushed per line so each log line appears as soon as it is logged.
    std::fflush(stdout);
}

} // namespace qbtool
