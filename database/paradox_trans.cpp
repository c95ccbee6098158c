// Reading the old program's transaction table file.
#include "database/paradox_trans.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/binary_io.h"
#include "platform/errors.h"
#include "platform/notifier.h"

namespace qb {

namespace {

// Where each field lies in a record.
enum RecordOffset {
    // Byte offsets from the start of a record. The widths read in decodeParadoxTransRecord follow
    // from them: PFOCODE, for example, takes the 10 bytes from 12 to 21.
    roDate = 4,
    roPfoCode = 12,
    roAbbrev = 22,
    roAbbrevPfo = 32,
    roTransType = 52,
    roUnitPrice = 53,
    roQuantity = 61,
    roComm = 65,
    roDividend = 89,
    roImpCredit = 97,
    roTaxDeducted = 105,
    roCapRedempt = 113,
    roAuxPfoCode = 153,
};

// These bytes come before a block's first record; the last record's offset is read from bytes 4
// and 5 of them.
constexpr int kBlockHeaderBytes = 6;
constexpr double kMillisecondsPerDay = 86'400'000.0;
// The day number of the day before 0001-01-01, from which the stored milliseconds count.
constexpr double kMillisecondsOrigin = 693'594.0;

// A blank field is stored as all-zero bytes, and both number decoders check for this before
// decoding.
bool allZero(const std::uint8_t *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Fixed-width text ends at the first NUL byte, or fills the whole width when there is none. For
// example, a 10-byte field holding "AB" and eight NULs gives "AB".
std::string text(const std::uint8_t *bytes, std::size_t width)
{
    const void *nul = std::memchr(bytes, 0, width);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul)
                                                         - bytes)
                              : width;
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

// Decodes with ParadoxNumberToDouble and refuses NaN and infinities, naming the field in the
// FormatError.
double amount(const std::uint8_t *bytes, const char *field)
{
    const double v = ParadoxNumberToDouble(bytes);
    if (!std::isfinite(v))
        throw FormatError(std::string("A record's ") + field + " is not a number");
    return v;
}

// A little-endian 16-bit value, used for the header's fields and for a block's last-record offset.
std::uint16_t u16At(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Tells an I/O error (FileError with the errno text) apart from a short read at the end of the
// file (FormatError).
[[noreturn]] void readFailure(std::FILE *file, const std::string &what)
{
    if (std::ferror(file))
        throw FileError(what + ": " + systemErrorText(errno));
    throw FormatError(what + ": the file ends early");
}

} // namespace

std::int32_t ParadoxLongToInt(const std::uint8_t *bytes)
{
    if (allZero(bytes, 4))
        return 0;
    // Flipping the top bit of the first byte turns the stored form back into two's complement. For
    // example, 80 00 00 05 gives 5, and 7F FF FF FF gives -1.
    const std::uint32_t u = (static_cast<std::uint32_t>(bytes[0] ^ 0x80u) << 24)
                            | (static_cast<std::uint32_t>(bytes[1]) << 16)
                            | (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    return static_cast<std::int32_t>(u);
}

double ParadoxNumberToDouble(const std::uint8_t *bytes)
{
    if (allZero(bytes, 8))
        return 0.0;
    // A clear top bit marks a negative number, whose bytes were all inverted. Inverting them again
    // restores the IEEE bits, including a set sign bit.
    const bool negative = (bytes[0] & 0x80u) == 0;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | (negative ? static_cast<std::uint8_t>(~bytes[i]) : bytes[i]);
    // For zero and positive numbers the stored top bit is set, and clearing it leaves the IEEE
    // sign bit 0. For example, BF F0 00 00 00 00 00 00 becomes 3F F0 ..., which is 1.0.
    if (!negative)
        u &= ~(std::uint64_t{1} << 63);
    double v;
    // memcpy reads the 64 bits as a double without breaking aliasing rules.
    std::memcpy(&v, &u, sizeof v);
    return v;
}

ParadoxTransHeader readParadoxTransHeader(std::FILE *file, std::int64_t fileSize)
{
    // The first 14 bytes hold every header field read: record size at 0, header size at 2, block
    // size at 5 and block count at 12.
    std::array<std::uint8_t, 14> h{};
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(h.data(), 1, h.size(), file) != h.size())
        readFailure(file, "Unable to read the table's header");
    ParadoxTransHeader header;
    header.recordSize = u16At(&h[0]);
    header.headerSize = u16At(&h[2]);
    header.blockSize = h[5];
    header.blockCount = u16At(&h[12]);
    // A shorter record would let decodeParadoxTransRecord read past the record's end.
    if (header.recordSize < kParadoxTransMinRecordSize)
        throw FormatError("The table's records of " + std::to_string(header.recordSize)
                          + " bytes are shorter than a transaction's "
                          + std::to_string(kParadoxTransMinRecordSize));
    if (header.blockSize == 0)
        throw FormatError("The table's header gives a block size of 0");
    // Computed in 64 bits. For example, a 2048-byte header and 10 blocks of size 2 reach 2048 + 10
    // × 2 × 1024 = 22528, which must not exceed the file's size.
    const std::int64_t end = header.headerSize
                             + std::int64_t{header.blockCount} * header.blockSize * 1024;
    if (end > fileSize)
        throw FormatError("The table's " + std::to_string(header.blockCount)
                          + " blocks reach past the end of the file");
    return header;
}

void SeekTransBlock(std::FILE *file, int blockSize, int headerSize, int blockNumber)
{
    // Uses the same layout the header check assumed: the header's bytes, then whole blocks of
    // blockSize × 1024 bytes each.
    const long offset = headerSize + static_cast<long>(blockNumber) * blockSize * 1024;
    if (std::fseek(file, offset, SEEK_SET) != 0)
        throw FileError("Unable to seek block " + std::to_string(blockNumber) + ": "
                        + systemErrorText(errno));
}

bool ReadTransBlock(std::FILE *file,
                    int blockSize,
                    int recordSize,
                    std::vector<TransXmlRecord> &records,
                    Notifier &notifier)
{
    const int blockBytes = blockSize * 1024;
    // A larger block would not fit the fixed buffer below, so it is reported and skipped without
    // being read. readParadoxTransFile seeks to each block itself before reading it.
    if (blockBytes > kParadoxTransMaxBlockBytes) {
        notifier.error("ReadTransBlock Error", kParadoxTransBlockTooLarge);
        return false;
    }
    // A zeroed buffer of the largest accepted size; only its first blockBytes are read into.
    std::array<std::uint8_t, kParadoxTransMaxBlockBytes> block{};
    if (std::fread(block.data(), 1, static_cast<std::size_t>(blockBytes), file)
        != static_cast<std::size_t>(blockBytes))
        readFailure(file, "Unable to read a block of the table");
    // The offset is read as signed. A negative value marks a block with no records, which counts
    // as read in full.
    const auto lastOffset = static_cast<std::int16_t>(u16At(&block[4]));
    if (lastOffset < 0)
        return true;
    // The offset is measured from the first record, so count = offset / recordSize + 1. For
    // example, offset 326 with 163-byte records gives 3 records.
    const int count = lastOffset / recordSize + 1;
    // Checks that every record lies within the bytes read. For example, 3 records of 163 bytes in
    // a 1024-byte block need 6 + 489 = 495 bytes.
    if (kBlockHeaderBytes + count * recordSize > blockBytes)
        throw FormatError("A block's last record at " + std::to_string(lastOffset)
                          + " lies past the end of the block");
    for (int i = 0; i < count; ++i)
        records.push_back(decodeParadoxTransRecord(
            &block[static_cast<std::size_t>(kBlockHeaderBytes + i * recordSize)]));
    return true;
}

TransXmlRecord decodeParadoxTransRecord(const std::uint8_t *record)
{
    TransXmlRecord r;
    const double ms = amount(record + roDate, "TRNDATE");
    // The stored milliseconds divided by a day's length, less the origin's day number, give the
    // day number. A blank date stays 0 instead of becoming -693594.
    r.date = ms == 0.0 ? 0.0 : ms / kMillisecondsPerDay - kMillisecondsOrigin;
    r.pfoCode = text(record + roPfoCode, 10);
    r.abbrev = text(record + roAbbrev, 10);
    r.abbrevPfo = text(record + roAbbrevPfo, 20);
    r.transType = text(record + roTransType, 1);
    r.unitPrice = amount(record + roUnitPrice, "UNITPRICE");
    // The quantity is the one field stored as a 4-byte integer.
    r.quantity = ParadoxLongToInt(record + roQuantity);
    r.comm = amount(record + roComm, "COMM");
    r.dividend = amount(record + roDividend, "DIVIDEND");
    r.impCredit = amount(record + roImpCredit, "IMPCREDIT");
    r.taxDeducted = amount(record + roTaxDeducted, "TAXDEDUCTED");
    r.capRedempt = amount(record + roCapRedempt, "CAPREDEMPT");
    r.auxPfoCode = text(record + roAuxPfoCode, 10);
    return r;
}

bool readParadoxTransFile(const std::filesystem::path &path,
                          std::vector<TransXmlRecord> &records,
                          Notifier &notifier)
{
    UniqueFile file = openFile(path, "rb");
    if (!file)
        throw FileError("Unable to open " + path.string() + ": " + systemErrorText(errno));
    std::error_code ec;
    // The size is taken before the header is read, so a block count reaching past the end fails
    // before any block is read.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
    if (ec)
        throw FileError("Unable to read the size of " + path.string() + ": " + ec.message());
    const ParadoxTransHeader header = readParadoxTransHeader(file.get(), size);
    bool complete = true;
    for (int block = 0; block < header.blockCount; ++block) {
        SeekTransBlock(file.get(), header.blockSize, header.headerSize, block);
        // The read comes before the && so that every block is still read after one has been
        // refused.
        complete = ReadTransBlock(file.get(), header.blockSize, header.recordSize, records, notifier)
                   && complete;
    }
    return complete;
}

} // namespace qb
