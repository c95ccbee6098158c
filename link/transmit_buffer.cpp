// The transmit buffer's fill operations.
#include "link/transmit_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/errors.h"

namespace qb {

// Only the length and the pointer go back to 0; the old bytes stay until later puts overwrite them
// or EndTransmitRecord zero-fills them.
void TransmitBuffer::ResetTransmitBuffer()
{
    TxBuffer.setLength(0);
    TxWritePointer = 0;
}

// Every put goes through here, so L and the write pointer stay equal until EndTransmitRecord moves
// the pointer past the terminator without touching L.
void TransmitBuffer::AdvanceTransmitBuffer(std::uint16_t n)
{
    TxBuffer.setLength(static_cast<std::uint16_t>(TxBuffer.length() + n));
    TxWritePointer += n;
}

bool TransmitBuffer::TransmitBufferHasRoom(std::size_t n) const
{
    // The test is strictly below, so one data byte always stays free for the terminator. Example:
    // with L = 1000, n = 21 gives 1021 and fits, while n = 22 gives 1022 and does not.
    return TxBuffer.length() + n < kRecordDataSize;
}

void TransmitBuffer::put(const void *bytes, std::size_t n)
{
    // The check comes before the copy, so a put that fails leaves the record unchanged. Example:
    // at pointer 1020, two bytes end exactly at 1022 and fit, while three throw.
    if (TxWritePointer + n > kRecordDataSize)
        throw FormatError("The transmit buffer cannot take " + std::to_string(n) + " more bytes at "
                          + std::to_string(TxWritePointer));
    std::memcpy(TxBuffer.data() + TxWritePointer, bytes, n);
    AdvanceTransmitBuffer(static_cast<std::uint16_t>(n));
}

void TransmitBuffer::putByte(std::uint8_t v)
{
    put(&v, 1);
}

void TransmitBuffer::putU16(std::uint16_t v)
{
    // Low byte first: 0x1234 goes out as 34 12.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    put(bytes, 2);
}

void TransmitBuffer::putI32(std::int32_t v)
{
    // The shifts work on the unsigned copy, so a negative value still gives defined bytes: -1
    // becomes FF FF FF FF.
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u),
                                   static_cast<std::uint8_t>(u >> 8),
                                   static_cast<std::uint8_t>(u >> 16),
                                   static_cast<std::uint8_t>(u >> 24)};
    put(bytes, 4);
}

void TransmitBuffer::putF32(float v)
{
    // The float's IEEE bits go out unchanged and low byte first: 1.0f is 0x3F800000, written as 00
    // 00 80 3F.
    putI32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v)));
}

void TransmitBuffer::putText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    // The text and its NUL are checked together, so a text that would fit without its NUL is
    // refused whole rather than put with no end.
    if (TxWritePointer + text.size() + 1 > kRecordDataSize)
        throw FormatError("The transmit buffer cannot take a text of " + std::to_string(text.size())
                          + " bytes at " + std::to_string(TxWritePointer));
    put(text.data(), text.size());
    putByte(0);
}

void TransmitBuffer::EndTransmitRecord(std::uint8_t terminator)
{
    if (TxWritePointer >= kRecordDataSize)
        throw FormatError("The transmit buffer has no room left for the end of its record");
    TxBuffer.data()[TxWritePointer++] = terminator;
    const std::size_t payloadEnd = TxBuffer.length() <= kSmallRecordLimit ? kSmallPayload
                                                                          : kLargePayload;
    const std::size_t filledEnd = 2 + TxWritePointer; // from the length word on
    // Example: L = 10 puts the terminator at data byte 10 and moves the pointer to 11, so
    // filledEnd is 13 and buffer bytes 13..127 become 0.
    if (filledEnd < payloadEnd)
        std::fill(TxBuffer.bytes.begin() + static_cast<std::ptrdiff_t>(filledEnd),
                  TxBuffer.bytes.begin() + static_cast<std::ptrdiff_t>(payloadEnd),
                  std::uint8_t{0});
}

void TransmitBuffer::CloseTransmitRecord(std::FILE *file, std::uint8_t terminator)
{
    EndTransmitRecord(terminator);
    // Now L counts the terminator. Only the length word and these L bytes go to the file, not the
    // zero-filled rest of the payload. Example: L = 10 becomes 11 and 13 bytes are written.
    TxBuffer.setLength(static_cast<std::uint16_t>(TxBuffer.length() + 1));
    const std::size_t size = 2 + TxBuffer.length();
    const bool written = std::fwrite(TxBuffer.bytes.data(), 1, size, file) == size;
    ResetTransmitBuffer(); // a record that failed is not written again
    if (!written)
        throw FileError("Unable to write the request file");
}

void TransmitBuffer::MakeTransmitRoom(std::FILE *file, std::size_t n)
{
    if (TransmitBufferHasRoom(n))
        return;
    if (n >= kRecordDataSize) // no room even in an empty record
        throw FormatError("An item of " + std::to_string(n)
                          + " bytes does not fit a record of the request");
    // The buffer is empty after this, so the item of n bytes fits the new record.
    CloseTransmitRecord(file, kMoreRecords);
}

void TransmitBuffer::CloseLastTransmitRecord(std::FILE *file)
{
    // With L = 0 nothing is written.
    if (TxBuffer.length() != 0)
        CloseTransmitRecord(file, kLastRecord);
}

} // namespace qb
