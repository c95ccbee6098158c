// The server's CRC.
#include "server_crc.h"

namespace qbserver {
namespace {

// Bitwise CRC-16 over polynomial 0x1021 from 0: each byte goes into the high eight bits, which are
// shifted out most significant bit first.
class Xmodem
{
public:
    void add(std::uint8_t byte)
    {
        crc_ ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc_ = static_cast<std::uint16_t>((crc_ & 0x8000) ? (crc_ << 1) ^ 0x1021 : crc_ << 1);
    }
    std::uint16_t value() const { return crc_; }

private:
    std::uint16_t crc_ = 0;
};

} // namespace

std::uint16_t blockCrc(std::span<const std::uint8_t> payload)
{
    Xmodem crc;
    if (!payload.empty() && payload[0] >= 0x80)
        crc.add(0xFF);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // For example, the payload {0x10, 0x90} feeds 0xEF and then 0x90. The last byte is never
        // inverted, since nothing follows it.
        const bool nextIsHigh = i + 1 < payload.size() && payload[i + 1] >= 0x80;
        crc.add(nextIsHigh ? static_cast<std::uint8_t>(~payload[i]) : payload[i]);
    }
    return crc.value();
}

// Feeds the bytes unchanged, with no 0xFF prefix and no inversion.
std::uint16_t xmodemCrc(std::span<const std::uint8_t> bytes)
{
    Xmodem crc;
    for (const std::uint8_t b : bytes)
        crc.add(b);
    return crc.value();
}

} // namespace qbserver
