// qbtool's exit status after an error: 1 whenever a command reported one, also one it went on after,
// and a refusal changes nothing; a data directory that is not there is refused by every command but
// init, whichever way it was named, and is not made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qbtool_session.h"

namespace {

using ExitStatus = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(ExitStatus, EveryCommandThatReportsAnErrorEndsWithOne)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP BHP 45.5 20240301").status, 0);
    // AIRNZSE's pending days lie in a received file that is gone.
    std::ofstream(path("reply.txt"))
        << "version 5\naccount 12\n"
           "service \"NZSE\" 1 \"New Zealand\" 20240308\n"
           "stock \"AIR\" \"Air NZ\" 00000002\n"
           "prices 1\nentry \"AIR\"\nday 20240307 1.5 1.6 1.4 1.7 900\n";
    ASSERT_EQ(qbtool("make-reply " + path("reply.txt") + " " + path("r.rvb")).status, 0);
    ASSERT_EQ(qbtool("--now 20240310 decode" + data() + " " + path("r.rvb")).status, 0);
    ASSERT_TRUE(std::filesystem::remove(path("data/r.rvb")));
    std::ofstream(path("text.txt")) << "hello, no reply\n";
    const std::string day1s
        = "sql " + path("data/Quillbarrow.db")
          + " \"SELECT ABBREVPFO, DAY1 FROM mainPFO WHERE ABBREVPFO <> 'AIRNZSE'\"";
    const std::string day1sBefore = qbtool(day1s).output;

    const struct
    {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"reconcile" + data() + " NOSUCHASX", "Transaction Table Locate Error"},
        {"update" + data() + " AIRNZSE", "1 pending entries of AIRNZSE could not be read"},
        {"day1" + data() + " --stock NOSUCHASX --set 20240101",
         "NOSUCHASX is not in the stock list"},
        {"overview" + data() + " NOSUCHASX", "NOSUCHASX is not in the stock list"},
        {"dump-reply " + path("text.txt"), "Unable to read old version"},
        {"search" + data() + " --list NOPE --technique MA", "no list NOPE"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = qbtool(c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.arguments << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos)
            << c.arguments << ": " << outcome.output;
    }
    EXPECT_EQ(qbtool(day1s).output, day1sBefore);
}

TEST_F(ExitStatus, AMissingDataDirectoryIsRefusedByEveryCommandButInit)
{
    const std::filesystem::path missing = dir / "mistyped";
    const std::string refusal = "The data directory " + missing.string()
                                + " does not exist: qbtool init makes one";
    // No directory from the environment, the default one under a home of the test's own.
    const std::string bare = "env -u QUILLBARROW_DATA_DIR -u XDG_DATA_HOME HOME=" + path("home")
                             + " ";
    const std::string registry = "QUILLBARROW_REGISTRY=" + path("registry.db");
    // Every command that names a data directory in its usage, with nothing more (and the first of the
    // actions written before the option: "add" of "add|save").
    std::istringstream help(qbtool("--help").output);
    int commands = 0;
    for (std::string line; std::getline(help, line);) {
        const std::size_t option = line.find(" --data-dir");
        if (!line.starts_with("  ") || line[2] == ' ' || option == std::string::npos
            || line.starts_with("  init "))
            continue;
        ++commands;
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        const std::size_t word = line.rfind(' ', option - 1) + 1;
        const std::string before = line.substr(word, option - word);
        const std::string command = before == name
                                        ? name
                                        : name + " " + before.substr(0, before.find('|'));
        const Outcome outcome = qb::test::run(bare + registry + " " + QBTOOL_PATH + " " + command
                                              + " --data-dir " + missing.string() + " 2>&1");
        EXPECT_EQ(outcome.status, 1) << command << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(refusal), std::string::npos)
            << command << ": " << outcome.output;
        ASSERT_FALSE(std::filesystem::exists(missing)) << command;
        ASSERT_FALSE(std::filesystem::exists(dir / "home")) << command;
    }
    EXPECT_GT(commands, 0);
    // Named by the environment, by the stored alias, and the default directory.
    const Outcome fromEnvironment = qb::test::run(bare + registry
                                                  + " QUILLBARROW_DATA_DIR=" + missing.string()
                                                  + " " + QBTOOL_PATH + " reconcile 2>&1");
    EXPECT_EQ(fromEnvironment.status, 1);
    EXPECT_NE(fromEnvironment.output.find(refusal), std::string::npos) << fromEnvironment.output;
    const std::string fresh = "QUILLBARROW_REGISTRY=" + path("fresh.db");
    const Outcome byDefault = qb::test::run(bare + fresh + " " + QBTOOL_PATH + " tree 2>&1");
    EXPECT_EQ(byDefault.status, 1);
    EXPECT_NE(byDefault.output.find("The data directory " + path("home")
                                    + "/.local/share/Quillbarrow does not exist"),
              std::string::npos)
        << byDefault.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "home"));
    EXPECT_FALSE(std::filesystem::exists(missing));

    // init makes it, and stores it as the alias; gone again, the alias names it and it is refused.
    EXPECT_EQ(qb::test::run(bare + registry + " QUILLBARROW_DATA_DIR=" + missing.string() + " "
                            + QBTOOL_PATH + " init >/dev/null")
                  .status,
              0);
    EXPECT_TRUE(std::filesystem::exists(missing / "Quillbarrow.db"));
    std::filesystem::remove_all(missing);
    const Outcome fromAlias = qb::test::run(bare + registry + " " + QBTOOL_PATH + " tree 2>&1");
    EXPECT_EQ(fromAlias.status, 1);
    EXPECT_NE(fromAlias.output.find(refusal), std::string::npos) << fromAlias.output;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
