// The reply builder.
#include "replies/reply_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qb::replies {

// Builds a reply as a byte stream in bytes_. Each chainable method appends numbers in their native
// width and zero-terminated texts, calling endField after fields, and returns the builder so calls
// chain in stream order. Lists of services, stocks and price entries are closed by an empty text,
// and endPrices closes the price sections with service number 0. entry also notes in entries_
// where each price entry starts. The assert is needed because putNumber copies native bytes, which
// are only the stream's order on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

void ReplyBuilder::put(const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

// The text is followed by a terminating zero, so an empty text writes a single zero byte.
void ReplyBuilder::putText(std::string_view text)
{
    put(text.data(), text.size());
    bytes_.push_back(0);
}

template<class T>
void ReplyBuilder::putNumber(T value)
{
    // Writes sizeof(T) bytes of the value as stored. For example, int32 -1 becomes four 0xFF
    // bytes.
    put(&value, sizeof value);
}

ReplyBuilder &ReplyBuilder::header(std::uint8_t versionByte,
                                   std::int32_t accountId,
                                   std::uint32_t reservedWord)
{
    // Writes one version byte, a 4-byte account and a 4-byte reserved word. Only reserved ends the
    // field.
    return version(versionByte).account(accountId).reserved(reservedWord);
}

ReplyBuilder &ReplyBuilder::serverMessage(std::uint8_t versionByte, std::string_view text)
{
    // A server message carries account 0 and the text in place of the reserved word.
    return version(versionByte).account(0).message(text);
}

ReplyBuilder &ReplyBuilder::version(std::uint8_t version)
{
    putNumber(version);
    return *this;
}

ReplyBuilder &ReplyBuilder::account(std::int32_t account)
{
    putNumber(account);
    return *this;
}

ReplyBuilder &ReplyBuilder::reserved(std::uint32_t reserved)
{
    putNumber(reserved);
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::message(std::string_view text)
{
    putText(text);
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::service(std::string_view code,
                                    std::int8_t number,
                                    std::string_view description,
                                    const std::array<std::string, kGroupCount> &groupNames,
                                    float received)
{
    putText(code);
    endField();
    putNumber(number);
    endField();
    putText(description);
    endField();
    // endField comes between group names but not after the last one, so the float that follows
    // shares the last name's field.
    for (std::size_t i = 0; i < kGroupCount; ++i) {
        putText(groupNames[i]);
        if (i + 1 < kGroupCount)
            endField();
    }
    putNumber(received); // in the block of the last group name
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::stock(std::string_view abbrev,
                                  std::string_view description,
                                  std::uint32_t groupWord)
{
    putText(abbrev);
    endField();
    putText(description);
    endField();
    putNumber(groupWord);
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::endStockList()
{
    putText("");
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::endCatalogue()
{
    return endStockList(); // an empty CODE
}

ReplyBuilder &ReplyBuilder::priceSection(std::int8_t service)
{
    putNumber(service);
    endField();
    return *this;
}

void ReplyBuilder::putDays(std::span<const DayRecord> days)
{
    for (const DayRecord &day : days) {
        putNumber(day.date);
        putNumber(day.open);
        putNumber(day.close);
        putNumber(day.low);
        putNumber(day.high);
        putNumber(day.volume);
        endField();
    }
}

ReplyBuilder &ReplyBuilder::prices(std::string_view abbrev, std::span<const DayRecord> days)
{
    // do-while, so an empty span still writes one entry with count 0. If kMostDaysPerEntry were N,
    // 2N+1 days would give entries of N, N and 1.
    do {
        const std::size_t count = std::min(days.size(), kMostDaysPerEntry);
        entry(abbrev, static_cast<std::uint8_t>(count), days.first(count));
        days = days.subspan(count);
    } while (!days.empty());
    return *this;
}

ReplyBuilder &ReplyBuilder::entry(std::string_view abbrev,
                                  std::uint8_t countByte,
                                  std::span<const DayRecord> days)
{
    // The offset is taken before the abbreviation is written, so it points at the entry's first
    // byte.
    entries_.push_back({std::string(abbrev), bytes_.size(), countByte});
    putText(abbrev);
    endField();
    putNumber(countByte);
    endField();
    putDays(days);
    return *this;
}

ReplyBuilder &ReplyBuilder::raw(std::span<const std::uint8_t> bytes)
{
    put(bytes.data(), bytes.size());
    // An empty span appends nothing, not even a field end.
    if (!bytes.empty())
        endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::endPriceSection()
{
    return endStockList(); // an empty ABBREV
}

ReplyBuilder &ReplyBuilder::endPrices()
{
    // A section number of 0 marks the end of the price sections.
    return priceSection(0);
}

} // namespace qb::replies
