// Reading a file whole within a bound.
#include "platform/bounded_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "platform/binary_io.h"

namespace qb {

BoundedFileRead readFileWithin(const std::filesystem::path &file, std::size_t limit)
{
    const UniqueFile in = openFile(file, "rb");
    if (!in) {
        BoundedFileRead read;
        read.status = BoundedFileRead::Status::NotOpened;
        // The errno left by the failed open is kept for the caller.
        read.error = errno;
        return read;
    }
    return readStreamWithin(in.get(), limit);
}

BoundedFileRead readStreamWithin(std::FILE *in, std::size_t limit)
{
    BoundedFileRead read;
    struct stat status = {};
    // A regular file larger than the bound is refused before any byte is read. A pipe, a device,
    // or a failed fstat gives no usable size, so the loop below enforces the bound instead.
    if (::fstat(::fileno(in), &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::uintmax_t>(status.st_size) > limit) {
        read.status = BoundedFileRead::Status::TooLong;
        return read;
    }
    std::vector<std::uint8_t> &bytes = read.bytes;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (!std::ferror(in) && !std::feof(in)) {
        const std::size_t had = bytes.size();
        if (bytes.capacity() < had + kChunk) // grows as a vector does, but never past the bound
            bytes.reserve(std::min(std::max(2 * bytes.capacity(), had + kChunk), limit + kChunk));
        bytes.resize(had + kChunk);
        // Shrinks to the bytes actually read; a short read at the end sets feof and ends the loop.
        bytes.resize(had + std::fread(bytes.data() + had, 1, kChunk, in));
        // Exactly `limit` bytes is allowed; one byte more is TooLong, and the bytes are released.
        if (bytes.size() > limit) { // a stream that goes on: a pipe or a device
            bytes = {};
            read.status = BoundedFileRead::Status::TooLong;
            return read;
        }
    }
    if (std::ferror(in)) {
        read.error = errno;
        bytes = {};
        read.status = BoundedFileRead::Status::ReadError;
    }
    return read;
}

} // namespace qb
