// qbtool's exit status after an error: 1 whenever a command reported one, also one it went on after,
// and a refusal changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    std::ofstream(path("reply.txt")) << "version 5\naccount 12\n"
                                        "service \"NZSE\" 1 \"New Zealand\" 20240308\n"
                                        "stock \"AIR\" \"Air NZ\" 00000002\n"
                                        "prices 1\nentry \"AIR\"\nday 20240307 1.5 1.6 1.4 1.7 900\n";
    ASSERT_EQ(qbtool("make-reply " + path("reply.txt") + " " + path("r.rvb")).status, 0);
    ASSERT_EQ(qbtool("--now 20240310 decode" + data() + " " + path("r.rvb")).status, 0);
    ASSERT_TRUE(std::filesystem::remove(path("data/r.rvb")));
    std::ofstream(path("text.txt")) << "hello, no reply\n";
    const std::string day1s = "sql " + path("data/Quillbarrow.db")
                              + " \"SELECT ABBREVPFO, DAY1 FROM mainPFO WHERE ABBREVPFO <> 'AIRNZSE'\"";
    const std::string day1sBefore = qbtool(day1s).output;

    const struct
    {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"reconcile" + data() + " NOSUCHASX", "Transaction Table Locate Error"},
        {"update" + data() + " AIRNZSE", "1 pending entries of AIRNZSE could not be read"},
        {"day1" + data() + " --stock NOSUCHASX --set 20240101", "NOSUCHASX is not in the stock list"},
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

} // namespace
