// What the test data server does as a modem on a pty (qbserver --modem): where the pty's slave is
// linked, how it answers the dial, and the faults of the conversation. The reply faults are the
// server's own (--fault), each on the first sending of its block unless given *TIMES.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qbserver {

struct ModemOptions
{
    std::filesystem::path ptyLink;                    // a link to the pty's slave device
    std::string dialAnswer = "\r\nCONNECT 19200\r\n"; // the answer to "ATDT<number>"
    std::size_t dialSplit = 0;                        // above 0: the answer in pieces of this size
    int ignoreOpeners = 0;                            // openers that get no answer
    bool openerCan = false;                           // the opener is answered CAN
    std::map<std::uint32_t, int> nakRequest;          // request block -> NAKs before its ACK
    std::optional<std::uint32_t> canRequest;          // the request block answered CAN
};

} // namespace qbserver
