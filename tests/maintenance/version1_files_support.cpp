// Version 1's dBASE III files as bytes.
#include "version1_files_support.h"

namespace qb::test {

// Bytes are little-endian: 0x0102 gives the byte 0x02 and then 0x01.
std::string u16Bytes(std::uint16_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string padded(std::string text, std::size_t size)
{
    text.resize(size, ' ');
    return text;
}

std::string rightAligned(const std::string &text, std::size_t size)
{
    // Text as long as size, or longer, is returned as it is, not cut.
    return text.size() < size ? std::string(size - text.size(), ' ') + text : text;
}

// Byte 0 is 3 and bytes 1 to 3 hold the date; the record count takes four bytes, and its upper two
// are zero.
std::string DbaseFile::bytes() const
{
    std::string out{3, static_cast<char>(year), static_cast<char>(month), static_cast<char>(day)};
    out += u16Bytes(static_cast<std::uint16_t>(records.size())) + u16Bytes(0);
    // The header size counts every byte before the first record: 32 fixed, 32 per field and 2 for
    // headerEnd, so five fields give 194.
    out += u16Bytes(static_cast<std::uint16_t>(34 + 32 * fields.size()));
    out += u16Bytes(recordLength) + std::string(20, '\0');
    for (const std::string &name : fields) {
        std::string descriptor = name;
        descriptor.resize(32, '\0');
        out += descriptor;
    }
    out += u16Bytes(headerEnd);
    for (const std::string &record : records)
        out += padded(record, recordLength);
    return out;
}

std::string trade(
    std::string date, char type, std::string quantity, std::string price, std::string comm)
{
    // Eight blanks come first, then 8 + 1 + 10 + 10 + 10 bytes, making 47 in all, the record
    // length that transactionsFile gives.
    std::string record(8, ' ');
    record += padded(std::move(date), 8);
    record += type;
    record += rightAligned(quantity, 10);
    record += padded(std::move(price), 10);
    record += padded(std::move(comm), 10);
    return record;
}

DbaseFile transactionsFile(std::vector<std::string> records)
{
    return {{"DATE", "TYPE", "QTY", "PRICE", "COMM"}, 47, std::move(records)};
}

} // namespace qb::test
