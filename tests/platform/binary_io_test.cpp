// Little-endian fields and the bounded string reader over buffers and files.
#include "platform/binary_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qb {
namespace {

// The writer puts each field right after the one before it, low byte first, and the reader takes
// them back in the same order. The total is 29 bytes: 1+1+2+2+4+4+4+8 for the numbers and 3 for
// "ab" with its NUL.
TEST(BinaryIo, FieldsAreLittleEndianWithoutPadding)
{
    BufferWriter w;
    w.u8(0xAB);
    w.i8(-2);
    w.u16(0x1234);
    w.i16(-3);
    w.u32(0xDEADBEEF);
    w.i32(-5);
    w.f32(1.0f);
    w.f64(-2.0);
    w.cString("ab");
    // For example, -2 as i8 is 0xFE and -3 as i16 is FD FF. The float 1.0 is 0x3F800000, stored as
    // 00 00 80 3F. The double -2.0 is 0xC000000000000000: seven zero bytes, then C0.
    const std::vector<std::uint8_t> expected = {0xAB, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF, 0xBE,
                                                0xAD, 0xDE, 0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                                0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0xC0, 'a',  'b',  0x00};
    ASSERT_EQ(w.bytes(), expected);

    BufferReader r(w.bytes());
    std::uint8_t a;
    std::int8_t b;
    std::uint16_t c;
    std::int16_t d;
    std::uint32_t e;
    std::int32_t f;
    float g;
    double h;
    std::string s;
    ASSERT_TRUE(r.u8(a) && r.i8(b) && r.u16(c) && r.i16(d) && r.u32(e) && r.i32(f) && r.f32(g)
                && r.f64(h));
    // A limit of 10 is above the 3 bytes of "ab" and its terminator.
    EXPECT_EQ(r.cString(s, 10), StringReadStatus::Ok);
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0x1234);
    EXPECT_EQ(d, -3);
    EXPECT_EQ(e, 0xDEADBEEFu);
    EXPECT_EQ(f, -5);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(h, -2.0);
    EXPECT_EQ(s, "ab");
    // Nothing is left, which shows that cString also used up the NUL after the text.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(BinaryIo, ShortReadIsEndOfFileAndSticks)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    BufferReader r(bytes);
    std::uint32_t v = 77;
    // Three bytes cannot fill a four-byte field. The read fails and leaves v at its old value.
    EXPECT_FALSE(r.u32(v));
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(r.status(), ReadStatus::EndOfFile);
    std::uint8_t b;
    EXPECT_FALSE(r.u8(b)); // sticky until cleared
    r.clearStatus();
    // Only after clearStatus can the reader read again, here from the last byte.
    ASSERT_TRUE(r.seek(2));
    EXPECT_TRUE(r.u8(b));
    EXPECT_EQ(b, 3);
}

// The limit counts the terminator. "ABC" fits a limit of 4, but "ABCD" does not. On every failure
// the expected text is empty: no part of a string comes out.
TEST(BinaryIo, BoundedStringReaderOutcomes)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::size_t limit;
        StringReadStatus status;
        std::string text;
    } cases[] = {
        {{'B', 'H', 'P', 0, 'x'}, 10, StringReadStatus::Ok, "BHP"},
        {{0}, 1, StringReadStatus::Ok, ""},
        {{'A', 'B', 'C', 0}, 4, StringReadStatus::Ok, "ABC"}, // the NUL is the 4th byte
        {{'A', 'B', 'C', 'D', 0}, 4, StringReadStatus::NoTerminator, ""},
        {{'A', 'B'}, 10, StringReadStatus::EndOfFile, ""},
        {{}, 10, StringReadStatus::EndOfFile, ""},
    };
    for (const Case &c : cases) {
        BufferReader r(c.bytes);
        std::string text;
        EXPECT_EQ(r.cString(text, c.limit), c.status);
        EXPECT_EQ(text, c.text);
    }
}

TEST(BinaryIo, FileReaderTellsEndOfFileFromIoError)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    FileWriter w(file.get());
    ASSERT_TRUE(w.cString("ANZ") && w.i32(42));
    // "ANZ" with its NUL is 4 bytes, and the i32 is 4 more.
    EXPECT_EQ(w.position(), 8);
    // The same stream is read back, so it must go back to its start first.
    std::rewind(file.get());
    FileReader r(file.get());
    std::string name;
    std::int32_t n = 0;
    EXPECT_EQ(r.cString(name, 20), StringReadStatus::Ok);
    EXPECT_TRUE(r.i32(n));
    EXPECT_EQ(name, "ANZ");
    EXPECT_EQ(n, 42);
    // Both fields are used up, so the next string finds end of file at once.
    EXPECT_EQ(r.cString(name, 20), StringReadStatus::EndOfFile);

    // A stream opened for writing only cannot be read: an I/O error, not end of file.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> writeOnly(std::fopen("/dev/null", "w"),
                                                               &std::fclose);
    ASSERT_TRUE(writeOnly);
    FileReader bad(writeOnly.get());
    EXPECT_EQ(bad.cString(name, 20), StringReadStatus::IoError);
    EXPECT_EQ(bad.status(), ReadStatus::IoError);
}

TEST(BinaryIo, FailedWriteIsReported)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> full(std::fopen("/dev/full", "w"),
                                                          &std::fclose);
    ASSERT_TRUE(full);
    // With no buffer, the write reaches /dev/full at once. So the failure shows in i32 itself, not
    // later at a flush or close.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    FileWriter w(full.get());
    EXPECT_FALSE(w.i32(1));
    EXPECT_TRUE(w.failed());
}

} // namespace
} // namespace qb
