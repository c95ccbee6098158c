// Splitting a CSV stream into rows and fields.
#include "maintenance/csv_rows.h"

namespace qb {

namespace {

// The size of each fread; a row may span several chunks, because row_ gathers its bytes across
// fills.
constexpr std::size_t kChunkSize = 64 * 1024;

// A row ends at CR or LF; a NUL ends the reading.
bool endsRow(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

} // namespace

CsvRowReader::CsvRowReader(std::FILE *file)
    : file_(file)
    , chunk_(kChunkSize)
{}

// Replaces the chunk with the next bytes. A short read that got at least one byte still counts.
// Only a zero-byte read with ferror set marks readError_, and after that no further read is tried.
bool CsvRowReader::fill()
{
    if (readError_)
        return false;
    end_ = std::fread(chunk_.data(), 1, chunk_.size(), file_);
    pos_ = 0;
    if (end_ == 0 && std::ferror(file_))
        readError_ = true;
    return end_ > 0;
}

CsvRowReader::Row CsvRowReader::next(std::vector<std::string_view> &fields)
{
    fields.clear();
    row_.clear();
    if (stopped_ || (pos_ == end_ && !fill()))
        return Row::End;
    // The last row ended at a CR, so an LF at the next byte is the rest of that pair and is
    // skipped. When that LF was the chunk's last byte the chunk is refilled, so a CR LF split
    // across a chunk border still ends just one row.
    if (afterCr_) {
        afterCr_ = false;
        if (chunk_[pos_] == '\n' && ++pos_ == end_ && !fill())
            return Row::End;
    }
    ++rowNumber_;
    for (;;) {
        const std::size_t start = pos_;
        while (pos_ < end_ && !endsRow(chunk_[pos_]))
            ++pos_;
        const std::size_t length = pos_ - start;
        // Checked before appending, so row_ never grows past kMaxCsvRowBytes; the byte that ends
        // the row is not counted.
        if (row_.size() + length > kMaxCsvRowBytes) {
            stopped_ = true;
            return Row::TooLong;
        }
        row_.append(chunk_.data() + start, length);
        if (pos_ < end_) {
            if (chunk_[pos_] == '\0') {
                stopped_ = true;
                return Row::NotText;
            }
            afterCr_ = chunk_[pos_++] == '\r';
            break;
        }
        if (!fill())
            break; // a last row without an end
    }
    // Fields are views into row_, which the next call clears. "a,,b" gives "a", "", "b", "a,"
    // gives "a", "", and an empty row gives one empty field.
    std::string_view rest = row_;
    for (;;) {
        const std::size_t comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return Row::Read;
        rest.remove_prefix(comma + 1);
    }
}

} // namespace qb
