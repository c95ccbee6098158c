// A reply stream written back as a reply script (see reply_script.h) through the received-data reader: each
// item with "# at <offset>", a damage as "# damaged at <offset>: <what>" followed by the bytes from
// there on as raw bytes, so that the text builds the same bytes again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qb::replies {

struct ReplyDump
{
    std::string text;
    bool damaged = false;
    bool oldVersion = false; // a reply of the old version, which the decoder does not read
};
ReplyDump dumpReply(std::span<const std::uint8_t> stream);

} // namespace qb::replies
