// Block encoding and the request-file reader.
#include "link/block_encoding.h"

#include <algorithm>
#include <cstring>

#include "link/block_crc.h"

namespace qb {

// Only the number's low byte and 255 minus it go out, so block 257 is sent as 1 and 254. The CRC
// covers the whole payload, zeros included, and follows it high byte first.
EncodedBlock encodeBlock(const RecordBuffer &record, std::uint32_t blockNumber)
{
    EncodedBlock block;
    const std::size_t payloadSize = record.payloadSize();
    const auto number = static_cast<std::uint8_t>(blockNumber & 0xFF);
    block.storage[0] = record.controlByte();
    block.storage[1] = number;
    block.storage[2] = static_cast<std::uint8_t>(255 - number);
    std::uint8_t *payload = block.storage.data() + kBlockHeaderSize;
    // The length word and the record; the storage is zero behind them.
    std::memcpy(payload,
                record.bytes.data(),
                std::min<std::size_t>(2 + record.length(), payloadSize));
    const std::uint16_t crc = BlockCrc::of({payload, payloadSize});
    payload[payloadSize] = BlockCrc::highByte(crc);
    payload[payloadSize + 1] = BlockCrc::lowByte(crc);
    block.size = kBlockHeaderSize + payloadSize + kBlockCrcSize;
    return block;
}

// A clean End is only a read of zero length bytes at end of file; a single stray byte is a
// LengthError. The buffer is zeroed before the record is read, so no bytes of the previous record
// remain behind the new one.
RequestFileReader::Result RequestFileReader::next(RecordBuffer &record)
{
    std::uint8_t word[2];
    const std::size_t lengthBytes = std::fread(word, 1, 2, file_);
    if (lengthBytes == 0 && std::feof(file_))
        return Result::End;
    if (lengthBytes != 2)
        return Result::LengthError;
    // The length is little-endian: bytes 0x10, 0x02 give 0x0210, 528.
    const auto length = static_cast<std::uint16_t>(word[0] | (word[1] << 8));
    if (length > kRecordDataSize)
        return Result::LengthError;
    record.bytes.fill(0);
    record.setLength(length);
    // A short read is DataError when the stream reports an error, otherwise UnexpectedEnd.
    if (std::fread(record.data(), 1, length, file_) != length)
        return std::ferror(file_) ? Result::DataError : Result::UnexpectedEnd;
    return Result::Record;
}

const char *requestFileProblemText(RequestFileReader::Result result)
{
    switch (result) {
    case RequestFileReader::Result::LengthError:
        return "Error reading zip file (Length)";
    case RequestFileReader::Result::DataError:
        return "Error reading receive file (Data)";
    case RequestFileReader::Result::UnexpectedEnd:
        return "Unexpected eof in zipfile";
    case RequestFileReader::Result::Record:
    case RequestFileReader::Result::End:
        break;
    }
    return "";
}

} // namespace qb
