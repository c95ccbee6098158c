// The transmit buffer: the room rule (a piece fits while L + n stays below 1022), puts that advance L
// and the write pointer, no put past the record's 1022 data bytes, and the end of a record: its
// terminator, the zeros up to its payload, and the records closed into a request file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/transmit_buffer.h"
#include "platform/binary_io.h"
#include "platform/errors.h"

namespace qb {
namespace {

std::vector<std::uint8_t> filledBytes(const TransmitBuffer &buffer)
{
    return {buffer.filled().begin(), buffer.filled().end()};
}

TEST(TransmitBuffer, FieldsGoInLittleEndianAndAdvanceTheLength)
{
    TransmitBuffer buffer;
    buffer.ResetTransmitBuffer();
    buffer.putText(std::string("AB\0CD", 5)); // a text ends at its first NUL
    buffer.putByte(7);
    buffer.putI32(-2);
    buffer.putF32(1.0f);
    EXPECT_EQ(filledBytes(buffer),
              (std::vector<std::uint8_t>{'A', 'B', 0, 7, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(buffer.TxBuffer.length(), 12);
    EXPECT_EQ(buffer.TxWritePointer, 12u);
    buffer.ResetTransmitBuffer();
    EXPECT_EQ(buffer.TxBuffer.length(), 0);
    EXPECT_EQ(buffer.TxWritePointer, 0u);
}

TEST(TransmitBuffer, RoomEndsOneByteBeforeTheRecordIsFullAndNoPutPassesIt)
{
    TransmitBuffer buffer;
    buffer.ResetTransmitBuffer();
    EXPECT_TRUE(buffer.TransmitBufferHasRoom(1021));
    EXPECT_FALSE(buffer.TransmitBufferHasRoom(1022));
    for (int i = 0; i < 255; ++i)
        buffer.putI32(i); // 1020 bytes
    EXPECT_TRUE(buffer.TransmitBufferHasRoom(1));
    EXPECT_FALSE(buffer.TransmitBufferHasRoom(2));
    buffer.putByte(1);
    buffer.putByte(2); // the 1022nd byte: the last the record holds
    EXPECT_THROW(buffer.putByte(3), FormatError);
    EXPECT_THROW(buffer.putText(""), FormatError);
    EXPECT_EQ(buffer.TxBuffer.length(), 1022);
    buffer.ResetTransmitBuffer();
    EXPECT_THROW(buffer.putText(std::string(1022, 'x')), FormatError); // its NUL would not fit
    EXPECT_EQ(buffer.TxBuffer.length(), 0);
}

TEST(TransmitBuffer, EndOfARecordZeroFillsItsPayloadOnly)
{
    for (const std::uint16_t length : {3, 125, 126, 1021}) {
        SCOPED_TRACE(length);
        TransmitBuffer buffer;
        buffer.TxBuffer.bytes.fill(0xAA); // what an earlier record left
        buffer.ResetTransmitBuffer();
        for (std::uint16_t i = 0; i < length; ++i)
            buffer.putByte(1);
        buffer.EndTransmitRecord(255);
        EXPECT_EQ(buffer.TxBuffer.length(), length); // the terminator is not counted here
        EXPECT_EQ(buffer.TxWritePointer, length + 1u);
        const auto &bytes = buffer.TxBuffer.bytes;
        EXPECT_EQ(bytes[2 + length], 255);
        const std::size_t payload = length <= 125 ? 128 : 1024;
        EXPECT_TRUE(std::all_of(bytes.begin() + 3 + length, bytes.begin() + payload, [](auto b) {
            return b == 0;
        }));
        EXPECT_TRUE(
            std::all_of(bytes.begin() + payload, bytes.end(), [](auto b) { return b == 0xAA; }));
    }
    TransmitBuffer full;
    full.ResetTransmitBuffer();
    for (int i = 0; i < 511; ++i)
        full.putU16(7); // all 1022 data bytes: no room for the terminator
    EXPECT_THROW(full.EndTransmitRecord(0), FormatError);
}

TEST(TransmitBuffer, RecordsCloseIntoTheFileWhenTheNextItemDoesNotFit)
{
    const UniqueFile file(std::tmpfile());
    ASSERT_TRUE(file);
    TransmitBuffer buffer;
    buffer.ResetTransmitBuffer();
    buffer.MakeTransmitRoom(file.get(), 1021); // fits an empty record: nothing is written
    buffer.putText(std::string(1019, 'x'));    // L = 1020
    buffer.MakeTransmitRoom(file.get(), 1);
    buffer.putByte(1);                      // L = 1021
    buffer.MakeTransmitRoom(file.get(), 1); // closes the record with 0
    EXPECT_EQ(buffer.TxBuffer.length(), 0);
    buffer.putByte(2);
    EXPECT_THROW(buffer.MakeTransmitRoom(file.get(), 1022), FormatError);
    buffer.CloseLastTransmitRecord(file.get());
    buffer.CloseLastTransmitRecord(file.get()); // an empty record is not written

    std::vector<std::uint8_t> stored(2000);
    std::rewind(file.get());
    stored.resize(std::fread(stored.data(), 1, stored.size(), file.get()));
    ASSERT_EQ(stored.size(), 2u + 1022 + 2 + 2);
    EXPECT_EQ(stored[0] | (stored[1] << 8), 1022); // L counts the terminator
    EXPECT_EQ(stored[2 + 1020], 1);
    EXPECT_EQ(stored[2 + 1021], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(stored.end() - 4, stored.end()),
              (std::vector<std::uint8_t>{2, 0, 2, 255}));
}

} // namespace
} // namespace qb
