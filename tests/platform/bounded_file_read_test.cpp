// Reading a file whole within a bound: a file up to the bound is read, a longer one is refused by its
// size, an endless stream once the bound is read; a file that does not open or read says why.
#include "platform/bounded_file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace qb {
namespace {

using Status = BoundedFileRead::Status;

TEST(BoundedFileRead, ReadsUpToTheBoundAndRefusesMore)
{
    test::TempDir dir;
    const std::size_t bound = 100;
    auto file = [&](const char *name, std::size_t size) {
        std::ofstream(dir.path() / name, std::ios::binary) << std::string(size, 'x');
        return dir.path() / name;
    };
    std::filesystem::create_directory(dir.path() / "folder");
    const struct
    {
        const char *what;
        std::filesystem::path file;
        Status status;
        std::size_t size;
        int error;
    } cases[] = {
        {"an empty file", file("empty", 0), Status::Read, 0, 0},
        {"a file within the bound", file("within", 99), Status::Read, 99, 0},
        {"a file of the bound", file("bound", 100), Status::Read, 100, 0},
        {"a file past the bound", file("past", 101), Status::TooLong, 0, 0},
        {"a stream without end", "/dev/zero", Status::TooLong, 0, 0},
        {"no file", dir.path() / "none", Status::NotOpened, 0, ENOENT},
        {"a folder", dir.path() / "folder", Status::ReadError, 0, EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const BoundedFileRead read = readFileWithin(c.file, bound);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(c.size, 'x'));
        EXPECT_EQ(read.error, c.error);
    }
}

} // namespace
} // namespace qb
