// qbtool's maintenance subcommands as a script uses them: the copies and last days, a split, a rename,
// delisting (and the key of a moved stock, which its days and portfolio lines follow), the list
// clean-up, the deletion of the services' files and of a single table, and the menu's password and
// day code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qbtool_session.h"

namespace {

using MaintenanceCommands = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(MaintenanceCommands, RoutinesPrintWhatTheyDid)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE AIR 'Air NZ' 1 20191213").status, 0);
    const std::string csv = std::string(QB_TEST_DATA_DIR) + "/csv/bhp_dec2019.csv";
    ASSERT_EQ(qbtool("import-csv" + data() + " BHPASX " + csv).status, 0);

    EXPECT_EQ(qbtool("copy-to-common" + data() + " --from 20191220").output,
              "Loading AIRNZSE\nLoading BHPASX\nwritten 3 unchanged 0\n");
    EXPECT_EQ(qbtool("copy-to-stock-tables" + data()).output,
              "Loading BHPASX\nwritten 0 unchanged 3\n");
    EXPECT_EQ(qbtool("last-days" + data()).output, "AIRNZSE 18991230\nBHPASX 20191227\n");
    EXPECT_EQ(qbtool("split" + data() + " BHPASX 20191223 20191224 2 1").output,
              "information: Splits / Capitalisations: Complete. 2 days changed.\nchanged 2\n");
    EXPECT_EQ(qbtool("split" + data() + " BHPASX 20191223 x 2 1").status, 2);
    const Outcome delisted = qbtool("delist" + data() + " 1");
    EXPECT_EQ(delisted.output.substr(delisted.output.find("AIRNZSE ->")),
              "AIRNZSE -> AIR1ZNZSE\nmoved 1\n");
    EXPECT_EQ(qbtool("rename" + data() + " BHPASX BHPASX").status, 1);

    ASSERT_EQ(qbtool("portfolio new" + data() + " Mine").status, 0);
    EXPECT_EQ(qbtool("cleanup-lists" + data()).output,
              "information: CleanUpPortfolioList: Complete. Please close Quillbarrow and start it "
              "again.\nP001 -> P001\n");
    EXPECT_EQ(qbtool("delete-service-data" + data()).output.substr(0, 8), "deleted ");
    EXPECT_EQ(qbtool("delete-tables" + data() + " pfolist").output,
              "deleted PFOList\nprogram ends\n");
}

// A stock whose abbreviation ends in a blank ("AB ") keeps its key once it has moved (AB2ZASX): a day
// entered goes into that key's table, and its portfolio line stores that key, so that the
// regeneration of the transactions finds the line and adds none.
TEST_F(MaintenanceCommands, AMovedStocksKeyLeadsToItsTableAndItsPortfolioLine)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX 'AB ' 'AB Ltd' 2 20240102").status, 0);
    const Outcome moved = qbtool("delist" + data() + " 2");
    ASSERT_NE(moved.output.find("AB ASX -> AB2ZASX\nmoved 1\n"), std::string::npos) << moved.output;

    const Outcome added = qbtool("price add" + data() + " AB2ZASX 20240201 2.3 2.2 2.4 2.345 1000");
    EXPECT_EQ(added.output, "added\n");
    EXPECT_EQ(added.status, 0);
    EXPECT_EQ(qbtool("sql " + path("data/2ZASX/AB2ZASX.db") + " 'SELECT CLOSE FROM data'").output,
              "CLOSE\n2.345\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/2ZASX/AB 2ZASX.db"));

    ASSERT_EQ(qbtool("portfolio new" + data() + " Mine").output, "P001\n");
    ASSERT_EQ(qbtool("trans add" + data() + " AB2ZASX B 20240202 100 2.3 10 --portfolio P001").status,
              0);
    for (int run = 0; run < 2; ++run) {
        const Outcome regenerated = qbtool("regenerate" + data() + " transactions");
        EXPECT_NE(regenerated.output.find("re-added 0\n"), std::string::npos) << regenerated.output;
    }
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " 'SELECT PFO, PFOCODE, ABBREV, ABBREVPFO FROM PFO'")
                  .output,
              "PFO|PFOCODE|ABBREV|ABBREVPFO\nP001|2ZASX|AB |AB2ZASX\n");
}

// A routine that reports an error ends with exit status 1, whatever it printed before.
TEST_F(MaintenanceCommands, ReportedErrorsEndWithAFailingStatus)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    struct Case
    {
        std::string command, error;
    } cases[] = {
        {"split" + data() + " BHPASX 20191223 20191224 0 1",
         "The numbers of shares must be greater than 0."},
        {"split" + data() + " NONEASX 20191223 20191224 2 1", "Unable to locate abbreviation."},
        {"delist" + data() + " 9", "Unable to find Service 9"},
        {"trans add" + data() + " BHPASX B 00010101 100 1 0",
         "the date is not between 1900 and 2100"},
        {"trans add" + data() + " BHPASX B 99991231 100 1 0",
         "the date is not between 1900 and 2100"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = qbtool(c.command);
        EXPECT_EQ(outcome.status, 1) << c.command;
        EXPECT_NE(outcome.output.find(c.error), std::string::npos) << outcome.output;
    }
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db") + " 'SELECT count(*) FROM Trans'").output,
              "count(*)\n0\n");
}

TEST_F(MaintenanceCommands, ThePasswordIsKeptAsAHashAndCheckedByTheWholeRule)
{
    std::ofstream(path("password.txt")) << "Secret7\n";
    ASSERT_EQ(qbtool("maintenance-password set < " + path("password.txt")).status, 0);
    EXPECT_EQ(qbtool("maintenance-password check < " + path("password.txt")).output, "accepted\n");
    std::ofstream(path("wrong.txt")) << "secret7\n";
    const Outcome wrong = qbtool("maintenance-password check < " + path("wrong.txt"));
    EXPECT_EQ(wrong.output, "refused\n");
    EXPECT_EQ(wrong.status, 1);
    // No key stored: no day code.
    EXPECT_EQ(qbtool("maintenance-code --date 20261215").status, 1);
    EXPECT_EQ(qbtool("reg set '\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow' MaintenanceCodeKey "
                     "string key")
                  .status,
              0);
    EXPECT_EQ(qbtool("maintenance-code --date 20261215").output, "807826181\n");
    std::ofstream(path("code.txt")) << "807826181\n";
    EXPECT_EQ(qbtool("--now 20261215 maintenance-password check < " + path("code.txt")).output,
              "accepted\n");
    EXPECT_EQ(qbtool("--now 20261216 maintenance-password check < " + path("code.txt")).output,
              "refused\n");
}

// An entry is one line of at most 4096 bytes: a longer one, or an input without end, is refused once
// that much is read, and nothing is stored or checked.
TEST_F(MaintenanceCommands, AnEntryLongerThanAnyPasswordIsRefused)
{
    std::ofstream(path("password.txt")) << "Secret7\n";
    ASSERT_EQ(qbtool("maintenance-password set < " + path("password.txt")).status, 0);
    std::ofstream(path("longest.txt")) << std::string(4096, 'x') << "\r\n";
    EXPECT_EQ(qbtool("maintenance-password check < " + path("longest.txt")).output, "refused\n");
    std::ofstream(path("long.txt")) << std::string(4097, 'x') << "\n";
    const std::string refusal
        = "qbtool maintenance-password: the line on standard input is longer than 4096 bytes\n";
    for (const std::string &input : {path("long.txt"), std::string("/dev/zero")}) {
        for (const char *use : {"set", "check"}) {
            const std::string command = std::string("maintenance-password ") + use + " < " + input;
            SCOPED_TRACE(command);
            const Outcome refused = qb::test::run("QUILLBARROW_REGISTRY=" + path("registry.db")
                                                  + " timeout 60 " + QBTOOL_PATH + " " + command
                                                  + " 2>&1");
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.output, refusal);
        }
    }
    EXPECT_EQ(qbtool("maintenance-password check < " + path("password.txt")).output, "accepted\n");
}

} // namespace
