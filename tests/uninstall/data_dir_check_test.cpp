// Which directories the uninstaller agrees to delete as the data directory. The check only looks: it
// deletes nothing, so it may be shown "/" and the home directory.
#include "uninstall/data_dir_check.h"

#include <gtest/gtest.h>

#include "uninstall_fixture.h"

namespace qb::uninstall {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryCheck, RefusesWhatIsNoDataDirectory)
{
    test::Installation install;
    const fs::path root = install.root();
    const fs::path data = install.data();
    // Home and root each get a Quillbarrow.db, so the home, root and above-home refusals below are
    // shown to hold even where the database file is present.
    test::writeFile(install.home() / "Quillbarrow.db");
    test::writeFile(root / "Quillbarrow.db");
    // The link's target is the real data directory, so refusing the link shows that a symbolic
    // link is refused however acceptable its target would be.
    fs::create_directory_symlink(data, root / "link-to-data");
    fs::create_directories(root / "no-database");
    fs::create_directories(root / "database-is-a-link");
    // The database name exists but as a symbolic link to a real database, which the check does not
    // count as a regular file.
    fs::create_symlink(data / "Quillbarrow.db", root / "database-is-a-link" / "Quillbarrow.db");
    fs::create_directories(root / "database-is-a-directory" / "Quillbarrow.db");

    const struct
    {
        std::string alias;
        // An empty refusal is also what makes the check's directory expected to be open in the
        // loop below.
        std::string refusal; // "" when the directory may be deleted
        // The path the check is expected to report after resolving the alias; left empty for
        // relative aliases, where the path is not compared.
        fs::path checked;
    } cases[] = {
        {data.string(), "", data},
        {data.string() + "/", "", data},
        {(data / "ASX" / "..").string(), "", data},
        {(data / ".").string(), "", data},
        {"home/.local/share/Quillbarrow", "not an absolute path", {}},
        {"", "not an absolute path", {}},
        {"/", "the root directory", "/"},
        {install.home().string(), "the home directory", install.home()},
        {(data / "../../..").string(), "the home directory", install.home()},
        {root.string(), "a directory above the home directory", root},
        {(root / "link-to-data").string(), "a symbolic link", root / "link-to-data"},
        {(root / "link-to-data/").string(), "a symbolic link", root / "link-to-data"},
        {(root / "missing").string(), "no such directory", root / "missing"},
        {(data / "Quillbarrow.db").string(), "not a directory", data / "Quillbarrow.db"},
        {(root / "no-database").string(),
         "no regular file Quillbarrow.db in it",
         root / "no-database"},
        {(root / "database-is-a-link").string(),
         "no regular file Quillbarrow.db in it",
         root / "database-is-a-link"},
        {(root / "database-is-a-directory").string(),
         "no regular file Quillbarrow.db in it",
         root / "database-is-a-directory"},
    };
    // Trailing slashes, "." and ".." are resolved before the rules apply: data/../../.. lands on
    // home and is refused as the home directory.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alias);
        const DataDirectoryCheck check = openDataDirectory(c.alias, install.home());
        EXPECT_EQ(check.refusal, c.refusal);
        // The directory handle is open exactly when there is no refusal, so a refused alias never
        // yields something to delete.
        EXPECT_EQ(check.directory.isOpen(), c.refusal.empty());
        if (!c.checked.empty()) {
            EXPECT_EQ(check.path, c.checked);
        }
    }
    // Without a known home directory only the other rules hold.
    EXPECT_EQ(openDataDirectory(install.home().string(), {}).refusal, "");
}

} // namespace
} // namespace qb::uninstall
