// A reply stream read whole from a file for dump-reply and decode, and a reply script for make-reply,
// within a bound: a download's reply is written to its received file as it arrives and no server sends
// one near kLargestReplyInput bytes, nor does anyone write a script that long, so a longer input (a
// device such as /dev/zero among them) is refused before it fills the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "received/received_files.h"

namespace qbtool {

inline constexpr std::size_t kLargestReplyInput = qb::kLargestReceivedFile;

// The file's bytes; nullopt (the reason printed as "qbtool <command>: ...") when it cannot be read or
// is longer than kLargestReplyInput bytes.
std::optional<std::vector<std::uint8_t>> readReplyInput(const char *command,
                                                        const std::string &file);
// The script's text from the file, or from standard input for "-"; nullopt as readReplyInput.
std::optional<std::string> readReplyScript(const char *command, const std::string &file);

} // namespace qbtool
