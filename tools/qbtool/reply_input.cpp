// Reading a reply stream's file within its bound.
#include "reply_input.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace qbtool {

std::optional<std::vector<std::uint8_t>> readReplyInput(const char *command, const std::string &file)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(file.c_str(), "rb"),
                                                              &std::fclose);
    auto refuse = [&] {
        std::fprintf(stderr,
                     "qbtool %s: %s is longer than any reply (more than %zu bytes)\n",
                     command,
                     file.c_str(),
                     kLargestReplyInput);
        return std::nullopt;
    };
    struct stat status = {};
    if (in && ::fstat(::fileno(in.get()), &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::uintmax_t>(status.st_size) > kLargestReplyInput)
        return refuse();
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (in && !std::ferror(in.get()) && !std::feof(in.get())) {
        const std::size_t had = bytes.size();
        if (bytes.capacity() < had + kChunk) // grows as a vector does, but never past the bound
            bytes.reserve(std::min(std::max(2 * bytes.capacity(), had + kChunk),
                                   kLargestReplyInput + kChunk));
        bytes.resize(had + kChunk);
        bytes.resize(had + std::fread(bytes.data() + had, 1, kChunk, in.get()));
        if (bytes.size() > kLargestReplyInput) // a stream that goes on: a pipe or a device
            return refuse();
    }
    if (!in || std::ferror(in.get())) {
        std::fprintf(stderr, "qbtool %s: cannot read %s\n", command, file.c_str());
        return std::nullopt;
    }
    return bytes;
}

} // namespace qbtool
