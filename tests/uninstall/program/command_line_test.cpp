// quillbarrow-uninstall --yes / --no run as a process, without a display, over an installation that
// qbtool init makes, with a temporary HOME, XDG directories and settings store.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "uninstall/uninstall_fixture.h"

extern char **environ;

namespace qb::uninstall {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The exit status is -1 both when the spawn failed and when the child did not exit normally, e.g.
// on a signal.
struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program in an environment of its own, its output caught in files under dir.
Result runProgram(const Lines &args, const Lines &env, const fs::path &dir)
{
    // Descriptors 1 and 2 are opened in the child and truncated, so each Result holds only the
    // output of the run it came from.
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointers refer into args and env, which outlive the spawn; both arrays must end with a
    // null pointer for posix_spawn.
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    Result result;
    // posix_spawn does not search PATH, so argv[0] must be a path; envp replaces the environment,
    // so the child sees only the given Lines and no display variable.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal reports -1, which no test expects.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

// Output goes to its own temporary directory so that the stdout and stderr files never appear in
// the tree of tmp that the tests compare.
class CommandLine : public ::testing::Test
{
protected:
    qb::test::TempDir tmp;
    qb::test::TempDir output; // the programs' standard output and error
    // Home, data directory and settings store all lie under tmp, and env points the programs at
    // them, so nothing outside tmp is touched.
    fs::path home = tmp / "home";
    fs::path data = tmp / "D";
    fs::path store = tmp / "registry.db";
    // No display: the command line must not need one.
    Lines env = {"HOME=" + home.string(),
                 "XDG_CONFIG_HOME=" + (tmp / "config").string(),
                 "XDG_DATA_HOME=" + (tmp / "share").string(),
                 "QUILLBARROW_REGISTRY=" + store.string(),
                 "PATH=/usr/bin:/bin"};

    // The program path goes first as argv[0], followed by the test's arguments.
    Result uninstall(const Lines &args)
    {
        Lines all = {QB_UNINSTALL_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(all, env, output.path());
    }
    void installWithQbtool()
    {
        // The second start makes the lists' subdirectories and aliases.
        for (int start = 0; start < 2; ++start)
            ASSERT_EQ(runProgram({QB_QBTOOL_PROGRAM, "init", "--data-dir", data.string()},
                                 env,
                                 output.path())
                          .status,
                      0);
        test::writeFile(tmp / "share" / "applications" / "Quillbarrow" / "Quillbarrow.desktop");
        test::writeFile(home / "Desktop" / "Quillbarrow.desktop");
        test::writeFile(tmp / "outside.txt", "keep");
        // A link inside the data directory to a file outside it: uninstalling must delete the link
        // and leave outside.txt with its text.
        fs::create_symlink(tmp / "outside.txt", data / "outside-link");
    }
};

TEST_F(CommandLine, YesRemovesAnInstallationAndNoTouchesNothing)
{
    installWithQbtool();
    ASSERT_TRUE(fs::exists(data / "ASX"));
    // Snapshot taken after installing, so --no can be shown to change nothing at all.
    const auto before = test::treeOf(tmp.path());

    const Result no = uninstall({"--no"});
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.out, "Complete\n \n \n");
    EXPECT_EQ(test::treeOf(tmp.path()), before);

    const Result yes = uninstall({"--yes"});
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(yes.out,
              "Locating Directories...\n"
              "Settings store located\n"
              "Deleting Directory ASX\n"
              "Deleting Directory NZSE\n"
              "Deleting Directory ZDELISTED\n"
              "Removing Quillbarrow from the applications menu\n"
              "Removing Quillbarrow from the settings store\n"
              "Complete\n \n \n");
    EXPECT_EQ(yes.err, "");
    EXPECT_FALSE(fs::exists(data));
    // The settings store file goes once nothing remains in it.
    EXPECT_FALSE(fs::exists(store)); // aliases, product key and all: nothing was left in it
    EXPECT_FALSE(fs::exists(tmp / "share" / "applications" / "Quillbarrow"));
    EXPECT_FALSE(fs::exists(home / "Desktop" / "Quillbarrow.desktop"));
    EXPECT_EQ(readText(tmp / "outside.txt"), "keep");

    // Nothing left to find: abandoned, exit status 1.
    const Result again = uninstall({"--yes"});
    // With no settings store found the uninstall is abandoned with status 1, and the store is not
    // created again.
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out,
              "Locating Directories...\n"
              "Error (IsBdeInstalled "
                  + store.string()
                  + ") No such file or directory\n"
                    "Settings store not found. Uninstall abandoned\n"
                    "Complete\n \n \n");
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(CommandLine, UsageErrors)
{
    // Conflicting options, an unknown option and an extra argument each end with status 2, the
    // usage line on standard error and nothing on standard output.
    for (const Lines &args : {Lines{"--yes", "--no"}, Lines{"--maybe"}, Lines{"--no", "extra"}}) {
        const Result r = uninstall(args);
        // args[0] labels which argument list failed.
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, "usage: quillbarrow-uninstall [--yes | --no]\n");
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace qb::uninstall
