// Reading a whole file into memory within a bound, for inputs that are read whole and that no real file
// makes large: a longer file is refused by its size, and a stream that goes on (a pipe, a device such as
// /dev/zero) once the bound is read, before it fills the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace qb {

struct BoundedFileRead
{
    enum class Status {
        Read,      // bytes holds the whole file
        NotOpened, // the file does not open (error says why)
        ReadError, // reading failed (error says why)
        TooLong,   // the file holds more than the bound's bytes
    };
    Status status = Status::Read;
    int error = 0; // the errno of NotOpened and ReadError
    std::vector<std::uint8_t> bytes;
};

// The file's bytes, at most `limit` of them.
BoundedFileRead readFileWithin(const std::filesystem::path &file, std::size_t limit);
// The bytes of an open stream (standard input among them) from where it stands to its end, at most
// `limit` of them; never NotOpened.
BoundedFileRead readStreamWithin(std::FILE *in, std::size_t limit);

} // namespace qb
