// A record as a block on the wire: control byte, block number, its complement, the payload and the
// CRC, high byte first. The payload carries the record and zeros behind it, so the same record always
// makes the same block. Request files hold the records that go out this way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "link/record_buffer.h"

namespace qb {

struct EncodedBlock
{
    std::array<std::uint8_t, kLargestBlock> storage{};
    std::size_t size = 0;
    std::span<const std::uint8_t> bytes() const { return {storage.data(), size}; }
};

// The block that carries the record as block `blockNumber` of a session (its low byte goes out).
EncodedBlock encodeBlock(const RecordBuffer &record, std::uint32_t blockNumber);

// Reads the records of a request file ("quill.tx"): a u16 length L, then L bytes whose last is the
// terminator. Each record lands in a RecordBuffer with zeros behind it.
class RequestFileReader
{
public:
    enum class Result {
        Record,        // the next record was read
        End,           // the file ended after the last record
        LengthError,   // a length could not be read whole, or it is above 1022
        DataError,     // the record's bytes could not be read
        UnexpectedEnd, // the file ended inside the record's bytes
    };

    explicit RequestFileReader(std::FILE *file)
        : file_(file)
    {}
    Result next(RecordBuffer &record);

private:
    std::FILE *file_;
};

// The line that reports a reader's failure ("Error reading zip file (Length)", ...); "" for a record
// or the end.
const char *requestFileProblemText(RequestFileReader::Result result);

} // namespace qb
