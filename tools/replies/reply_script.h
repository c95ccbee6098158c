// A reply stream described as text (a reply script), one item a line, and the pieces of that text:
//
//   version N                  account N                  reserved HEX8 (default 0)
//   message "T"                service "CODE" N "DESCRIP" DATE
//   group I "NAME"             stock "ABBREV" "DESCRIP" HEX8
//   prices N                   entry "ABBREV" [count N]
//   day DATE OPEN CLOSE LOW HIGH VOLUME                   raw HEX...
//
// Texts are quoted, with \" \\ and \xHH; DATE is yyyymmdd or '#' and a day number; a float is a
// decimal number or 0x and its eight hex digits. Group lines follow their service, day lines their
// entry (an entry of more than 127 days without a count goes out as several). The closing bytes of a
// stock list, the catalogue, a price section and the price data are added where the next item needs
// them and at the end, unless the text ends with raw bytes. '#' before a blank starts a comment.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "replies/reply_builder.h"

namespace qb::replies {

class ScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Builds the stream the text describes; ScriptError ("line N: ...") for a line that cannot be read or
// an item out of its place.
ReplyBuilder buildReply(std::string_view script);

// The pieces as the text writes them, so that reading them gives the same bytes.
std::string scriptText(std::string_view bytes); // quoted
std::string scriptDate(float day);              // yyyymmdd when that is exact, else #day number
std::string scriptFloat(float value);        // the shortest exact decimal; NaN as 0x and its bits
std::string scriptHex8(std::uint32_t value); // eight hex digits
std::string scriptHex(std::span<const std::uint8_t> bytes);

} // namespace qb::replies
