// The transmit buffer's fill operations.
#include "link/transmit_buffer.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/errors.h"

namespace qb {

void TransmitBuffer::ResetTransmitBuffer()
{
    TxBuffer.setLength(0);
    TxWritePointer = 0;
}

void TransmitBuffer::AdvanceTransmitBuffer(std::uint16_t n)
{
    TxBuffer.setLength(static_cast<std::uint16_t>(TxBuffer.length() + n));
    TxWritePointer += n;
}

bool TransmitBuffer::TransmitBufferHasRoom(std::size_t n) const
{
    return TxBuffer.length() + n < kRecordDataSize;
}

void TransmitBuffer::put(const void *bytes, std::size_t n)
{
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

void TransmitBuffer::putI32(std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u),
                                   static_cast<std::uint8_t>(u >> 8),
                                   static_cast<std::uint8_t>(u >> 16),
                                   static_cast<std::uint8_t>(u >> 24)};
    put(bytes, 4);
}

void TransmitBuffer::putF32(float v)
{
    putI32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v)));
}

void TransmitBuffer::putText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    if (TxWritePointer + text.size() + 1 > kRecordDataSize)
        throw FormatError("The transmit buffer cannot take a text of " + std::to_string(text.size())
                          + " bytes at " + std::to_string(TxWritePointer));
    put(text.data(), text.size());
    putByte(0);
}

} // namespace qb
