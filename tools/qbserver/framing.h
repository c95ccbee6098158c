// The test data server's own framing: the reply cut into blocks at the places where a block may end
// and framed with control byte, number, complement, payload and CRC (faults put in on request), and
// the checks of a request block as it arrives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "faults.h"
#include "reply_content.h"

namespace qbserver {

inline constexpr std::size_t kMostReplyData = 1021;
inline constexpr std::size_t kMostSmallReplyData = 125;

struct Piece
{
    std::size_t begin = 0, end = 0;
};

// The reply's data cut into blocks of at most maxData bytes, each ending where a block may end.
// Throws std::runtime_error when a field does not fit one block. An empty reply is one empty block.
std::vector<Piece> cutReply(const ReplyContent &reply, std::size_t maxData);

// Reply block `number` carrying `data`, with the end mark of the last block when `last`; the framing
// faults among `faults` for this block are put in.
std::vector<std::uint8_t> frameReplyBlock(std::uint32_t number,
                                          std::span<const std::uint8_t> data,
                                          bool last,
                                          const std::vector<Fault> &faults);

// A request block once read: header, payload, CRC.
struct RequestBlock
{
    std::uint8_t header[3] = {};
    std::vector<std::uint8_t> payload;
    std::uint8_t crc[2] = {};
};

inline std::size_t requestPayloadSize(std::uint8_t control)
{
    return control == 1 ? 128 : 1024;
}

// What is wrong with request block `number` (nothing: nullopt). A good block's record is its length,
// data and terminator (0: more follow, 255: the last), SOH exactly when the length is at most 125.
std::optional<std::string> checkRequestHeader(const std::uint8_t header[3], std::uint32_t number);
std::optional<std::string> checkRequestBlock(const RequestBlock &block);

// The record's data without its terminator, and whether it was the last.
struct RequestRecord
{
    std::span<const std::uint8_t> data;
    bool last = false;
};
RequestRecord requestRecord(const RequestBlock &block);

} // namespace qbserver
