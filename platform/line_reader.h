// Lines of a text file read through a bounded buffer: a line ends at LF (a CR before it is dropped),
// a line longer than the limit is an error rather than a reason to grow without end, and a read error
// is told apart from the end of the file (a directory, a device that fails).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qb {

class LineReader
{
public:
    enum class Status { Line, End, TooLong, ReadError };

    // Reads the stream it does not own; lines of at most maxLength bytes (without the line end).
    LineReader(std::FILE *file, std::size_t maxLength);

    // The next line into `line` (Line); End after the last one (a last line without LF is a line);
    // TooLong and ReadError stop the reading.
    Status next(std::string &line);
    // The number of the line read last, from 1.
    std::size_t lineNumber() const { return number_; }
    // After ReadError: the system's reason ("Is a directory").
    std::string readError() const;

private:
    std::FILE *file_;
    std::size_t maxLength_;
    std::size_t number_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

// A piece of outside text short enough to quote in a message: at most 32 bytes, then "...".
std::string shortened(std::string_view text);

} // namespace qb
