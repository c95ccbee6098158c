// Bounded reading of text lines.
#include "platform/line_reader.h"

#include <cerrno>
#include <cstring>

namespace qb {

LineReader::LineReader(std::FILE *file, std::size_t maxLength)
    : file_(file)
    , maxLength_(maxLength)
{}

LineReader::Status LineReader::next(std::string &line)
{
    // After TooLong or ReadError has been returned once, every later call returns ReadError, so a
    // loop that stops only on End cannot read on past a bad line.
    if (failed_)
        return Status::ReadError;
    line.clear();
    int c;
    // errno is cleared first so that readError() quotes only what the reads in this call set.
    errno = 0;
    while ((c = getc_unlocked(file_)) != EOF) {
        if (c == '\n')
            break;
        // A line may reach maxLength + 1 bytes so that a CR before the LF still fits: with
        // maxLength 4, "abcd\r" is kept, and a sixth byte stops the read with the rest of the line
        // left unread.
        if (line.size() == maxLength_ + 1) { // room for a CR before the LF
            ++number_;
            failed_ = true;
            return Status::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    // ferror tells a failing read apart from a plain end of file, since getc returns EOF for both.
    if (c == EOF && std::ferror(file_)) {
        errno_ = errno;
        failed_ = true;
        return Status::ReadError;
    }
    if (c == EOF && line.empty())
        return Status::End;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++number_;
    // This catches a line of exactly maxLength + 1 bytes that had no CR to drop.
    if (line.size() > maxLength_) {
        failed_ = true;
        return Status::TooLong;
    }
    return Status::Line;
}

std::string LineReader::readError() const
{
    return errno_ ? std::strerror(errno_) : "read error";
}

std::string shortened(std::string_view text)
{
    constexpr std::size_t kLongest = 32;
    if (text.size() <= kLongest)
        return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

} // namespace qb
