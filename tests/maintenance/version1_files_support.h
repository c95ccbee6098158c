// Version 1's dBASE III files as bytes, for the tests of their imports: the header with its field
// descriptors, fixed-length records, and the records of a transactions file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::test {

std::string u16Bytes(std::uint16_t v);
// A field of `size` characters: the text padded with blanks.
std::string padded(std::string text, std::size_t size);
std::string rightAligned(const std::string &text, std::size_t size);

struct DbaseFile
{
    std::vector<std::string> fields;
    std::uint16_t recordLength;
    std::vector<std::string> records;
    std::uint8_t year = 0, month = 0, day = 0;
    std::uint16_t headerEnd = 13;

    std::string bytes() const;
};

// A transactions record: date "yyyymmdd", type letter, quantity (right-aligned as version 1 wrote it),
// unit price, commission.
std::string trade(
    std::string date, char type, std::string quantity, std::string price, std::string comm);

DbaseFile transactionsFile(std::vector<std::string> records);

} // namespace qb::test
