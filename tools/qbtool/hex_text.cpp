// Hexadecimal text.
#include "hex_text.h"

namespace qbtool {
namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit, so callers test for < 0.
    return -1;
}

} // namespace

std::string toHex(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // There are two digits per byte, high nibble first: 0xA5 gives "a5".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool parseHex(std::string_view text, std::vector<std::uint8_t> &out)
{
    // out is appended to, not cleared. Odd length fails before any byte is added, but a bad pair
    // later on leaves earlier bytes in out: "12zz" leaves 0x12.
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digitValue(text[i]), low = digitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

} // namespace qbtool
