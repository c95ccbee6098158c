// Version 1's dBASE III files as its imports read them: the header (the date of the last update, the
// record count, the record length R, the first three letters of the last field's name, the header end)
// and the records, R bytes each, that follow the header end directly (the header length is used only to
// count the field descriptors). Only the records the header counts are read: bytes after them are no
// records. Byte 0 of a record is "*" when the record is deleted. Dates are "yyyymmdd" texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/day_number.h"

namespace qb {

class BinaryReader;

struct DbaseHeader
{
    std::uint8_t year = 0; // the year minus 1792
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint32_t recordCount = 0; // deleted records included
    std::uint16_t recordLength = 0;
    std::string lastFieldName; // its first three bytes
    std::uint16_t headerEnd = 0;
};
inline constexpr std::uint16_t kDbaseHeaderEnd = 13;

// The header at the reader's position; nullopt when it is cut short or has no field descriptor.
std::optional<DbaseHeader> readDbaseHeader(BinaryReader &in);

// The next record of `length` bytes; false at the end of the file (a last record cut short is not
// read).
bool readDbaseRecord(BinaryReader &in, std::uint16_t length, std::string &record);

// The records the header counts, from the reader's position after the header; fewer when the file
// ends first.
class DbaseRecords
{
public:
    DbaseRecords(BinaryReader &in, const DbaseHeader &header)
        : in_(in)
        , header_(header)
    {}
    bool next(std::string &record)
    {
        if (number_ == header_.recordCount || !readDbaseRecord(in_, header_.recordLength, record))
            return false;
        ++number_;
        return true;
    }
    // The number of the record last read, from 1.
    std::uint32_t number() const { return number_; }
    // Once next() gave false: whether the file ended before the records the header counts.
    bool endedEarly() const { return number_ < header_.recordCount; }

private:
    BinaryReader &in_;
    const DbaseHeader &header_;
    std::uint32_t number_ = 0;
};
inline bool isDeletedRecord(std::string_view record)
{
    return !record.empty() && record.front() == '*';
}

// The record's text field: its bytes from `offset`, `size` of them.
inline std::string_view recordField(std::string_view record, std::size_t offset, std::size_t size)
{
    return record.substr(offset, size);
}
// A code field: up to its first blank.
std::string_view recordCode(std::string_view field);

// A whole number with leading blanks allowed and nothing after its digits; nullopt otherwise.
std::optional<long long> parseLeadingBlankInteger(std::string_view text);

// The date of the text "yyyymmdd" (characters 1-4 the year, 5-6 the month, 7-8 the day, each a whole
// number or 0); the zero date (30 December 1899) when they form no calendar date.
DayNumber YyyymmddToDate(std::string_view text);

} // namespace qb
