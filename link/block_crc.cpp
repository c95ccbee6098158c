// The block CRC.
#include "link/block_crc.h"

#include <array>

namespace qb {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1;
        table[i] = static_cast<std::uint16_t>(r);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

constexpr std::uint16_t step(std::uint16_t r, std::uint16_t in)
{
    return static_cast<std::uint16_t>((r << 8) ^ kTable[r >> 8] ^ in);
}

} // namespace

void BlockCrc::add(std::span<const std::uint8_t> bytes)
{
    std::uint16_t r = register_;
    for (const std::uint8_t b : bytes) {
        // The byte as a signed char widened to 16 bits.
        const std::uint16_t in = b >= 0x80 ? static_cast<std::uint16_t>(0xFF00 | b) : b;
        r = step(r, in);
    }
    register_ = r;
}

std::uint16_t BlockCrc::value() const
{
    return step(step(register_, 0), 0);
}

std::uint16_t BlockCrc::of(std::span<const std::uint8_t> bytes)
{
    BlockCrc crc;
    crc.add(bytes);
    return crc.value();
}

} // namespace qb
