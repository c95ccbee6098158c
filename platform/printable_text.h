// Whether outside text (a stock code or list code read from a file) is printable. Texts in files and
// tables are single-byte Windows-1252: a byte is one character, and it is printable unless it is a
// control character (0x00-0x1F, 0x7F) or one of the five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D), which the program could not show.
#pragma once

#include <string_view>

namespace qb {

bool isPrintableCharacter(unsigned char byte);
// True when every byte of the text is a printable character (an empty text is printable).
bool isPrintableText(std::string_view text);
// A code as a stock or list is named by: not empty, every character printable.
inline bool isPrintableCode(std::string_view code)
{
    return !code.empty() && isPrintableText(code);
}

} // namespace qb
