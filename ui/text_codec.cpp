// Windows-1252 <-> Unicode: Latin-1 except the 0x80..0x9F block, mapped by table.
#include "ui/text_codec.h"

namespace qb::ui {
namespace {

// Unicode code points of bytes 0x80..0x9F (0 where Windows-1252 leaves the byte undefined: kept as is).
constexpr char16_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

// Each byte becomes one UTF-16 unit. Bytes 0x80..0x9F with a table entry take that entry, and
// every other byte keeps its value as in Latin-1; for example 0x41 stays 'A' and 0xE9 becomes
// U+00E9.
QString fromSingleByte(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The index c - 0x80 is used only inside the 0x80..0x9F guard, so it stays within the 32
        // entries.
        const char16_t mapped = (c >= 0x80 && c <= 0x9F && kHighBlock[c - 0x80] != 0)
                                    ? kHighBlock[c - 0x80]
                                    : char16_t(c);
        out.append(QChar(mapped));
    }
    return out;
}

std::string toSingleByte(const QString &text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar qc : text) {
        const char16_t u = qc.unicode();
        // Such a character came from an undefined byte in fromSingleByte, so it goes back as that
        // same byte and the round trip is exact.
        const bool undefinedHigh = u >= 0x80 && u <= 0x9F && kHighBlock[u - 0x80] == 0;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || undefinedHigh) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        // Any other character is looked up among the 32 entries and becomes 0x80 plus its index.
        // One not found stays '?', and a character outside the BMP gives two '?', since each
        // UTF-16 unit is converted alone.
        for (int i = 0; i < 32; ++i)
            if (kHighBlock[i] == u && u != 0)
                mapped = static_cast<char>(0x80 + i);
        out += mapped;
    }
    return out;
}

} // namespace qb::ui
