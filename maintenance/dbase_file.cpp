// Reading version 1's dBASE III headers, records and date texts.
#include "maintenance/dbase_file.h"

#include <charconv>

#include "platform/binary_io.h"

namespace qb {

namespace {

constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kHeaderFixedSize = 34; // the 32 bytes before the descriptors and the header end

} // namespace

std::optional<DbaseHeader> readDbaseHeader(BinaryReader &in)
{
    DbaseHeader header;
    std::uint8_t version;
    std::uint16_t headerLength;
    // Bytes 0-31: the version, the update date, the record count, the header length, the record
    // length, and 20 skipped bytes. The version is read only to step past it.
    if (!in.u8(version) || !in.u8(header.year) || !in.u8(header.month) || !in.u8(header.day)
        || !in.u32(header.recordCount) || !in.u16(headerLength) || !in.u16(header.recordLength)
        || !in.skip(20))
        return std::nullopt;
    if (headerLength < kHeaderFixedSize + kDescriptorSize)
        return std::nullopt;
    // Worked: a header length of 98 gives (98 - 34) / 32 = 2 descriptors. The first is skipped,
    // then the first 3 name bytes of the second are read and its other 29 skipped, then the two
    // bytes of headerEnd, ending at byte 98. The check above keeps descriptors at 1 or more, so
    // descriptors - 1 does not wrap.
    const std::size_t descriptors = (headerLength - kHeaderFixedSize) / kDescriptorSize;
    char name[3];
    if (!in.skip((descriptors - 1) * kDescriptorSize) || !in.readBytes(name, sizeof name)
        || !in.skip(kDescriptorSize - sizeof name) || !in.u16(header.headerEnd))
        return std::nullopt;
    header.lastFieldName.assign(name, sizeof name);
    return header;
}

bool readDbaseRecord(BinaryReader &in, std::uint16_t length, std::string &record)
{
    // A zero length reads nothing and gives false, so DbaseRecords stops rather than loop over
    // empty records.
    record.resize(length);
    return length > 0 && in.readBytes(record.data(), length);
}

std::string_view recordCode(std::string_view field)
{
    return field.substr(0, field.find(' '));
}

std::optional<long long> parseLeadingBlankInteger(std::string_view text)
{
    // Only leading blanks and one '+' are skipped. A '-' reaches from_chars and gives a negative
    // number, and trailing blanks fail: " +12" gives 12, "12 " gives nullopt.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

DayNumber YyyymmddToDate(std::string_view text)
{
    // A part that is missing, lies beyond the text, is not a number or is outside 0-9999 reads 0.
    // For example "2024" has month and day 0, forms no calendar date and gives 0.0.
    auto part = [&](std::size_t offset, std::size_t size) {
        const std::optional<long long> n = parseLeadingBlankInteger(
            offset < text.size() ? text.substr(offset, size) : std::string_view());
        return n && *n >= 0 && *n <= 9999 ? static_cast<int>(*n) : 0;
    };
    const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
    return isValidDate(year, month, day) ? dayNumberFromDate(year, month, day) : 0.0;
}

} // namespace qb
