// Reading a reply stream's file within its bound.
#include "reply_input.h"

#include <cstdio>
#include <utility>

#include "platform/bounded_file_read.h"

namespace qbtool {

std::optional<std::vector<std::uint8_t>> readReplyInput(const char *command, const std::string &file)
{
    qb::BoundedFileRead read = qb::readFileWithin(file, kLargestReplyInput);
    switch (read.status) {
    case qb::BoundedFileRead::Status::Read:
        return std::move(read.bytes);
    case qb::BoundedFileRead::Status::TooLong:
        std::fprintf(stderr,
                     "qbtool %s: %s is longer than any reply (more than %zu bytes)\n",
                     command,
                     file.c_str(),
                     kLargestReplyInput);
        return std::nullopt;
    case qb::BoundedFileRead::Status::NotOpened:
    case qb::BoundedFileRead::Status::ReadError:
        break;
    }
    std::fprintf(stderr, "qbtool %s: cannot read %s\n", command, file.c_str());
    return std::nullopt;
}

} // namespace qbtool
