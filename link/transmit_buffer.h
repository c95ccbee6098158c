// The transmit buffer: one record (RecordBuffer) that is filled field by field from the first data
// byte, with the write pointer where the next byte goes. The request writers close it into records of
// the request file (u16 L, then L bytes whose last is the terminator: 0 more records follow, 255 the
// last); the archive writer empties it into "ar2.ark" each time it is full. No put writes past the
// record's 1022 data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "link/record_buffer.h"

namespace qb {

class TransmitBuffer
{
public:
    // L = 0 and the write pointer on the first data byte.
    void ResetTransmitBuffer();
    // After n bytes were put at the write pointer: adds n to L and to the pointer.
    void AdvanceTransmitBuffer(std::uint16_t n);
    // True while L + n is below 1022: a piece of n bytes still leaves room for a record's end.
    bool TransmitBufferHasRoom(std::size_t n) const;

    // Each puts its bytes at the write pointer and advances past them; FormatError when they would
    // pass the 1022 data bytes (nothing is put then).
    void putByte(std::uint8_t v);
    void putU16(std::uint16_t v);
    void putI32(std::int32_t v);
    void putF32(float v);
    // The text up to its first NUL, then a NUL.
    void putText(std::string_view text);

    // Puts the terminator at the write pointer and moves past it (L stays), then zero-fills the record
    // up to its payload: 128 bytes from the length word when L is at most 125, else 1024. FormatError
    // when no data byte is left for it.
    void EndTransmitRecord(std::uint8_t terminator);
    // Closes the record into a request file: EndTransmitRecord, L made to count the terminator, the
    // length word and the L bytes written, then ResetTransmitBuffer. FileError when the file does not
    // take them.
    void CloseTransmitRecord(std::FILE *file, std::uint8_t terminator);
    // Before an item of n bytes: closes the current record into the file with terminator 0 when the
    // item does not fit behind it. FormatError when the item would not fit an empty record either.
    void MakeTransmitRoom(std::FILE *file, std::size_t n);
    // The end of a request: closes the last record with 255 unless it is empty.
    void CloseLastTransmitRecord(std::FILE *file);

    // The data bytes in use (L of them).
    std::span<const std::uint8_t> filled() const { return {TxBuffer.data(), TxBuffer.length()}; }

    RecordBuffer TxBuffer;
    std::size_t TxWritePointer = 0; // index of the next data byte

private:
    void put(const void *bytes, std::size_t n);
};

} // namespace qb
