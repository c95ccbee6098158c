// State-file header, state block and file replacement.
#include "analysis/state_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/stock_files.h"
#include "analysis/technique_set.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "platform/fault_point.h"

namespace qb {

bool readStateHeader(BinaryReader &in, StateFileHeader &header)
{
    // The && chain stops at the first field the reader cannot supply; on false the header may be
    // partly filled.
    return in.i8(header.version) && in.f32(header.pendingOffset) && in.f32(header.firstDate)
           && in.f32(header.lastDate);
}

std::optional<std::int64_t> pendingListStart(const StateFileHeader &header, std::int64_t fileSize)
{
    // Compared as a float first: a NaN or a huge offset must not reach the conversion.
    if (!(header.pendingOffset >= static_cast<float>(kStateHeaderSize))
        || !(header.pendingOffset <= static_cast<float>(fileSize)))
        return std::nullopt;
    // Truncates toward zero: an offset of 40.9 in a 100-byte file gives 40.
    return static_cast<std::int64_t>(header.pendingOffset);
}

namespace {

// Far larger than any state file: a file beyond it is not read at all.
constexpr long kLargest = 16 << 20;

// The stream's size; nullopt when it cannot be had.
std::optional<long> sizeOf(std::FILE *in)
{
    // The stream is left at its end; callers seek to where they read from.
    if (std::fseek(in, 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(in);
    return size < 0 ? std::nullopt : std::optional<long>(size);
}

// The stream's bytes from `from` to its end (of `size`), when there are no more than kLargest.
std::optional<std::vector<std::uint8_t>> readFrom(std::FILE *in, long from, long size)
{
    // The size is checked before anything is allocated, so an oversized file costs no buffer.
    if (size - from > kLargest || std::fseek(in, from, SEEK_SET) != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - from));
    // A short read, from an I/O error or a file that shrank since its size was taken, gives
    // nullopt.
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> readStateFileBytes(const std::filesystem::path &file)
{
    const UniqueFile in = openFile(file, "rb");
    if (!in)
        return std::nullopt;
    const std::optional<long> size = sizeOf(in.get());
    return size ? readFrom(in.get(), 0, *size) : std::nullopt;
}

PendingListFile readPendingListFile(const std::filesystem::path &tdf)
{
    PendingListFile file;
    std::error_code error;
    // Only a confirmed absence counts as Missing; any other status, error included, falls through
    // to the attempt to open.
    if (std::filesystem::status(tdf, error).type() == std::filesystem::file_type::not_found)
        return file;
    // read advances step by step, so each early return reports how far it got.
    file.read = PendingListFile::Read::NotOpened;
    const UniqueFile in = openFile(tdf, "rb");
    if (!in)
        return file;
    file.read = PendingListFile::Read::NotRead;
    const std::optional<long> size = sizeOf(in.get());
    // Seeks back to the start, since sizeOf left the stream at its end.
    if (!size || std::fseek(in.get(), 0, SEEK_SET) != 0)
        return file;
    FileReader reader(in.get());
    StateFileHeader header;
    if (readStateHeader(reader, header)) {
        file.header = header;
        // An offset outside the file leaves listStart empty yet counts as Read; daysMayWait then
        // reports true.
        if (const std::optional<std::int64_t> start = pendingListStart(header, *size)) {
            std::optional<std::vector<std::uint8_t>> list = readFrom(in.get(),
                                                                     static_cast<long>(*start),
                                                                     *size);
            // A list too long or unreadable leaves the file NotRead, with its header kept.
            if (!list)
                return file;
            file.listStart = start;
            file.list = std::move(*list);
        }
    } else if (reader.status() == ReadStatus::IoError) {
        return file;
    }
    file.read = PendingListFile::Read::Read;
    return file;
}

bool readStates(std::span<const std::uint8_t> bytes,
                StateFileHeader &header,
                TechniqueSet &techniques)
{
    BufferReader reader(bytes);
    // The header's floats and the states are read with the reader refusing values that are not
    // finite numbers.
    reader.refuseNonFinite();
    // Older versions are refused; the version read is handed to ReadStates, which reads the
    // records by it.
    if (!readStateHeader(reader, header) || header.version < kStateFileVersion
        || !techniques.ReadStates(reader, header.version))
        return false;
    // Finite states that a damaged byte made huge can still give a summary that is not a number.
    const TechniqueSummary summary = techniques.Summary();
    return std::ranges::all_of(summary.values, [](float v) { return std::isfinite(v); });
}

bool readStateFile(const std::filesystem::path &file,
                   StateFileHeader &header,
                   TechniqueSet &techniques)
{
    const std::optional<std::vector<std::uint8_t>> bytes = readStateFileBytes(file);
    return bytes && readStates(*bytes, header, techniques);
}

std::vector<std::uint8_t> encodeStateFile(float firstDate,
                                          float lastDate,
                                          const TechniqueSet &techniques)
{
    BufferWriter out;
    out.i8(kStateFileVersion);
    // The offset is patched after the states are written, once the total size is known.
    out.f32(0.0f); // the pending offset, set below
    out.f32(firstDate);
    out.f32(lastDate);
    techniques.WriteStates(out);
    std::vector<std::uint8_t> bytes = out.take();
    BufferWriter offset;
    // The offset is the file's full size, so the pending list starts at the end and is empty: 13
    // header bytes plus a 200-byte state block give 213.
    offset.f32(static_cast<float>(bytes.size()));
    // Bytes 1 to 4 take the float as BufferWriter encodes it, so readStateHeader reads it back the
    // same way.
    std::memcpy(bytes.data() + 1, offset.bytes().data(), 4);
    return bytes;
}

void saveStateFiles(const StockFiles &files, std::span<const std::uint8_t> states, bool withTdf)
{
    try {
        // The .qb is replaced first; if that throws, it is removed and the exception goes on.
        replaceFileAtomically(files.qb, states, kStatesOnly);
    } catch (const std::exception &) {
        // A failed removal is ignored so the original exception is the one that propagates.
        std::error_code ignored;
        std::filesystem::remove(files.qb, ignored);
        throw;
    }
    faultPoint("state files: .qb written");
    // If this throws, the .qb already holds the new states.
    if (withTdf)
        replaceFileAtomically(files.tdf, files.ndf, states, kStatesOnly);
}

} // namespace qb
