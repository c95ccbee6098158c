// The block CRC. The register's recurrence, r = ((r << 8) & 0xFFFF) ^ T[r >> 8] ^ x(b) with x(b) the
// byte sign-extended to 16 bits, is linear, so eight steps fold into one: the register moved on eight
// steps (two lookups) and each byte's contribution moved on by the steps that follow it (one lookup
// each, independent of the register). The tables are made from the step itself.
#include "link/block_crc.h"

#include <array>

namespace qb {
namespace {

using CrcTable = std::array<std::uint16_t, 256>;

constexpr CrcTable makeCcittTable()
{
    CrcTable table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
        table[i] = static_cast<std::uint16_t>(r);
    }
    return table;
}

constexpr CrcTable kCcitt = makeCcittTable();

constexpr std::uint16_t signExtended(std::uint8_t b)
{
    return b >= 0x80 ? static_cast<std::uint16_t>(0xFF00 | b) : b;
}

// One step of the register, without a byte.
constexpr std::uint16_t step(std::uint16_t r)
{
    return static_cast<std::uint16_t>((r << 8) ^ kCcitt[r >> 8]);
}

constexpr std::uint16_t steps(std::uint16_t r, int count)
{
    for (int i = 0; i < count; ++i)
        r = step(r);
    return r;
}

constexpr int kFold = 8;

struct FoldTables
{
    std::array<CrcTable, kFold> byteAfter{}; // [k][b]: x(b) moved on by k steps
    CrcTable registerHigh{}, registerLow{};  // the register's two bytes moved on by kFold steps
};

constexpr FoldTables makeFoldTables()
{
    FoldTables t;
    for (unsigned b = 0; b < 256; ++b) {
        for (int k = 0; k < kFold; ++k)
            t.byteAfter[k][b] = steps(signExtended(static_cast<std::uint8_t>(b)), k);
        t.registerHigh[b] = steps(static_cast<std::uint16_t>(b << 8), kFold);
        t.registerLow[b] = steps(static_cast<std::uint16_t>(b), kFold);
    }
    return t;
}

constexpr FoldTables kFoldTables = makeFoldTables();

} // namespace

void BlockCrc::add(std::span<const std::uint8_t> bytes)
{
    std::uint16_t r = register_;
    const std::uint8_t *p = bytes.data();
    std::size_t n = bytes.size();
    const FoldTables &t = kFoldTables;
    for (; n >= kFold; p += kFold, n -= kFold) {
        std::uint16_t next = t.registerHigh[r >> 8] ^ t.registerLow[r & 0xFF];
        for (int k = 0; k < kFold; ++k)
            next ^= t.byteAfter[kFold - 1 - k][p[k]];
        r = next;
    }
    for (; n > 0; ++p, --n)
        r = step(r) ^ signExtended(*p);
    register_ = r;
}

std::uint16_t BlockCrc::value() const
{
    return step(step(register_));
}

std::uint16_t BlockCrc::of(std::span<const std::uint8_t> bytes)
{
    BlockCrc crc;
    crc.add(bytes);
    return crc.value();
}

} // namespace qb
