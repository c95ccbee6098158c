// Delete All Data: only the plain files and links of the services' and delisted lists' directories
// go; nothing is followed or deleted elsewhere, and a file that stays makes the result false.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "maintenance/service_data.h"
#include "maintenance_fixture_support.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

class ServiceDataTest : public MaintenanceFixture
{
protected:
    fs::path put(const fs::path &file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    }
};

TEST_F(ServiceDataTest, OnlyTheFilesOfServiceAndDelistedListDirectoriesGo)
{
    const fs::path outside = put(dir / "outside" / "keep.db");
    addList(10, "P001", -2);
    put(data / "ASX" / "BHPASX.db");
    put(data / "ASX" / "BHPASX.qb");
    put(data / "ZDELISTED" / "OLDZDELISTED.tdf");
    const std::vector<fs::path> staying = {put(data / "ASX" / ".hidden"),
                                           put(data / "ASX" / "sub" / "deep.db"),
                                           put(data / "P001" / "x.db"),
                                           put(data / "Quillbarrow.keep")};
    fs::create_directories(data / "NZSE");
    fs::create_symlink(outside, data / "NZSE" / "link.db");
    // A list whose directory is a link to elsewhere is not entered.
    addList(11, "LNK", 3);
    fs::create_directory_symlink(outside.parent_path(), data / "LNK");

    ServiceDataDeletion result;
    EXPECT_TRUE(DeleteAllServiceData(*dm, &result));
    EXPECT_EQ(result.deleted, 4);
    EXPECT_TRUE(result.kept.empty());
    for (const fs::path &file : staying)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "NZSE" / "link.db")));
    EXPECT_TRUE(fs::is_empty(data / "ZDELISTED"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "0;");
}

TEST_F(ServiceDataTest, AFileThatStaysIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only directory";
    const fs::path held = put(data / "ASX" / "HELD.db");
    fs::permissions(data / "ASX", fs::perms::owner_write, fs::perm_options::remove);
    ServiceDataDeletion result;
    EXPECT_FALSE(DeleteAllServiceData(*dm, &result));
    fs::permissions(data / "ASX", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(result.kept, std::vector<std::string>{held.string()});
    EXPECT_TRUE(fs::exists(held));
}

} // namespace
} // namespace qb::test
