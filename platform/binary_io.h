// Little-endian binary reading and writing over files (C streams) and byte buffers, as the program's
// binary formats (state files, received files, queue, archives) lay out their fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qb {

enum class ReadStatus {
    Ok,
    EndOfFile,
    IoError,
    BadValue, // a float that is not finite, where the reader was told to refuse one
};

enum class StringReadStatus {
    Ok,           // a NUL was found within the limit; the text before it is returned
    NoTerminator, // limit bytes were read without a NUL
    EndOfFile,    // the data ended before a NUL
    IoError,
};

// An owned C stream, closed when it goes.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
// fopen; null when the file does not open.
UniqueFile openFile(const std::filesystem::path &path, const char *mode);

// Reads fixed-size little-endian fields. A failed read leaves the value untouched and sets status();
// every later read fails too until clearStatus().
class BinaryReader
{
public:
    virtual ~BinaryReader() = default;

    bool readBytes(void *dst, std::size_t n);
    bool skip(std::size_t n);

    bool u8(std::uint8_t &v);
    bool i8(std::int8_t &v);
    bool u16(std::uint16_t &v);
    bool i16(std::int16_t &v);
    bool u32(std::uint32_t &v);
    bool i32(std::int32_t &v);
    bool f32(float &v);
    bool f64(double &v);

    // Reads bytes up to and including a NUL, at most `limit` bytes in all (the NUL counts).
    StringReadStatus cString(std::string &text, std::size_t limit);

    ReadStatus status() const { return status_; }
    bool ok() const { return status_ == ReadStatus::Ok; }
    void clearStatus() { status_ = ReadStatus::Ok; }
    // From now on an f32 or f64 that is infinite or NaN fails (BadValue) like a short read: for formats
    // in which no such value is ever written.
    void refuseNonFinite() { refuseNonFinite_ = true; }

    virtual std::int64_t position() const = 0;
    virtual bool seek(std::int64_t offset) = 0;

protected:
    // Reads up to n bytes; returns how many were read. Sets `error` on an I/O error.
    virtual std::size_t readSome(void *dst, std::size_t n, bool &error) = 0;

private:
    bool finiteOnly(double v);

    ReadStatus status_ = ReadStatus::Ok;
    bool refuseNonFinite_ = false;
};

// Reads a C stream it does not own.
class FileReader final : public BinaryReader
{
public:
    explicit FileReader(std::FILE *file)
        : file_(file)
    {}
    std::int64_t position() const override;
    bool seek(std::int64_t offset) override;

protected:
    std::size_t readSome(void *dst, std::size_t n, bool &error) override;

private:
    std::FILE *file_;
};

// Reads a byte buffer it does not own.
class BufferReader final : public BinaryReader
{
public:
    explicit BufferReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {}
    std::int64_t position() const override { return static_cast<std::int64_t>(pos_); }
    bool seek(std::int64_t offset) override;
    std::size_t remaining() const { return bytes_.size() - pos_; }

protected:
    std::size_t readSome(void *dst, std::size_t n, bool &error) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Writes little-endian fields. A failed write sets failed(); later writes are skipped.
class BinaryWriter
{
public:
    virtual ~BinaryWriter() = default;

    bool writeBytes(const void *src, std::size_t n);
    bool u8(std::uint8_t v);
    bool i8(std::int8_t v);
    bool u16(std::uint16_t v);
    bool i16(std::int16_t v);
    bool u32(std::uint32_t v);
    bool i32(std::int32_t v);
    bool f32(float v);
    bool f64(double v);
    // The text's bytes followed by a NUL.
    bool cString(const std::string &text);

    bool failed() const { return failed_; }
    virtual std::int64_t position() const = 0;

protected:
    virtual bool writeAll(const void *src, std::size_t n) = 0;

private:
    bool failed_ = false;
};

// Writes to a C stream it does not own.
class FileWriter final : public BinaryWriter
{
public:
    explicit FileWriter(std::FILE *file)
        : file_(file)
    {}
    std::int64_t position() const override;

protected:
    bool writeAll(const void *src, std::size_t n) override;

private:
    std::FILE *file_;
};

// Appends to a byte vector.
class BufferWriter final : public BinaryWriter
{
public:
    std::int64_t position() const override { return static_cast<std::int64_t>(bytes_.size()); }
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

protected:
    bool writeAll(const void *src, std::size_t n) override;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace qb
