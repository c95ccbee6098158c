// One record of the block protocol: a little-endian u16 length L and 1022 data bytes, kept as the
// 1024 bytes of a large payload. It is the layout of the transmit and receive buffers and of every
// block's payload, whose size (128 or 1024 bytes, length word included) follows from L.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qb {

inline constexpr std::uint8_t kSoh = 1; // control byte of a 128-byte payload
inline constexpr std::uint8_t kStx = 2; // control byte of a 1024-byte payload
inline constexpr std::size_t kSmallPayload = 128;
inline constexpr std::size_t kLargePayload = 1024;
inline constexpr std::size_t kRecordDataSize = kLargePayload - 2;
// The largest L that travels in a small payload.
inline constexpr std::uint16_t kSmallRecordLimit = 125;
// Request records: L counts the data and the terminator byte that ends them.
inline constexpr std::uint8_t kMoreRecords = 0;
inline constexpr std::uint8_t kLastRecord = 255;
// Reply records: L counts only the data; the byte behind them is the end mark, and a record must
// leave room for it in its payload.
inline constexpr std::uint8_t kReplyEndMark = 0xFF;
inline constexpr std::uint16_t kSmallReplyLimit = kSmallPayload - 3;
inline constexpr std::uint16_t kLargeReplyLimit = kLargePayload - 3;

// A block's framing around the payload.
inline constexpr std::size_t kBlockHeaderSize = 3;
inline constexpr std::size_t kBlockCrcSize = 2;
inline constexpr std::size_t kLargestBlock = kBlockHeaderSize + kLargePayload + kBlockCrcSize;

struct RecordBuffer
{
    std::array<std::uint8_t, kLargePayload> bytes{};

    std::uint16_t length() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
    void setLength(std::uint16_t length)
    {
        bytes[0] = static_cast<std::uint8_t>(length & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(length >> 8);
    }
    std::uint8_t *data() { return bytes.data() + 2; }
    const std::uint8_t *data() const { return bytes.data() + 2; }

    // The payload that a record of this length travels in, and its control byte.
    std::size_t payloadSize() const
    {
        return length() <= kSmallRecordLimit ? kSmallPayload : kLargePayload;
    }
    std::uint8_t controlByte() const { return length() <= kSmallRecordLimit ? kSoh : kStx; }
    std::span<const std::uint8_t> payload() const { return {bytes.data(), payloadSize()}; }
};

} // namespace qb
