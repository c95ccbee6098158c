// qbtool background and dump-queue as a script uses them: a decoded download queued, one run stopped
// after its first stock with the queue pointing at the next stock's entry, and a second run that ends
// the queue; a damaged queue named where it is kept, by the worker and by total-recalc; the entries a
// run drops said with their reasons.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "qbtool_session.h"

namespace {

using BackgroundCommand = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(BackgroundCommand, AStoppedRunAndTheRunThatResumesIt)
{
    std::ofstream(path("a.txt"))
        << "version 5\naccount 12\n"
           "service \"NZSE\" 1 \"New Zealand\" 20240308\n"
           "stock \"AIR\" \"Air NZ\" 00000002\nstock \"FBU\" \"Fletcher\" 00000001\n"
           "prices 1\nentry \"AIR\"\nday 20240307 1.5 1.6 1.4 1.7 900\n"
           "entry \"FBU\"\nday 20240307 2.5 2.6 2.4 2.7 700\n";
    // Named as a download names its received file, which the worker removes once it is done with it.
    const std::string received = "20240308120000.rvb";
    const Outcome made = qbtool("make-reply " + path("a.txt") + " " + path(received));
    ASSERT_EQ(made.status, 0);
    std::istringstream entries(made.output);
    std::string word, abbrev, fbuOffset;
    entries >> word >> abbrev >> word >> word; // entry AIR <offset> <days>
    entries >> word >> abbrev >> fbuOffset;
    ASSERT_EQ(abbrev, "FBU");
    ASSERT_EQ(qbtool("--now 20240310 decode" + data() + " " + path(received)).status, 0);
    const std::string queue = "dump-queue " + path("data/activerec.fil");
    EXPECT_EQ(qbtool(queue).output, received + " 0 0\nend\n");

    const Outcome first = qbtool("background" + data() + " --stop-after 1");
    EXPECT_EQ(first.output.substr(0, 8), "AIRNZSE ");
    EXPECT_NE(first.output.find("\nqueue: 1 entries\n"), std::string::npos) << first.output;
    EXPECT_EQ(qbtool(queue).output, received + " 1 " + fbuOffset + "\nend\n");

    const Outcome second = qbtool("background" + data());
    EXPECT_EQ(second.output.substr(0, 8), "FBUNZSE ");
    EXPECT_NE(second.output.find("\nqueue: deleted\n"), std::string::npos) << second.output;
    EXPECT_FALSE(std::filesystem::exists(path("data/" + received)));

    std::ofstream(path("cut.fil")) << std::string("a.rvb\0\1\0", 8);
    const Outcome cut = qbtool("dump-queue " + path("cut.fil"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "damaged at 0\n");
}

// A queue that cannot be read is kept aside, under a name of its own when one is kept already, and
// the run names it and ends with status 1.
TEST_F(BackgroundCommand, ADamagedQueueIsNamedWhereItIsKept)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    const std::string first = std::string("gone.rvb\0\0\0\0\0\0\0\0\0x", 18);
    const std::string second = std::string("cut", 3);
    for (const auto &[damaged, kept] : {std::pair{first, std::string("data/activerec.fil.bad")},
                                        std::pair{second, std::string("data/activerec.fil.bad2")}}) {
        std::ofstream(path("data/activerec.fil"), std::ios::binary) << damaged;
        const Outcome run = qbtool("background" + data());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("the queue could not be read; it is kept as " + path(kept)),
                  std::string::npos)
            << run.output;
        std::ifstream in(path(kept), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << kept;
    }
}

// The total recalculation keeps a damaged queue aside as the worker does and names it, and the run
// ends "Complete with errors..." and with status 1.
TEST_F(BackgroundCommand, TheTotalRecalculationNamesADamagedQueueAndEndsWithOne)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    const std::string damaged("gone.rvb\0\0\0\0\0\0\0\0\0x", 18);
    std::ofstream(path("data/activerec.fil"), std::ios::binary) << damaged;
    const Outcome run = qbtool("total-recalc" + data());
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string &said :
         {std::string("activerec.fil cannot be read at offset 17; it is kept aside"),
          "Kept the damaged activerec.fil as " + path("data/activerec.fil.bad"),
          std::string("Complete with errors...")})
        EXPECT_NE(run.output.find(said), std::string::npos) << said << " in " << run.output;
    std::ifstream in(path("data/activerec.fil.bad"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

// Queue entries whose work cannot be done are dropped: the run says which and why, and ends with
// status 1; the next run has nothing left to drop.
TEST_F(BackgroundCommand, DroppedQueueEntriesAreSaidWithTheirReasons)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    using namespace std::string_literals;
    std::ofstream(path("data/old.rvb"), std::ios::binary) << "D\1\0\0\0"s;
    const std::string start(8, '\0'); // service 0, offset 0
    std::ofstream(path("data/activerec.fil"), std::ios::binary)
        << "gone.rvb\0"s + start + "../outside.rvb\0"s + start + "old.rvb\0"s + start + '\0';
    const Outcome first = qbtool("background" + data());
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.output,
              "Dropped the queue entry gone.rvb: its file " + path("data/gone.rvb")
                  + " does not exist\n"
                    "Dropped the queue entry ../outside.rvb: it names no received file in the data "
                    "directory; the file is left alone\n"
                    "Dropped the queue entry old.rvb: Unable to read old version\n"
                    "queue: deleted\n");
    const Outcome second = qbtool("background" + data());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "queue: deleted\n");
}

// A reply with price entries for ANZ, BHP and ZZZ whose catalogue lists only ANZ and BHP: the first run
// brings ANZ and BHP in, drops ZZZ's entry and ends the queue with the received file; nothing is made
// for ZZZ, and the next run has nothing to do.
TEST_F(BackgroundCommand, AnUnknownSharesEntryIsDroppedInTheFirstRun)
{
    std::ofstream(path("a.txt")) << "version 5\naccount 12\n"
                                    "service \"ASX\" 2 \"Australia\" 20240308\n"
                                    "stock \"ANZ\" \"ANZ Bank\" 00000000\n"
                                    "stock \"BHP\" \"BHP\" 00000000\n"
                                    "prices 2\n"
                                    "entry \"ANZ\"\nday 20240307 1.5 1.6 1.4 1.7 900\n"
                                    "entry \"BHP\"\nday 20240307 2.5 2.6 2.4 2.7 700\n"
                                    "entry \"ZZZ\"\nday 20240307 3.5 3.6 3.4 3.7 500\n";
    const std::string received = "20240308120000.rvb";
    ASSERT_EQ(qbtool("make-reply " + path("a.txt") + " " + path(received)).status, 0);
    const Outcome decoded = qbtool("--now 20240310 decode" + data() + " " + path(received));
    EXPECT_EQ(decoded.status, 0);
    EXPECT_NE(decoded.output.find("Unknown share ZZZASX\n"), std::string::npos) << decoded.output;

    const Outcome first = qbtool("background" + data());
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output,
              "ANZASX full recalculation\nBHPASX full recalculation\nZZZASX unlisted\n"
              "queue: deleted\n");
    EXPECT_FALSE(std::filesystem::exists(path("data/" + received)));
    for (const char *extension : {".db", ".qb", ".tdf"})
        EXPECT_FALSE(std::filesystem::exists(path(std::string("data/ASX/ZZZASX") + extension)));

    const Outcome second = qbtool("background" + data());
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output, "queue: deleted\n");
}

} // namespace
