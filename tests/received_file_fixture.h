// Received files built by tests: stock record blocks (abbreviation, count byte, day records) at known
// offsets among other bytes, as a saved server reply holds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/pending_list.h"
#include "platform/binary_io.h"

namespace qb::test {

class ReceivedFileFixture
{
public:
    // Bytes that are no stock's block (the rest of a reply).
    void filler(std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out_.u8(static_cast<std::uint8_t>(0xA0 + i % 16));
    }
    // Appends a block and returns its offset. The count byte is the number of records unless given.
    std::int32_t block(const std::string &abbreviation,
                       const std::vector<DayRecord> &records,
                       std::optional<std::uint8_t> countByte = std::nullopt)
    {
        const auto offset = static_cast<std::int32_t>(out_.position());
        out_.cString(abbreviation);
        out_.u8(countByte.value_or(static_cast<std::uint8_t>(records.size())));
        for (const DayRecord &r : records) {
            out_.f32(r.date);
            out_.f32(r.open);
            out_.f32(r.close);
            out_.f32(r.low);
            out_.f32(r.high);
            out_.i32(r.volume);
        }
        return offset;
    }
    void save(const std::filesystem::path &file) const
    {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(out_.bytes().data()),
                   static_cast<std::streamsize>(out_.bytes().size()));
    }
    std::size_t size() const { return out_.bytes().size(); }

private:
    BufferWriter out_;
};

} // namespace qb::test
