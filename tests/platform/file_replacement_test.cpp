// Replacing a file through "<file>.part": the whole new content takes the file's place on commit, and
// any failure before (a write that does not reach the disk, a rename refused, no commit at all) leaves
// the old file as it was and no work file behind.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "temp_dir.h"

namespace qb {
namespace {

std::string contentOf(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> bytesOf(const std::string &text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

class FileReplacementTest : public testing::Test
{
protected:
    FileReplacementTest() { std::ofstream(target, std::ios::binary) << old; }

    test::TempDir dir;
    const std::filesystem::path target = dir.path() / "Trans.xml";
    const std::filesystem::path part = dir.path() / "Trans.xml.part";
    const std::string old = "an older and longer content";
};

TEST_F(FileReplacementTest, ACommittedReplacementTakesTheFilesPlaceWhole)
{
    for (const FileSync sync : {FileSync::Durable, FileSync::Atomic}) {
        const std::string text = sync == FileSync::Durable ? "durable" : "atomic";
        {
            FileReplacement replacement(target, sync);
            EXPECT_EQ(replacement.work(), part);
            std::fputs(text.c_str(), replacement.get());
            EXPECT_EQ(contentOf(target), old) << "not before the commit";
            replacement.commit();
        }
        EXPECT_EQ(contentOf(target), text);
        EXPECT_FALSE(std::filesystem::exists(part));
        std::ofstream(target, std::ios::binary) << old;
    }
    const std::filesystem::path fresh = dir.path() / "new";
    replaceFileAtomically(fresh, dir.path() / "new.work", bytesOf("first"));
    EXPECT_EQ(contentOf(fresh), "first");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.work"));
}

TEST_F(FileReplacementTest, BytesReplaceTheFileWholeThroughTheirWorkFile)
{
    const std::filesystem::path tdf = dir.path() / "X.tdf", ndf = dir.path() / "X.ndf";
    std::ofstream(tdf) << "an older and longer file";
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    replaceFileAtomically(tdf, ndf, bytes);
    EXPECT_FALSE(std::filesystem::exists(ndf));
    EXPECT_EQ(contentOf(tdf), std::string("\x01\x02\x03"));
    EXPECT_THROW(replaceFileAtomically(dir.path() / "missing" / "X.tdf",
                                       dir.path() / "missing" / "X.ndf",
                                       bytes),
                 FileError);

    replaceFileAtomically(target, bytesOf("through its .part"));
    EXPECT_EQ(contentOf(target), "through its .part");
    EXPECT_FALSE(std::filesystem::exists(part));
}

TEST_F(FileReplacementTest, AFailureLeavesTheOldFileAndNoWorkFile)
{
    {
        FileReplacement abandoned(target);
        std::fputs("half", abandoned.get());
        EXPECT_TRUE(std::filesystem::exists(part));
    }
    EXPECT_EQ(contentOf(target), old);
    EXPECT_FALSE(std::filesystem::exists(part));

    // A target that is a directory refuses the rename.
    const std::filesystem::path taken = dir.path() / "taken";
    std::filesystem::create_directories(taken / "inside");
    EXPECT_THROW(replaceFileAtomically(taken, dir.path() / "taken.part", bytesOf("x")), FileError);
    EXPECT_TRUE(std::filesystem::exists(taken / "inside"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.part"));

    // No work file can be made in a directory that is not there.
    EXPECT_THROW(FileReplacement(dir.path() / "missing" / "X.tdf"), FileError);
}

// The disk refusing bytes part-way (here a file size limit, as a full disk would): the write fails,
// the old file stays. In a child process, whose limit goes with it.
TEST_F(FileReplacementTest, BytesThatDoNotReachTheDiskLeaveTheOldFile)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool failed = false;
        try {
            replaceFileAtomically(target, part, bytesOf(std::string(100000, 'x')));
        } catch (const FileError &) {
            failed = true;
        }
        ::_exit(failed && contentOf(target) == old && !std::filesystem::exists(part) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FileReplacementTest, AFileSystemIsFlushedThroughAnyPathOnIt)
{
    EXPECT_NO_THROW(syncFileSystemOf(dir.path()));
    EXPECT_NO_THROW(syncFileSystemOf(target));
    EXPECT_THROW(syncFileSystemOf(dir.path() / "missing"), FileError);
}

} // namespace
} // namespace qb
