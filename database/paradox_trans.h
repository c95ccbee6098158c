// The old program's transaction table file, read block by block so that its transactions can be
// carried over into "Trans.xml". Every offset, size and count is checked against the bytes present:
// the header's blocks must lie inside the file, records must be at least as long as the fields read,
// a block's records must end inside the block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "database/trans_xml.h"

namespace qb {

class Notifier;

// The stored 4-byte integer: big-endian with the top bit inverted; four zero bytes (blank) give 0.
std::int32_t ParadoxLongToInt(const std::uint8_t *bytes);
// The stored 8-byte number: a big-endian double whose top bit is set for zero and positive numbers
// (cleared here) and whose bytes are all inverted for negative ones; eight zero bytes (blank) give 0.
double ParadoxNumberToDouble(const std::uint8_t *bytes);

// The fields of the file's header that the reader uses.
struct ParadoxTransHeader
{
    int recordSize = 0;
    int headerSize = 0; // the offset of data block 0
    int blockSize = 0;  // in units of 1,024 bytes
    int blockCount = 0;
};

// The smallest record that holds every field read (AUXPFOCODE ends at byte 163).
inline constexpr int kParadoxTransMinRecordSize = 163;
// The largest block read, and the text shown for each larger one.
inline constexpr int kParadoxTransMaxBlockBytes = 2048;
inline constexpr const char *kParadoxTransBlockTooLarge = "0x400 * iMaxTableSize > 2048";

// Reads the header and checks it against the file's size. FormatError or FileError.
ParadoxTransHeader readParadoxTransHeader(std::FILE *file, std::int64_t fileSize);

// Positions the file on the data block. FileError.
void SeekTransBlock(std::FILE *file, int blockSize, int headerSize, int blockNumber);

// Reads the block the file stands on and appends its records to `records`. A block larger than 2 KB is
// not read: the box "0x400 * iMaxTableSize > 2048" is shown under "ReadTransBlock Error" and the
// result is false. A short read or a record past the block's end throws.
bool ReadTransBlock(std::FILE *file,
                    int blockSize,
                    int recordSize,
                    std::vector<TransXmlRecord> &records,
                    Notifier &notifier);

// The fields of one record of at least kParadoxTransMinRecordSize bytes. A blank date is day 0.
// FormatError for an amount that is not finite.
TransXmlRecord decodeParadoxTransRecord(const std::uint8_t *record);

// Every record of the file in block order. False when a block was refused for its size (one box per
// such block); the records of the other blocks are read all the same. Throws FileError or FormatError
// when the file cannot be read or is damaged.
bool readParadoxTransFile(const std::filesystem::path &file,
                          std::vector<TransXmlRecord> &records,
                          Notifier &notifier);

} // namespace qb
