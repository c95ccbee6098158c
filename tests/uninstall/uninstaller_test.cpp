// The removal sequence over real files and a real settings store in a temporary directory.
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include "platform/aliases.h"
#include "platform/registry.h"
#include "uninstall_fixture.h"

namespace qb::uninstall {
namespace {

namespace fs = std::filesystem;
using test::Installation;
using test::RecordingReport;
using Lines = std::vector<std::string>;

// This is the one box a normal run records, in RecordingReport's "caption: text" form.
const std::string kQuestion = "Remove Quillbarrow: Do you wish to Delete all Quillbarrow files";
// Completed and abandoned runs end with these three lines. A stopped run ends without them.
const Lines kEnd = {"Complete", " ", " "};

// a is taken by value, so the result is a copy with b appended.
Lines plus(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// No stop token is given here, so the run goes on to its end on the calling thread and the outcome
// is returned directly.
UninstallOutcome run(RecordingReport &report, const Installation &install)
{
    Uninstaller uninstaller(report, install.places());
    return uninstaller.UninstallThread();
}

// Answering No still counts as Completed; the log holds only the closing lines, and no file or key
// changes.
TEST(Uninstaller, AnswerNoTouchesNothing)
{
    Installation install;
    install.addList("ASX", {"BHPASX.db"});
    install.setProductSettings();
    const auto before = test::treeOf(install.root());

    RecordingReport report;
    report.answer = false;
    EXPECT_EQ(run(report, install), UninstallOutcome::Completed);
    EXPECT_EQ(report.boxes, Lines{kQuestion});
    EXPECT_EQ(report.lines, kEnd);
    EXPECT_EQ(test::treeOf(install.root()), before);
}

// The second case's bytes give a system text that is not pinned down, so its empty error means
// only the prefix of the error line is checked.
TEST(Uninstaller, WithoutAUsableSettingsStoreItIsAbandoned)
{
    const struct
    {
        const char *name;
        const char *content; // nullptr: no store file
        std::string error;
    } cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"not a database", "these bytes are no database at all, not even close........", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation install;
        // The constructor made the store through setAlias, so it is removed first. It is written
        // again only when the case gives content.
        fs::remove(install.store());
        if (c.content)
            test::writeFile(install.store(), c.content);
        const auto before = test::treeOf(install.root());

        RecordingReport report;
        EXPECT_EQ(run(report, install), UninstallOutcome::Abandoned);
        // There are six lines: the locating line, one error, the abandon line, and the three
        // closing lines.
        ASSERT_EQ(report.lines.size(), 6u);
        EXPECT_EQ(report.lines[0], "Locating Directories...");
        const std::string errorStart = "Error (IsBdeInstalled " + install.store().string() + ") ";
        EXPECT_TRUE(report.lines[1].starts_with(errorStart)) << report.lines[1];
        if (!c.error.empty()) {
            EXPECT_EQ(report.lines[1], errorStart + c.error);
        }
        EXPECT_EQ(Lines(report.lines.begin() + 2, report.lines.end()),
                  plus({"Settings store not found. Uninstall abandoned"}, kEnd));
        EXPECT_EQ(test::treeOf(install.root()), before); // never created nor changed
    }
}

TEST(Uninstaller, RemovesAWholeInstallation)
{
    Installation install;
    // The lists are added in the order ZDELISTED, NZSE, ASX, yet the log deletes them as ASX,
    // NZSE, ZDELISTED, which is sorted order.
    install.addList("ZDELISTED", {});
    install.addList("NZSE", {"AIRNZSE.db", "AIRNZSE.tdf", "AIRNZSE.qb"});
    install.addList("ASX", {"BHPASX.db", "BHPASX.tdf"});
    install.setProductSettings();
    // Links inside are deleted as links: what they point at stays.
    test::writeFile(install.root() / "outside" / "keep.txt", "keep");
    fs::create_symlink(install.root() / "outside" / "keep.txt", install.data() / "file-link");
    fs::create_directory_symlink(install.root() / "outside", install.data() / "dir-link");
    fs::create_symlink(install.root() / "outside" / "keep.txt", install.data() / "ASX" / "link");

    RecordingReport report;
    EXPECT_EQ(run(report, install), UninstallOutcome::Completed);
    EXPECT_EQ(report.lines,
              plus({"Locating Directories...",
                    "Settings store located",
                    "Deleting Directory ASX",
                    "Deleting Directory NZSE",
                    "Deleting Directory ZDELISTED",
                    "Removing Quillbarrow from the applications menu",
                    "Removing Quillbarrow from the settings store"},
                   kEnd));
    EXPECT_EQ(report.boxes, Lines{kQuestion});
    // The bar runs over each directory's entries: ASX, NZSE, the data directory, the menu folder.
    EXPECT_EQ(report.ranges, (std::vector<int>{3, 3, 4, 1}));
    EXPECT_EQ(report.steps, 11);

    EXPECT_FALSE(fs::exists(install.data()));
    EXPECT_FALSE(fs::exists(install.applications() / "Quillbarrow"));
    // Only the product's own folder under applications goes; the shared applications directory
    // stays.
    EXPECT_TRUE(fs::exists(install.applications()));
    EXPECT_FALSE(fs::exists(install.desktop() / "Quillbarrow.desktop"));
    // The store held nothing else: it goes with its own directories, and nothing above them.
    EXPECT_FALSE(fs::exists(install.store()));
    EXPECT_FALSE(fs::exists(install.store().string() + "-wal"));
    // The store's directories are removed up to the company directory, but .config, which it sits
    // in, stays.
    EXPECT_FALSE(fs::exists(install.home() / ".config" / "Orvelle Systems Ltd"));
    EXPECT_TRUE(fs::exists(install.home() / ".config"));
    // keep.txt is still there at 4 bytes, so neither file-link, dir-link nor the link in ASX was
    // followed.
    EXPECT_EQ(test::treeOf(install.root() / "outside"),
              Lines{(install.root() / "outside" / "keep.txt").string() + " file 4"});
}

// Each case points the "Quillbarrow" alias somewhere the run must refuse, and only the alias
// differs between cases.
TEST(Uninstaller, RefusesADataDirectoryItMustNotDelete)
{
    const struct
    {
        const char *name;
        std::function<std::string(const Installation &)> alias; // "" : no alias at all
        std::string refusal;
    } cases[] = {
        {"no alias", [](const Installation &) { return std::string(); }, ""},
        {"home", [](const Installation &i) { return i.home().string(); }, "the home directory"},
        {"above home",
         [](const Installation &i) { return i.root().string(); },
         "a directory above the home directory"},
        {"missing",
         [](const Installation &i) { return (i.root() / "gone").string(); },
         "no such directory"},
        {"no database",
         [](const Installation &i) { return (i.data() / "ASX").string(); },
         "no regular file Quillbarrow.db in it"},
        {"link",
         [](const Installation &i) { return (i.root() / "link").string(); },
         "a symbolic link"},
        {"relative",
         [](const Installation &) { return std::string("home/.local/share/Quillbarrow"); },
         "not an absolute path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation install;
        install.addList("ASX", {"BHPASX.db"});
        install.setProductSettings();
        // Quillbarrow.db is also placed in home and in root, so those two cases are refused for
        // where they are and not for a missing database.
        test::writeFile(install.home() / "Quillbarrow.db");
        test::writeFile(install.root() / "Quillbarrow.db");
        // The link points at the real data directory, which does hold Quillbarrow.db, so only its
        // being a link can cause the refusal.
        fs::create_directory_symlink(install.data(), install.root() / "link");
        const std::string alias = c.alias(install);
        if (alias.empty()) {
            Registry registry(install.store());
            Aliases(registry).remove("Quillbarrow");
        } else {
            install.setAlias("Quillbarrow", alias);
        }
        const auto treeBefore = test::treeOf(install.root());
        const auto aliasesBefore = install.aliases();

        RecordingReport report;
        EXPECT_EQ(run(report, install), UninstallOutcome::Abandoned);
        Lines expected = {"Locating Directories...", "Settings store located"};
        // With no alias there is nothing to name, so no refusal line comes between the store line
        // and the abandon line.
        if (!alias.empty())
            expected.push_back("Refusing to delete " + alias + ": " + c.refusal);
        expected.push_back("Quillbarrow Directory Not Found. Uninstall abandoned");
        EXPECT_EQ(report.lines, plus(expected, kEnd));
        // An abandoned run leaves files, aliases and the product key as they were.
        EXPECT_EQ(test::treeOf(install.root()), treeBefore);
        EXPECT_EQ(install.aliases(), aliasesBefore);
        EXPECT_TRUE(install.productKeyExists());
    }
}

// The Asx directory has two aliases, its own "Asx" from addList and "ASX". Both go, while NZSE
// stays, because its name only contains the name of the NZ directory.
TEST(Uninstaller, TakesOnlyTheDataAliasAndAliasesOfEqualName)
{
    Installation install;
    // An older installation's alias, which a name search would take first, is no concern of this one.
    const fs::path old = install.root() / "old";
    test::writeFile(old / "Quillbarrow.db");
    install.setAlias("QuillbarrowOld", old.string());
    install.addList("Asx", {"BHPASX.db", "charts/week.png"}); // a nested directory stays
    install.setAlias("ASX", (install.data() / "Asx").string());
    fs::create_directories(install.data() / "NZ"); // only contained in the name NZSE
    install.setAlias("NZSE", "/elsewhere/NZSE");
    // .hidden is neither logged nor emptied, though its file lies at the same depth as the list
    // files that are deleted.
    test::writeFile(install.data() / ".hidden" / "kept");

    RecordingReport report;
    EXPECT_EQ(run(report, install), UninstallOutcome::Completed);
    // This test never calls setProductSettings, so the key is missing. The two key errors are
    // logged, and the run still reports Completed.
    const std::string key = test::kProductKey;
    EXPECT_EQ(report.lines,
              plus({"Locating Directories...",
                    "Settings store located",
                    "Deleting Directory Asx",
                    "Deleting Directory NZ",
                    "Removing Quillbarrow from the applications menu",
                    "Removing Quillbarrow from the settings store",
                    "Error (Delete5Local " + key + ") No such file or directory",
                    "Error (DeleteKey Level 0 " + key + ") No such file or directory"},
                   kEnd));

    EXPECT_EQ(install.aliases(),
              (std::map<std::string, std::string>{{"NZSE", "/elsewhere/NZSE"},
                                                  {"QuillbarrowOld", old.string()}}));
    EXPECT_TRUE(fs::exists(old / "Quillbarrow.db"));
    // What lies deeper than one level stays, and so does the directory that holds it.
    EXPECT_EQ(test::treeOf(install.data()),
              (Lines{(install.data() / ".hidden").string() + " dir",
                     (install.data() / ".hidden" / "kept").string() + " file 1",
                     (install.data() / "Asx").string() + " dir",
                     (install.data() / "Asx" / "charts").string() + " dir",
                     (install.data() / "Asx" / "charts" / "week.png").string() + " file 1"}));
    EXPECT_TRUE(fs::exists(install.store())); // it still holds aliases
}

// The stop is requested inside the second step, so A and B are gone and C stays. The run returns
// Stopped without the closing lines, and the aliases and product key are not touched.
TEST(Uninstaller, AStopEndsTheRemovalAfterTheCurrentFile)
{
    Installation install;
    install.addList("ASX", {"A.db", "B.db", "C.db", "D.db", "E.db"});
    install.setProductSettings();
    const auto aliasesBefore = install.aliases();

    std::stop_source stop;
    RecordingReport report;
    report.onStep = [&](int steps) {
        if (steps == 2)
            stop.request_stop();
    };
    Uninstaller uninstaller(report, install.places(), stop.get_token());
    EXPECT_EQ(uninstaller.UninstallThread(), UninstallOutcome::Stopped);
    EXPECT_EQ(report.lines,
              (Lines{"Locating Directories...", "Settings store located", "Deleting Directory ASX"}));
    EXPECT_FALSE(fs::exists(install.data() / "ASX" / "B.db"));
    EXPECT_TRUE(fs::exists(install.data() / "ASX" / "C.db"));
    EXPECT_TRUE(fs::exists(install.data() / "Quillbarrow.db"));
    EXPECT_EQ(install.aliases(), aliasesBefore);
    EXPECT_TRUE(install.productKeyExists());
}

} // namespace
} // namespace qb::uninstall
