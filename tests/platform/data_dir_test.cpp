// Choice of the data directory and entering it.
#include "platform/data_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace qb {
namespace {

// Each step adds a source that ranks above the ones before it, and the result moves to it. From
// lowest to highest: HOME plus .local/share/Quillbarrow, an absolute XDG_DATA_HOME, the stored
// alias, QUILLBARROW_DATA_DIR, and the command line.
TEST(DataDir, SourcesInOrder)
{
    std::map<std::string, std::string> env = {{"HOME", "/home/u"}};
    std::optional<std::string> alias;
    // Both lambdas capture env and alias by reference, so each later edit is seen by the next
    // chooseDataDirectory call without rebuilding the sources.
    DataDirSources s{std::nullopt,
                     [&](const char *n) -> std::optional<std::string> {
                         auto it = env.find(n);
                         return it == env.end() ? std::nullopt : std::optional(it->second);
                     },
                     [&] { return alias; }};
    EXPECT_EQ(chooseDataDirectory(s), "/home/u/.local/share/Quillbarrow");
    // A relative XDG_DATA_HOME is passed over, so the HOME-based path still wins.
    env["XDG_DATA_HOME"] = "relative/ignored";
    EXPECT_EQ(chooseDataDirectory(s), "/home/u/.local/share/Quillbarrow");
    env["XDG_DATA_HOME"] = "/xdg";
    EXPECT_EQ(chooseDataDirectory(s), "/xdg/Quillbarrow");
    alias = "/stored/alias";
    EXPECT_EQ(chooseDataDirectory(s), "/stored/alias");
    // The environment value comes back exactly as given, trailing slash included.
    env["QUILLBARROW_DATA_DIR"] = "/from/env/";
    EXPECT_EQ(chooseDataDirectory(s), "/from/env/");
    // The command-line value is normalized lexically, so "/cmd/../line" becomes "/line".
    s.commandLine = "/cmd/../line";
    EXPECT_EQ(chooseDataDirectory(s), "/line");
}

TEST(DataDir, ArgumentIsTakenOut)
{
    // Both the flag and its value are removed, and the other arguments keep their order. The "="
    // form is a single element, and a trailing flag with no value yields nullopt.
    std::vector<std::string> a = {"x", "--data-dir", "/d", "y"};
    EXPECT_EQ(takeDataDirArgument(a), "/d");
    EXPECT_EQ(a, (std::vector<std::string>{"x", "y"}));
    std::vector<std::string> b = {"--data-dir=/e"};
    EXPECT_EQ(takeDataDirArgument(b), "/e");
    EXPECT_TRUE(b.empty());
    std::vector<std::string> c = {"--data-dir"};
    EXPECT_EQ(takeDataDirArgument(c), std::nullopt);
}

TEST(DataDir, EnterCreatesAndChangesDirectory)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    // The pid keeps parallel runs apart. The "nested" leaf sits under a parent that does not exist
    // yet, so entering the directory must also create its missing parents.
    const fs::path dir = fs::temp_directory_path()
                         / ("qb-data-dir-test-" + std::to_string(::getpid())) / "nested";
    enterDataDirectory(dir);
    EXPECT_EQ(fs::current_path(), dir);
    // The old working directory is restored before removal, so later tests do not run inside a
    // deleted directory.
    fs::current_path(before);
    fs::remove_all(dir.parent_path());
}

} // namespace
} // namespace qb
