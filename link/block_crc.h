// The block protocol's 16-bit CRC: table-driven over the CRC-16/CCITT polynomial 0x1021, starting at 0,
// with each byte of 0x80 and above entering sign-extended, and two steps without a byte at the end.
// For bytes below 0x80 it equals CRC-16/XMODEM; above, it differs, and both ends must use this form.
#pragma once

#include <cstdint>
#include <span>

namespace qb {

class BlockCrc
{
public:
    void add(std::span<const std::uint8_t> bytes);
    // The CRC of the bytes added so far (the register is left as it is).
    std::uint16_t value() const;

    static std::uint16_t of(std::span<const std::uint8_t> bytes);
    static std::uint8_t highByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc >> 8); }
    static std::uint8_t lowByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc & 0xFF); }

private:
    std::uint16_t register_ = 0;
};

} // namespace qb
