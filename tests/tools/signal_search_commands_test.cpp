// qbtool's signal search commands as a script uses them, on a data directory of their own: stock set
// with float bits, numbers and letter codes; search's log and tree lines for a hit and its boxes on
// stderr; selection describe and store; params show and ok, with a bad entry refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qbtool_session.h"

namespace {

// The status stays -1 until qbtool's outcome fills it in.
struct SearchOutcome
{
    std::string output; // standard output
    std::string errors; // standard error
    int status = -1;
};

class SignalSearchCommands : public ::testing::Test
{
protected:
    // qbtool with the arguments and its own settings store.
    SearchOutcome qbtool(const std::string &arguments)
    {
        const std::filesystem::path errors = dir / "stderr.txt";
        const qb::test::Outcome result = qb::test::run(
            "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " " + QBTOOL_PATH + " "
            + arguments + " 2>" + errors.string());
        std::ifstream file(errors, std::ios::binary);
        return {result.output, {std::istreambuf_iterator<char>(file), {}}, result.status};
    }
    // The leading space lets the result be appended straight after a command name.
    std::string data() const { return " --data-dir " + (dir / "data").string(); }

    // With two ASX stocks in place, a search reports "a total of 2".
    void SetUp() override
    {
        ASSERT_EQ(qbtool("init" + data()).status, 0);
        ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 11 20191213").status, 0);
        ASSERT_EQ(qbtool("stock add" + data() + " ASX CBA 'Commonwealth' 90 20191213").status, 0);
    }

    qb::test::TempDir dir;
};

TEST_F(SignalSearchCommands, StockSetAndASearchWithItsHit)
{
    // Two rising averages 10.0 (as float bits) and 10.4 (packed: 10.3984375), the price above both.
    const SearchOutcome set = qbtool("stock set" + data()
                                     + " BHPASX PRICE=11 fVaShort=5000 fMa1Short=0x41200000 "
                                       "fMa2Short=10.4 iMa1Short=BU iMa2Short=BU iMacdLong=NULL");
    ASSERT_EQ(set.status, 0) << set.errors;
    // Only BHP was given the averages and the volume, so the MA search on the ASX list selects it
    // alone.
    const SearchOutcome hit = qbtool("search" + data() + " --list ASX --technique MA --percent 5");
    EXPECT_EQ(hit.status, 0);
    EXPECT_EQ(hit.output,
              "BHPASX\n"
              "tree: run MA Short Term 4\n"
              "tree: stock BHPASX BHP Group\n"
              "Selected 1 from a total of 2\n"
              "Updating tree...\n"
              "tree: show last run\n"
              "Complete\n");
    EXPECT_EQ(hit.errors, "");

    // No stock matches technique 4 at 3 percent. Standard output holds only "Complete", and the
    // reason goes to standard error as a warning.
    const SearchOutcome none = qbtool("search" + data() + " --technique 4 --percent 3");
    EXPECT_EQ(none.output, "Complete\n");
    EXPECT_EQ(none.errors,
              "warning: No Entries Matched the set criteria: Try a larger percentage or less "
              "average volume.\n");

    const struct
    {
        const char *arguments, *error;
    } refused[] = {
        {" BHPASX NOSUCH=1", "NOSUCH=1 names no column of mainPFO"},
        {" BHPASX iMa1Short=BUY", "BUY is no value for the Integer column iMa1Short"},
        {" BHPASX fMa1Short=0x1G", "0x1G is no value for the Float column fMa1Short"},
        {" XXX PRICE=1", "XXX is not in mainPFO"},
    };
    // Each bad column name, value or stock exits with status 1, and the message names the culprit.
    for (const auto &r : refused) {
        const SearchOutcome failed = qbtool("stock set" + data() + r.arguments);
        EXPECT_EQ(failed.status, 1) << r.arguments;
        EXPECT_NE(failed.errors.find(r.error), std::string::npos) << failed.errors;
    }
    for (const char *bad : {" --technique XX",
                            " --lights B --technique MA",
                            " --list ASX --portfolio P001 --lights B",
                            " --list ASX --group 33 --lights B",
                            " --technique MA --percent abc"})
        EXPECT_EQ(qbtool("search" + data() + bad).status, 2) << bad;
}

TEST_F(SignalSearchCommands, SelectionStoredAndSearchedAsStored)
{
    // Runs without --data-dir; describe needs only the technique and direction numbers.
    EXPECT_EQ(qbtool("selection describe 9 0").output,
              "The Volume Moving Average is the Moving Average of the volume. A Buy signal is "
              "indicated when the volume is above an upwardly moving, Moving Average.\n");
    // The percent does not convert: 10; 'B' at a break-out position presses no button.
    const SearchOutcome stored = qbtool("selection store 1 4 0 '' 2500 B-----------------B--B");
    EXPECT_EQ(stored.status, 0);
    EXPECT_EQ(stored.output,
              "term 1 technique 4 direction 0 percent 10 volume 2500\nB--------------------B\n");

    // The lights: short-term directional movement and long-term MACD must show buy signals.
    ASSERT_EQ(qbtool("stock set" + data() + " CBAASX fVaShort=3000 iDmShort=B iMacdLong=B").status,
              0);
    const SearchOutcome lights = qbtool("search" + data() + " --stored lights");
    EXPECT_EQ(lights.output,
              "CBAASX\n"
              "tree: run -B-------- B--------- 4\n"
              "tree: stock CBAASX Commonwealth\n"
              "Selected 1 from a total of 2\n"
              "Updating tree...\n"
              "tree: show last run\n"
              "Complete\n");
    // The stored advanced search needs more days of history than a freshly added stock has.
    EXPECT_EQ(qbtool("search" + data() + " --stored advanced").errors,
              "warning: No Entries Matched the set criteria: There is insufficient number of days "
              "trading information to look for the requested signal. To run this technique collect "
              "more data from the Quillbarrow server.\n");
}

TEST_F(SignalSearchCommands, ParametersShownAndStoredByOk)
{
    // One bad entry refuses the whole command: nothing is saved (empty output), the exit status is
    // 1, and standard error names the entry.
    const SearchOutcome refused = qbtool("params ok" + data() + " Edit19=2.5 Edit2=abc");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors,
              "error: Quillbarrow: 'abc' is not a valid integer value\nqbtool params: at Edit2\n");

    const SearchOutcome ok = qbtool("params ok" + data() + " Edit19=2.5");
    EXPECT_EQ(ok.status, 0) << ok.errors;
    EXPECT_EQ(ok.output.substr(0, ok.output.find('\n')), "Saving Defaults");
    EXPECT_NE(ok.output.find(" Completed Recalculating all stock\n"), std::string::npos)
        << ok.output;
    // Each shown line is the name, a number and the stored value, separated by tabs; Edit19's 2.5
    // is the value just saved.
    const std::string shown = qbtool("params show").output;
    EXPECT_NE(shown.find("Edit7\t0\t14\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Edit19\t288\t2.5\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ComboBox20\t268\t1\n"), std::string::npos) << shown;
    // An unknown parameter name exits with status 2.
    EXPECT_EQ(qbtool("params ok" + data() + " Nothing=1").status, 2);
}

} // namespace
