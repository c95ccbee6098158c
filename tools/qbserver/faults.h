// The faults the test data server can put into an exchange, each at one block: the reply block of that
// number, or for the slow-upload answers the request block of that number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbserver {

enum class FaultKind {
    CrcHigh,     // the CRC's high byte is wrong
    CrcLow,      // the CRC's low byte is wrong
    PlainCrc,    // the CRC is the plain XMODEM value
    Number,      // a wrong block number
    Complement,  // a wrong complement of the block number
    Control,     // a control byte that is neither SOH nor STX
    Length,      // a length that leaves no room for the end mark (the CRC fits it)
    Stall,       // a pause of `seconds` before the block
    Short,       // the block sent in two parts: 1000 payload bytes, a pause, the rest
    Close,       // the connection closed in place of the block
    NoFirstByte, // the byte that opens the reply never comes (the connection stays open)
    NoK,         // no acknowledgement of the request block in slow mode
    BadK,        // a wrong acknowledgement of the request block in slow mode
    LostHeader,  // over the modem: only the block's control byte goes out
    LostCrc,     // over the modem: the block goes out without its CRC
};

struct Fault
{
    FaultKind kind = FaultKind::CrcHigh;
    std::uint32_t block = 0;
    double seconds = 0; // of a stall
    int times = 1;      // over the modem: how many sendings of the block carry the fault
};

// "KIND[@BLOCK][*TIMES]", KIND one of crc-high, crc-low, plain-crc, number, complement, control,
// length, stall:S, short, close, no-first-byte, no-k, bad-k, lost-header, lost-crc. Throws
// std::invalid_argument.
Fault parseFault(std::string_view text);

// The fault of that kind at that block, if any.
const Fault *faultAt(const std::vector<Fault> &faults, FaultKind kind, std::uint32_t block);
bool hasFault(const std::vector<Fault> &faults, FaultKind kind);

} // namespace qbserver
