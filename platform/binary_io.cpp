// Little-endian field reading and writing; the host is little-endian (x86-64, aarch64), checked below.
#include "platform/binary_io.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qb {

// Fields are copied byte for byte into native integers and floats, so a big-endian host is refused
// at build time rather than read wrongly.
static_assert(std::endian::native == std::endian::little, "the binary formats are little-endian");

namespace {
// Reads into a temporary and assigns only on a full read, so a short read leaves the caller's
// value untouched.
template<typename T>
bool readField(BinaryReader &r, T &v)
{
    T tmp;
    if (!r.readBytes(&tmp, sizeof tmp))
        return false;
    v = tmp;
    return true;
}
} // namespace

UniqueFile openFile(const std::filesystem::path &path, const char *mode)
{
    return UniqueFile(std::fopen(path.c_str(), mode));
}

bool BinaryReader::readBytes(void *dst, std::size_t n)
{
    // Once the status is not Ok, every read fails without touching the source until clearStatus().
    // A run of reads can therefore be checked once at its end.
    if (status_ != ReadStatus::Ok)
        return false;
    bool error = false;
    // A zero-byte read succeeds without calling readSome, even at the end of the data.
    const std::size_t got = n == 0 ? 0 : readSome(dst, n, error);
    if (got == n)
        return true;
    // A short read without an I/O error counts as the end of the file. For example, asking for 4
    // bytes with 2 left gives EndOfFile.
    status_ = error ? ReadStatus::IoError : ReadStatus::EndOfFile;
    return false;
}

bool BinaryReader::skip(std::size_t n)
{
    // Skipping reads through a 256-byte scratch buffer rather than seeking. For example, skip(600)
    // reads 256, 256, then 88 bytes, and stops at the first failed step.
    std::uint8_t scratch[256];
    while (n > 0) {
        const std::size_t step = n < sizeof scratch ? n : sizeof scratch;
        if (!readBytes(scratch, step))
            return false;
        n -= step;
    }
    return true;
}

bool BinaryReader::u8(std::uint8_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::i8(std::int8_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::u16(std::uint16_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::i16(std::int16_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::u32(std::uint32_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::i32(std::int32_t &v)
{
    return readField(*this, v);
}
bool BinaryReader::f32(float &v)
{
    float read;
    // The float is widened to double for the check; a NaN or infinity stays non-finite when
    // widened.
    if (!readField(*this, read) || !finiteOnly(read))
        return false;
    v = read;
    return true;
}
bool BinaryReader::f64(double &v)
{
    double read;
    if (!readField(*this, read) || !finiteOnly(read))
        return false;
    v = read;
    return true;
}

bool BinaryReader::finiteOnly(double v)
{
    // Without refuseNonFinite(), every value passes, NaN and infinity included.
    if (!refuseNonFinite_ || std::isfinite(v))
        return true;
    status_ = ReadStatus::BadValue;
    return false;
}

// The limit counts the NUL. With limit 4, "abc\0" gives Ok, while "abcd" gives NoTerminator with
// those 4 bytes consumed. `text` changes only on Ok.
StringReadStatus BinaryReader::cString(std::string &text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < limit; ++i) {
        std::uint8_t c;
        if (!u8(c))
            return status_ == ReadStatus::IoError ? StringReadStatus::IoError
                                                  : StringReadStatus::EndOfFile;
        if (c == 0) {
            text = std::move(out);
            return StringReadStatus::Ok;
        }
        out.push_back(static_cast<char>(c));
    }
    return StringReadStatus::NoTerminator;
}

std::int64_t FileReader::position() const
{
    return std::ftell(file_);
}

bool FileReader::seek(std::int64_t offset)
{
    // The status is cleared before moving, so a reader stopped at the end of the file can be moved
    // back and read again. A negative offset is refused.
    clearStatus();
    return offset >= 0 && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

std::size_t FileReader::readSome(void *dst, std::size_t n, bool &error)
{
    const std::size_t got = std::fread(dst, 1, n, file_);
    // A short fread is an I/O error only when the stream's error flag is set; otherwise it is the
    // end of the file.
    if (got < n && std::ferror(file_))
        error = true;
    return got;
}

bool BufferReader::seek(std::int64_t offset)
{
    clearStatus();
    // An offset equal to the buffer's size is allowed and leaves nothing to read.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > bytes_.size())
        return false;
    pos_ = static_cast<std::size_t>(offset);
    return true;
}

std::size_t BufferReader::readSome(void *dst, std::size_t n, bool &)
{
    // A buffer has no I/O errors: it copies whatever remains, up to n bytes, and never sets
    // `error`.
    const std::size_t got = n < remaining() ? n : remaining();
    if (got > 0)
        std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
}

bool BinaryWriter::writeBytes(const void *src, std::size_t n)
{
    if (failed_)
        return false;
    // A zero-length write succeeds without touching the destination.
    if (n > 0 && !writeAll(src, n))
        failed_ = true;
    return !failed_;
}

bool BinaryWriter::u8(std::uint8_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::i8(std::int8_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::u16(std::uint16_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::i16(std::int16_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::u32(std::uint32_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::i32(std::int32_t v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::f32(float v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::f64(double v)
{
    return writeBytes(&v, sizeof v);
}
bool BinaryWriter::cString(const std::string &text)
{
    // Writes size()+1 bytes, including the terminator from c_str(), which is the layout cString()
    // reads back.
    return writeBytes(text.c_str(), text.size() + 1);
}

std::int64_t FileWriter::position() const
{
    return std::ftell(file_);
}

bool FileWriter::writeAll(const void *src, std::size_t n)
{
    // A short fwrite count marks the writer failed through writeBytes.
    return std::fwrite(src, 1, n, file_) == n;
}

bool BufferWriter::writeAll(const void *src, std::size_t n)
{
    const auto *p = static_cast<const std::uint8_t *>(src);
    bytes_.insert(bytes_.end(), p, p + n);
    return true;
}

} // namespace qb
