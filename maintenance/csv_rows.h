// The rows of a CSV file as the price import reads them: fields end at ',', rows at LF, CR LF or a
// lone CR (the byte after a CR starts the next row unless it is the LF of the pair); a last row
// without an end is a row too. There is no quoting: quotes and blanks belong to their field. A row
// longer than kMaxCsvRowBytes, or one holding a NUL byte, shows that the stream is no CSV text (a
// device that never ends among them): it is reported as such and the reading ends there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

inline constexpr std::size_t kMaxCsvRowBytes = 64 * 1024;

class CsvRowReader
{
public:
    enum class Row {
        Read,
        TooLong, // longer than kMaxCsvRowBytes: no further row is read
        NotText, // holds a NUL byte: no further row is read
        End,
    };

    // Reads the stream it does not own, from its position.
    explicit CsvRowReader(std::FILE *file);

    // The next row's fields, as views into the reader that hold until the next call.
    Row next(std::vector<std::string_view> &fields);
    // The number of the row last returned, from 1.
    std::size_t rowNumber() const { return rowNumber_; }
    // True when the stream reported an error (rather than its end).
    bool readError() const { return readError_; }

private:
    bool fill();

    std::FILE *file_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0, end_ = 0;
    std::string row_;
    bool afterCr_ = false;
    bool readError_ = false;
    bool stopped_ = false;
    std::size_t rowNumber_ = 0;
};

} // namespace qb
