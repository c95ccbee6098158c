// The server's framing.
#include "framing.h"

#include <algorithm>
#include <stdexcept>

#include "server_crc.h"

namespace qbserver {
namespace {

// The control byte sets the payload size: SOH for 128 bytes, STX for 1024.
constexpr std::uint8_t kSoh = 1, kStx = 2;

// Reads the two-byte little-endian length at the start of a payload; the payload must hold at
// least two bytes.
std::uint16_t lengthOf(std::span<const std::uint8_t> payload)
{
    return static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
}

} // namespace

// Without boundaries, 2500 bytes with maxData 1021 give [0,1021), [1021,2042), [2042,2500). With
// boundaries, which must be sorted for upper_bound, each piece ends at the last boundary after
// begin and at most begin + maxData; the reply's size must itself be a boundary, or the last step
// throws.
std::vector<Piece> cutReply(const ReplyContent &reply, std::size_t maxData)
{
    std::vector<Piece> pieces;
    const std::size_t size = reply.bytes.size();
    std::size_t begin = 0;
    auto next = reply.boundaries.begin();
    while (begin < size) {
        std::size_t end = std::min(size, begin + maxData);
        if (!reply.boundaries.empty()) {
            // The last boundary that fits.
            const auto after = std::upper_bound(next, reply.boundaries.end(), begin + maxData);
            if (after == next || *(after - 1) <= begin)
                throw std::runtime_error("a field at reply offset " + std::to_string(begin)
                                         + " does not fit a block of " + std::to_string(maxData)
                                         + " bytes");
            end = *(after - 1);
            // Later searches start past the boundaries already used.
            next = after;
        }
        pieces.push_back({begin, end});
        begin = end;
    }
    // An empty reply still yields one empty piece, so a single block carrying the end mark is
    // sent.
    if (pieces.empty())
        pieces.push_back({0, 0});
    return pieces;
}

// Layout: control, number, complement, then a payload of a little-endian length, the data, the end
// mark and zero padding, then a big-endian CRC. Data must be at most kMostReplyData bytes: 2 +
// 1021 + 1 fills 1024, and 2 + 125 + 1 fills 128.
std::vector<std::uint8_t> frameReplyBlock(std::uint32_t number,
                                          std::span<const std::uint8_t> data,
                                          bool last,
                                          const std::vector<Fault> &faults)
{
    const auto has = [&](FaultKind kind) { return faultAt(faults, kind, number) != nullptr; };
    const bool small = data.size() <= kMostSmallReplyData;
    const std::size_t payloadSize = small ? 128 : 1024;
    std::vector<std::uint8_t> block(3 + payloadSize + 2, 0);
    // Only the low byte goes on the wire, so block 256 is sent as 0.
    const auto wireNumber = static_cast<std::uint8_t>(number & 0xFF);
    block[0] = has(FaultKind::Control) ? 3 : small ? kSoh : kStx;
    block[1] = has(FaultKind::Number) ? static_cast<std::uint8_t>(wireNumber + 1) : wireNumber;
    // For block 5 the complement is 250, or 251 under the Complement fault.
    block[2] = static_cast<std::uint8_t>(255 - wireNumber + (has(FaultKind::Complement) ? 1 : 0));

    const std::span<std::uint8_t> payload(block.data() + 3, payloadSize);
    // The faulty length is 126 in a small block: length and data then fill the payload with no
    // byte left for the end mark.
    const std::size_t length = has(FaultKind::Length) ? payloadSize - 2 : data.size();
    payload[0] = static_cast<std::uint8_t>(length & 0xFF);
    payload[1] = static_cast<std::uint8_t>(length >> 8);
    std::copy(data.begin(), data.end(), payload.begin() + 2);
    payload[2 + data.size()] = last ? 0xFF : 0;

    // The CRC covers the whole padded payload; CrcHigh and CrcLow each flip one bit of a CRC byte.
    std::uint16_t crc = has(FaultKind::PlainCrc) ? xmodemCrc(payload) : blockCrc(payload);
    if (has(FaultKind::CrcHigh))
        crc ^= 0x0100;
    if (has(FaultKind::CrcLow))
        crc ^= 0x0001;
    block[3 + payloadSize] = static_cast<std::uint8_t>(crc >> 8);
    block[4 + payloadSize] = static_cast<std::uint8_t>(crc & 0xFF);
    return block;
}

// Checks control byte, number and complement in that order and reports only the first problem; the
// number is compared by its low byte.
std::optional<std::string> checkRequestHeader(const std::uint8_t header[3], std::uint32_t number)
{
    const auto wireNumber = static_cast<std::uint8_t>(number & 0xFF);
    if (header[0] != kSoh && header[0] != kStx)
        return "control byte " + std::to_string(header[0]);
    if (header[1] != wireNumber)
        return "block number " + std::to_string(header[1]) + ", expected "
               + std::to_string(wireNumber);
    if (header[2] != 255 - wireNumber)
        return "complement " + std::to_string(header[2]) + ", expected "
               + std::to_string(255 - wireNumber);
    return std::nullopt;
}

// CRC first, over the whole payload; then the length, which counts the data plus the terminator,
// so the terminator sits at payload[1 + length]: length 125 in a small block means 124 data bytes
// and the terminator at index 126.
std::optional<std::string> checkRequestBlock(const RequestBlock &block)
{
    const std::uint16_t expected = blockCrc(block.payload);
    const auto sent = static_cast<std::uint16_t>((block.crc[0] << 8) | block.crc[1]);
    if (sent != expected)
        return "CRC " + std::to_string(sent) + ", expected " + std::to_string(expected);
    const std::uint16_t length = lengthOf(block.payload);
    if (length == 0 || length > 1022)
        return "record length " + std::to_string(length);
    if ((length <= 125) != (block.header[0] == kSoh))
        return "record length " + std::to_string(length) + " in a "
               + (block.header[0] == kSoh ? "small" : "large") + " block";
    const std::uint8_t terminator = block.payload[1 + length];
    if (terminator != 0 && terminator != 255)
        return "terminator " + std::to_string(terminator);
    return std::nullopt;
}

// Call only after checkRequestBlock passes: a length of 0 would make length - 1u wrap around.
RequestRecord requestRecord(const RequestBlock &block)
{
    const std::uint16_t length = lengthOf(block.payload);
    return {std::span(block.payload).subspan(2, length - 1u), block.payload[1 + length] == 255};
}

} // namespace qbserver
