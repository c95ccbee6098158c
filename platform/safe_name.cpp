// Percent-encoding of the bytes that could make a file name leave its directory.
#include "platform/safe_name.h"

namespace qb {
namespace {

bool needsEncoding(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%';
}

void appendEncoded(std::string &out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

} // namespace

std::optional<std::string> safeFileName(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string out;
    out.reserve(text.size());
    // Only a whole text of "." or ".." has every byte encoded, so ".." becomes "%2E%2E"; a name
    // such as "a.." keeps its dots as they are.
    const bool allDots = text == "." || text == "..";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEncoding(c) || allDots) {
            appendEncoded(out, c);
        } else {
            out += ch;
        }
    }
    // The limit is checked after encoding, since each encoded byte takes three: a text of 100
    // slashes becomes 300 bytes and gives nullopt.
    if (out.size() > kMaxFileNameLength)
        return std::nullopt;
    return out;
}

} // namespace qb
