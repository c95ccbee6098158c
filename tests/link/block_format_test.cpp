// The block CRC, the block layout and the request-file reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "link/block_crc.h"
#include "link/block_encoding.h"
#include "link_support.h"
#include "server_crc.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Copies the characters as bytes, with no terminating zero.
std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

TEST(BlockCrc, KnownValues)
{
    // "123456789" gives 0x31C3, the same value as XMODEM, and empty input gives 0, the starting
    // value. The single bytes 0x80 and 0xFF are where this CRC parts from XMODEM.
    const struct
    {
        std::vector<std::uint8_t> bytes;
        std::uint16_t crc;
    } cases[] = {
        {bytesOf("123456789"), 0x31C3},
        {bytesOf("abc"), 0x9DD6},
        {{0x80}, 0x9277}, // XMODEM: 0x9188
        {{0xFF}, 0x1D0F}, // XMODEM: 0x1EF0
        {{}, 0x0000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlockCrc::of(c.bytes), c.crc) << ::testing::PrintToString(c.bytes);
}

TEST(BlockCrc, AgreesWithTheServersBitwiseFormAndWithXmodemBelow0x80)
{
    // Seed 7 keeps the 300 rounds the same on every run. Lengths run from 0 to 1024, and even
    // rounds use only bytes under 0x80, the range where XMODEM must also agree.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bytes(random() % 1025);
        const bool low = round % 2 == 0;
        for (std::uint8_t &b : bytes)
            b = static_cast<std::uint8_t>(random() % (low ? 0x80 : 0x100));
        const std::uint16_t crc = BlockCrc::of(bytes);
        EXPECT_EQ(crc, qbserver::blockCrc(bytes));
        if (low) {
            EXPECT_EQ(crc, qbserver::xmodemCrc(bytes));
        }

        BlockCrc pieces; // added in two parts, the same
        // An empty buffer is cut at 0, because taking a remainder by a size of zero is undefined.
        const std::size_t cut = bytes.empty() ? 0 : random() % bytes.size();
        pieces.add(std::span(bytes).first(cut));
        pieces.add(std::span(bytes).subspan(cut));
        // BlockCrc carries its state from one add to the next, so adding the bytes in two parts
        // gives the same value as one pass.
        EXPECT_EQ(pieces.value(), crc);
    }
}

RecordBuffer recordOf(std::uint16_t length, std::uint8_t fill)
{
    RecordBuffer record;
    // The buffer is prefilled with 0xEE, so an encoder or reader that leaves bytes past the length
    // unwritten is caught.
    record.bytes.fill(0xEE); // whatever a buffer held before
    record.setLength(length);
    std::fill_n(record.data(), length, fill);
    return record;
}

TEST(BlockEncoding, LayoutSizeNumberAndZeroFill)
{
    const struct
    {
        std::uint16_t length;
        std::uint32_t number;
        std::size_t size;
        std::uint8_t control, wireNumber, complement;
    } cases[] = {
        {1, 0, 133, kSoh, 0, 255},
        {125, 1, 133, kSoh, 1, 254},
        {126, 2, 1029, kStx, 2, 253},
        {1022, 255, 1029, kStx, 255, 0},
        {10, 256, 133, kSoh, 0, 255}, // the 257th block
        {10, 257, 133, kSoh, 1, 254},
    };
    // Up to 125 data bytes go in a 133-byte SOH block; from 126 bytes on, a 1029-byte STX block is
    // used. Each block is three header bytes, the payload and two CRC bytes. The wire number is
    // the block number modulo 256, so block 256 is 0 again, and the third byte is 255 minus the
    // wire number.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const RecordBuffer record = recordOf(c.length, 0x81);
        const EncodedBlock block = encodeBlock(record, c.number);
        const auto bytes = block.bytes();
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], c.control);
        EXPECT_EQ(bytes[1], c.wireNumber);
        EXPECT_EQ(bytes[2], c.complement);
        // The payload opens with the length, low byte first, then the data, then zeros to its end
        // in place of the 0xEE the record held.
        const auto payload = bytes.subspan(3, c.size - 5);
        EXPECT_EQ(payload[0] | payload[1] << 8, c.length);
        for (std::size_t i = 2; i < payload.size(); ++i)
            ASSERT_EQ(payload[i], i < 2u + c.length ? 0x81 : 0) << i;
        // The CRC covers the payload only, not the three header bytes, and is sent high byte
        // first.
        const std::uint16_t crc = qbserver::blockCrc(payload);
        EXPECT_EQ(bytes[c.size - 2], crc >> 8);
        EXPECT_EQ(bytes[c.size - 1], crc & 0xFF);
    }
}

TEST(RequestFileReader, RecordsAndDamage)
{
    using Result = RequestFileReader::Result;
    // Each record is a two-byte length, low byte first, followed by that many bytes. A lone length
    // byte, or a length over 1022 such as 0x03FF, is a length error. A length with too few bytes
    // behind it is an unexpected end. An empty file ends at once.
    const struct
    {
        const char *name;
        std::vector<std::uint8_t> file;
        std::vector<Result> results;
    } cases[] = {
        {"empty", {}, {Result::End}},
        {"two records", {2, 0, 'a', 0, 1, 0, 255}, {Result::Record, Result::Record, Result::End}},
        {"half a length", {2, 0, 'a', 0, 7}, {Result::Record, Result::LengthError}},
        {"length above 1022", {0xFF, 0x03, 'a'}, {Result::LengthError}},
        {"data cut short", {5, 0, 'a', 'b'}, {Result::UnexpectedEnd}},
    };
    test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "quill.tx";
        {
            // The inner scope closes the file so it is flushed before it is read back, and "wb"
            // empties it for each case.
            UniqueFile out = openFile(path, "wb");
            if (!c.file.empty())
                std::fwrite(c.file.data(), 1, c.file.size(), out.get());
        }
        const UniqueFile in = openFile(path, "rb");
        RequestFileReader reader(in.get());
        for (const Result expected : c.results) {
            RecordBuffer record = recordOf(0, 0xEE);
            EXPECT_EQ(reader.next(record), expected);
        }
    }
}

TEST(RequestFileReader, RecordIsFollowedByZeros)
{
    test::TempDir dir;
    test::writeRequestFile(dir / "quill.tx", {'x', 'y'});
    const UniqueFile in = openFile(dir / "quill.tx", "rb");
    RecordBuffer record = recordOf(1000, 0xEE);
    RequestFileReader reader(in.get());
    ASSERT_EQ(reader.next(record), RequestFileReader::Result::Record);
    // The record holds the written bytes plus the 255 that follows them in the file, so its length
    // is 3. The bytes past it read as zero, though the buffer held 1000 bytes of 0xEE.
    EXPECT_EQ(record.length(), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(record.data(), record.data() + 5),
              (std::vector<std::uint8_t>{'x', 'y', 255, 0, 0}));
}

} // namespace
} // namespace qb
