// The reply builder.
#include "replies/reply_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qb::replies {

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

void ReplyBuilder::put(const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ReplyBuilder::putText(std::string_view text)
{
    put(text.data(), text.size());
    bytes_.push_back(0);
}

template<class T>
void ReplyBuilder::putNumber(T value)
{
    put(&value, sizeof value);
}

ReplyBuilder &ReplyBuilder::header(std::uint8_t version,
                                   std::int32_t account,
                                   std::uint32_t reserved)
{
    putNumber(version);
    putNumber(account);
    putNumber(reserved);
    endField();
    return *this;
}

ReplyBuilder &ReplyBuilder::serverMessage(std::uint8_t version, std::string_view text)
{
    putNumber(version);
    putNumber(std::int32_t{0});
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

ReplyBuilder &ReplyBuilder::prices(std::string_view abbrev, std::span<const DayRecord> days)
{
    do {
        const std::size_t count = std::min(days.size(), kMostDaysPerEntry);
        entries_.push_back({std::string(abbrev), bytes_.size(), count});
        putText(abbrev);
        endField();
        putNumber(static_cast<std::int8_t>(count));
        endField();
        for (const DayRecord &day : days.first(count)) {
            putNumber(day.date);
            putNumber(day.open);
            putNumber(day.close);
            putNumber(day.low);
            putNumber(day.high);
            putNumber(day.volume);
            endField();
        }
        days = days.subspan(count);
    } while (!days.empty());
    return *this;
}

ReplyBuilder &ReplyBuilder::endPriceSection()
{
    return endStockList(); // an empty ABBREV
}

ReplyBuilder &ReplyBuilder::endPrices()
{
    return priceSection(0);
}

} // namespace qb::replies
