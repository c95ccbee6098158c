// Reading a reply stream's file or a reply script within their bound.
#include "reply_input.h"

#include <cstdio>
#include <utility>

#include "platform/bounded_file_read.h"

namespace qbtool {
namespace {

// The bytes read; nullopt after saying why there are none, naming the input and what it should be.
std::optional<std::vector<std::uint8_t>> checked(qb::BoundedFileRead read,
                                                 const char *command,
                                                 const std::string &input,
                                                 const char *what)
{
    // A successful read hands over its bytes by move. A too-long input names the bound in its
    // message, and the two failure statuses share one general message.
    switch (read.status) {
    case qb::BoundedFileRead::Status::Read:
        return std::move(read.bytes);
    case qb::BoundedFileRead::Status::TooLong:
        std::fprintf(stderr,
                     "qbtool %s: %s is longer than any %s (more than %zu bytes)\n",
                     command,
                     input.c_str(),
                     what,
                     kLargestReplyInput);
        return std::nullopt;
    case qb::BoundedFileRead::Status::NotOpened:
    case qb::BoundedFileRead::Status::ReadError:
        // The break leads to the single "cannot read" message after the switch.
        break;
    }
    std::fprintf(stderr, "qbtool %s: cannot read %s\n", command, input.c_str());
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::uint8_t>> readReplyInput(const char *command, const std::string &file)
{
    // `what` is "reply", so a device such as /dev/zero gives "qbtool decode: /dev/zero is longer
    // than any reply (more than N bytes)".
    return checked(qb::readFileWithin(file, kLargestReplyInput), command, file, "reply");
}

std::optional<std::string> readReplyScript(const char *command, const std::string &file)
{
    // "-" reads standard input instead of a file, and any message then names "standard input"
    // rather than "-".
    const bool standardInput = file == "-";
    const std::optional<std::vector<std::uint8_t>> bytes
        = checked(standardInput ? qb::readStreamWithin(stdin, kLargestReplyInput)
                                : qb::readFileWithin(file, kLargestReplyInput),
                  command,
                  standardInput ? "standard input" : file,
                  "reply script");
    if (!bytes)
        return std::nullopt;
    // The bytes become the script's text unchanged, with no decoding.
    return std::string(bytes->begin(), bytes->end());
}

} // namespace qbtool
