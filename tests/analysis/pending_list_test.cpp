// Pending lists and record blocks: entries written and read back in order; every damaged or
// over-long name, entry and block is refused without reading past what is there; received-file names
// stay in the data directory.
#include "analysis/pending_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/errors.h"
#include "received_file_fixture.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Reads the whole file as raw bytes; the entries helper below parses them from memory, not from
// the file.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PendingListTest : public ::testing::Test
{
protected:
    PendingListTest()
    {
        // Creates data/ASX first, so the ofstream on the next line has a directory to write the
        // list file into.
        std::filesystem::create_directories(data / "ASX");
        // "header and states" is exactly 17 bytes. The temporary stream closes at the end of the
        // statement, so the bytes are on disk before any test appends to the file.
        std::ofstream(tdf, std::ios::binary) << "header and states"; // what comes before the list
    }
    // Reads the list that follows the 17 bytes written above.
    std::vector<PendingEntry> entries(ListRead &last)
    {
        const std::vector<std::uint8_t> bytes = fileBytes(tdf);
        BufferReader in(bytes);
        // Skips the 17-byte prefix, so reading starts where the first appended entry begins.
        in.skip(17);
        std::vector<PendingEntry> read;
        PendingEntry entry;
        // Stops at the first result that is not an Entry and leaves it in last. Callers can then
        // tell a clean End from an UnexpectedEof or ReadError after the entries read so far.
        while ((last = readPendingEntry(in, entry)) == ListRead::Entry)
            read.push_back(entry);
        return read;
    }

    // dir is declared before data and tdf because members are initialised in declaration order,
    // and both paths are built from dir.
    test::TempDir dir;
    std::filesystem::path data = dir / "data";
    std::filesystem::path tdf = data / "ASX" / "BHPASX.tdf";
};

TEST_F(PendingListTest, EntriesAreKeptRelativeToTheDataDirectory)
{
    // An absolute path inside the data directory is stored relative to it, as "rec1.rvb".
    appendPendingEntry(tdf, data, data / "rec1.rvb", 120);
    appendPendingEntry(tdf, data, "sub/rec2.rvb", 7);
    // The ".." is resolved before storing, so this entry names the same file as the first one,
    // with its own offset.
    appendPendingEntry(tdf, data, data / "ASX" / ".." / "rec1.rvb", 900);
    ListRead last;
    const std::vector<PendingEntry> read = entries(last);
    EXPECT_EQ(last, ListRead::End);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].fileName, "rec1.rvb");
    EXPECT_EQ(read[0].offset, 120);
    EXPECT_EQ(read[1].fileName, "sub/rec2.rvb");
    EXPECT_EQ(read[2].fileName, "rec1.rvb");
    EXPECT_EQ(read[2].offset, 900);

    // A path outside data is refused, whether absolute or escaping with "..". So is a 256-byte
    // name, while 255 bytes is accepted on the next line.
    EXPECT_THROW(appendPendingEntry(tdf, data, dir / "elsewhere.rvb", 1), FileError);
    EXPECT_THROW(appendPendingEntry(tdf, data, "../elsewhere.rvb", 1), FileError);
    EXPECT_THROW(appendPendingEntry(tdf, data, std::string(256, 'r'), 1), FileError);
    appendPendingEntry(tdf, data, std::string(255, 'r'), 1);
    // A list file that does not exist is refused with a FileError rather than created.
    EXPECT_THROW(appendPendingEntry(data / "ASX" / "missing.tdf", data, "rec1.rvb", 1), FileError);
}

TEST_F(PendingListTest, DamagedListsEndWithTheirReason)
{
    // Each tail follows the 17-byte prefix. The third case is "a", its terminating zero and four
    // offset bytes, then an unterminated "b", so one entry reads before UnexpectedEof. A 256-byte
    // name is a ReadError, while 255 bytes reads as one entry followed by End.
    struct Case
    {
        const char *name;
        std::string tail;
        std::size_t entries;
        ListRead last;
    } cases[] = {
        {"name without its end", std::string("rec1.rv"), 0, ListRead::UnexpectedEof},
        {"offset cut short", std::string("rec1.rvb\0\x01\x02", 11), 0, ListRead::UnexpectedEof},
        {"a good entry, then a cut one",
         std::string("a\0\x01\0\0\0b", 7),
         1,
         ListRead::UnexpectedEof},
        {"name of 256 bytes",
         std::string(256, 'n') + std::string("\0\0\0\0\0", 5),
         0,
         ListRead::ReadError},
        {"name of 255 bytes", std::string(255, 'n') + std::string("\0\0\0\0\0", 5), 1, ListRead::End},
    };
    for (const Case &c : cases) {
        // Rewrites the whole file for each case, so tails from earlier cases never remain.
        std::ofstream(tdf, std::ios::binary) << "header and states" << c.tail;
        ListRead last;
        EXPECT_EQ(entries(last).size(), c.entries) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST_F(PendingListTest, ReceivedFileNamesLeadIntoTheDataDirectoryOnly)
{
    // A relative name, one whose "sub/.." cancels out, and an absolute name inside data all
    // resolve to the same file.
    EXPECT_EQ(receivedFilePath(data, "rec1.rvb"), data / "rec1.rvb");
    EXPECT_EQ(receivedFilePath(data, "sub/../rec1.rvb"), data / "rec1.rvb");
    EXPECT_EQ(receivedFilePath(data, (data / "rec1.rvb").string()), data / "rec1.rvb");
    // Each name here gives no path: an empty name, one escaping with "..", absolute paths outside
    // data, "." (the directory itself) and a 256-byte name.
    for (const std::string &name : {std::string(""),
                                    std::string("../rec1.rvb"),
                                    std::string("/etc/passwd"),
                                    (dir / "rec1.rvb").string(),
                                    std::string("."),
                                    std::string(256, 'r')})
        EXPECT_FALSE(receivedFilePath(data, name)) << name;
}

TEST_F(PendingListTest, RecordBlocksAreReadWithinTheirFile)
{
    // Blocks go between filler bytes, and each block call returns the offset that openBlock is
    // later given.
    test::ReceivedFileFixture received;
    received.filler(10);
    const std::vector<DayRecord> days = {{39000, 1.5f, 1.75f, 1.25f, 2.0f, 1000},
                                         {39001, 1.75f, 1.5f, 1.5f, 1.75f, 2000}};
    const std::int32_t good = received.block("BHP", days);
    // The 0x80 count is read back as a signed count of -128.
    const std::int32_t negative = received.block("BHP", days, 0x80);
    const std::int32_t longName = received.block(std::string(20, 'X'), {});
    // The block claims three records but holds two, so the third read runs into the three filler
    // bytes after it.
    const std::int32_t cut = received.block("BHP", days, 3); // one record more than there is
    received.filler(3);
    received.save(data / "rec1.rvb");

    ReceivedFileReader reader;
    ASSERT_TRUE(reader.open(data / "rec1.rvb"));
    std::string abbreviation;
    int count = 0;
    ASSERT_EQ(reader.openBlock(good, abbreviation, count), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(abbreviation, "BHP");
    EXPECT_EQ(count, 2);
    DayRecord r;
    ASSERT_EQ(reader.nextRecord(r), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(r.date, 39000.0f);
    EXPECT_EQ(r.open, 1.5f);
    EXPECT_EQ(r.close, 1.75f);
    EXPECT_EQ(r.low, 1.25f);
    EXPECT_EQ(r.high, 2.0f);
    EXPECT_EQ(r.volume, 1000);

    ASSERT_EQ(reader.openBlock(negative, abbreviation, count), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(count, -128);
    EXPECT_EQ(reader.openBlock(longName, abbreviation, count), ReceivedFileReader::Read::ReadError);
    ASSERT_EQ(reader.openBlock(cut, abbreviation, count), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(reader.nextRecord(r), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(reader.nextRecord(r), ReceivedFileReader::Read::Ok);
    EXPECT_EQ(reader.nextRecord(r),
              ReceivedFileReader::Read::UnexpectedEof); // into the three bytes after it
    // Offsets before the start, at the end and far past the file are skipped rather than read.
    for (std::int32_t outside : {-1, static_cast<std::int32_t>(received.size()), 1 << 30})
        EXPECT_EQ(reader.openBlock(outside, abbreviation, count), ReceivedFileReader::Read::Skip)
            << outside;
    // An abbreviation that runs into the end of the file.
    EXPECT_EQ(reader.openBlock(static_cast<std::int32_t>(received.size()) - 2, abbreviation, count),
              ReceivedFileReader::Read::UnexpectedEof);
    // A missing file and a directory both fail to open.
    EXPECT_FALSE(reader.open(data / "missing.rvb"));
    EXPECT_FALSE(reader.open(data));
}

} // namespace
} // namespace qb
