// The test data server's own CRC of a block payload, computed apart from the client's: bit by bit over
// the polynomial 0x1021 from 0 (CRC-16/XMODEM), over the payload in which the byte before each byte of
// 0x80 and above is inverted (a byte 0xFF stands before a first byte of 0x80 and above). That is what
// the protocol's sign-extended table form comes to. The plain XMODEM value serves a fault.
#pragma once

#include <cstdint>
#include <span>

namespace qbserver {

std::uint16_t blockCrc(std::span<const std::uint8_t> payload);
std::uint16_t xmodemCrc(std::span<const std::uint8_t> bytes);

} // namespace qbserver
