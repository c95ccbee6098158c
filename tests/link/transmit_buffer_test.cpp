// The transmit buffer: the room rule (a piece fits while L + n stays below 1022), puts that advance L
// and the write pointer, and no put past the record's 1022 data bytes.
#include <gtest/gtest.h>

#include <vector>

#include "link/transmit_buffer.h"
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

} // namespace
} // namespace qb
