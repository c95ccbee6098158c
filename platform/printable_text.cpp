// Printable Windows-1252 characters.
#include "platform/printable_text.h"

#include <algorithm>

namespace qb {

bool isPrintableCharacter(unsigned char byte)
{
    switch (byte) {
    case 0x7F:
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
        return false;
    default:
        // Every other byte from 0x20 up counts, including 0x80-0xFF apart from the cases above.
        return byte >= 0x20;
    }
}

bool isPrintableText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // The cast keeps bytes above 0x7F from arriving as negative values.
        return isPrintableCharacter(static_cast<unsigned char>(c));
    });
}

} // namespace qb
