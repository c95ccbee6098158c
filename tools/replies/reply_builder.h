// Builds a download reply stream (the layout of a received file) field by field, for the test data
// server, qbtool and tests. It keeps the offsets at which a block may end, which is after every field
// but inside the header (with a server message) and between the last group name of a catalogue entry
// and its received date, and the offset of every price entry. A stock's days go out in entries of at
// most 127. Broken input is written on request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/pending_list.h"

namespace qb::replies {

inline constexpr std::size_t kGroupCount = 32;
inline constexpr std::size_t kMostDaysPerEntry = 127;

// One day of a price entry, 24 bytes on the stream in this order: date, open, close, low, high,
// volume.
using DayRecord = qb::DayRecord;

struct PriceEntry
{
    std::string abbrev;
    std::size_t offset = 0; // of the entry's ABBREV in the stream
    std::size_t count = 0;  // the count byte
};

class ReplyBuilder
{
public:
    // The 9-byte header: version, account and the four reserved bytes.
    ReplyBuilder &header(std::uint8_t version, std::int32_t account, std::uint32_t reserved = 0);
    // A reply that carries only a message: version, account 0, the text.
    ReplyBuilder &serverMessage(std::uint8_t version, std::string_view text);
    // The header's fields one by one (a block ends only after the reserved word or the message).
    ReplyBuilder &version(std::uint8_t version);
    ReplyBuilder &account(std::int32_t account);
    ReplyBuilder &reserved(std::uint32_t reserved);
    ReplyBuilder &message(std::string_view text);

    // A catalogue entry; its stock list follows with stock() and ends with endStockList().
    ReplyBuilder &service(std::string_view code,
                          std::int8_t number,
                          std::string_view description,
                          const std::array<std::string, kGroupCount> &groupNames,
                          float received);
    ReplyBuilder &stock(std::string_view abbrev,
                        std::string_view description,
                        std::uint32_t groupWord);
    ReplyBuilder &endStockList();
    ReplyBuilder &endCatalogue();

    // The price data: a section per service, entries of the stocks in it.
    ReplyBuilder &priceSection(std::int8_t service);
    ReplyBuilder &prices(std::string_view abbrev, std::span<const DayRecord> days);
    ReplyBuilder &endPriceSection();
    ReplyBuilder &endPrices();

    // Broken input: an entry whose count byte is given and need not match its days (200 is read as
    // -56: no records), and bytes as they are (a text without its NUL, a cut field, ...).
    ReplyBuilder &entry(std::string_view abbrev,
                        std::uint8_t countByte,
                        std::span<const DayRecord> days);
    ReplyBuilder &raw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t> &bytes() const { return bytes_; }
    // Ascending offsets at which a block may end; the last is the stream's size.
    const std::vector<std::size_t> &boundaries() const { return boundaries_; }
    const std::vector<PriceEntry> &entries() const { return entries_; }

private:
    void put(const void *data, std::size_t size);
    void putText(std::string_view text);
    template<class T>
    void putNumber(T value);
    void putDays(std::span<const DayRecord> days);
    void endField() { boundaries_.push_back(bytes_.size()); }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> boundaries_;
    std::vector<PriceEntry> entries_;
};

} // namespace qb::replies
