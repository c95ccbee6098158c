// qbtool make-reply, dump-reply and decode as a script uses them: a reply written from reply scripts with
// its price entries' offsets, dumped back to text that makes the same bytes, and decoded as a download
// on a fixed day in small and random blocks; a file elsewhere is copied in unless its name is taken;
// load-received's closing line and exit status; an endless input or script refused at the bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "qbtool_session.h"

namespace {

using ReplyCommands = qb::test::QbtoolSession;
using qb::test::Outcome;

std::vector<char> bytesOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ReplyCommands, MakeDumpAndDecodeAReply)
{
    std::ofstream(path("a.txt"))
        << "version 5\naccount 12\n"
           "service \"NZSE\" 1 \"New Zealand\" 20240308\ngroup 2 \"Energy\"\n"
           "stock \"AIR\" \"Air NZ\" 00000002\nstock \"FBU\" \"Fletcher\" 00000001\n"
           "prices 1\nentry \"AIR\"\nday 20240307 1.5 1.6 1.4 1.7 900\n"
           "day 20240308 1.6 1.7 1.5 1.8 800\n";
    const Outcome made = qbtool("make-reply " + path("a.txt") + " " + path("a.rvb"));
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.output, "entry AIR 104 2\nend 159\n");

    // The dump makes the same bytes again.
    std::ofstream(path("b.txt")) << qbtool("dump-reply " + path("a.rvb")).output;
    EXPECT_EQ(qbtool("make-reply " + path("b.txt") + " " + path("b.rvb")).output, made.output);
    EXPECT_EQ(bytesOf(path("b.rvb")), bytesOf(path("a.rvb")));

    // Decoded as a download on a fixed day, in blocks of 7 bytes, with the prices' CSV file.
    const std::string decode = "--now 20240310 decode" + data() + " ";
    const Outcome decoded = qbtool(decode + path("a.rvb") + " --blocks 7 --csv");
    EXPECT_EQ(decoded.status, 0);
    const std::string csv = path("data/NZSE/NZSE.CSV");
    EXPECT_EQ(decoded.output,
              "Loading NZSE Descriptions\nLoading NZSE stocks\nCreated " + csv
                  + "\nDelisting NZSE Stocks\nRecalculating Stock Financial "
                    "Values\nRecalculating Portfolio Financial Values\n");
    // The received days moved AIR's day on; they wait in its pending list for its table.
    EXPECT_EQ(qbtool(
                  "sql " + path("data/Quillbarrow.db")
                  + " \"SELECT ABBREVPFO, DAY1, UPDATED, BIT1, BIT2, PRICE, CALCD FROM mainPFO\"")
                  .output,
              "ABBREVPFO|DAY1|UPDATED|BIT1|BIT2|PRICE|CALCD\nAIRNZSE|45359|45361|0|1|1.7|0\n"
              "FBUNZSE|45181|45361|1|0|NULL|NULL\n");
    const std::vector<char> lines = bytesOf(csv);
    EXPECT_EQ(std::string(lines.begin(), lines.end()),
              "AIR,20240307,1.5,1.4,1.7,1.6,900\r\nAIR,20240308,1.6,1.5,1.8,1.7,800\r\n");
    EXPECT_NE(qbtool("dump-state " + path("data/NZSE/AIRNZSE.tdf")).output.find("a.rvb at 104"),
              std::string::npos);

    // The copy in the data directory is taken as it is; another file of that name is refused.
    EXPECT_EQ(qbtool(decode + path("data/a.rvb") + " --blocks random:3").status, 0);
    std::ofstream(path("old.txt")) << "version 65\n";
    std::filesystem::create_directory(path("other"));
    qbtool("make-reply " + path("old.txt") + " " + path("other/a.rvb"));
    EXPECT_EQ(qbtool(decode + path("other/a.rvb")).output,
              "qbtool decode: Unable to copy " + path("other/a.rvb")
                  + " into the data directory: a.rvb is taken there\n");
    qbtool("make-reply " + path("old.txt") + " " + path("other/old.rvb"));
    const Outcome old = qbtool(decode + path("other/old.rvb"));
    EXPECT_EQ(old.status, 1);
    EXPECT_EQ(old.output, "Unable to read old version\n");

    EXPECT_EQ(qbtool(decode + path("a.rvb") + " --blocks at:9,3").status, 2);
    EXPECT_EQ(qbtool("--now 2024031 version").status, 2);
}

// A damaged day record is left out of the days taken, named in the log, and makes decode and
// load-received end with failure; the stock's Day1 stays before it.
TEST_F(ReplyCommands, ADamagedDayRecordIsLeftOutAndTheCommandsEndWithFailure)
{
    std::ofstream(path("a.txt"))
        << "version 5\naccount 12\nservice \"NZSE\" 1 \"New Zealand\" 20240308\n"
           "stock \"AIR\" \"Air NZ\" 00000002\nprices 1\nentry \"AIR\"\n"
           "day 20240306 1.5 1.6 1.4 1.7 900\n"
           "day 20240307 1.5 1.6 1.9 1.7 900\n" // the low above the high
           "day 20240308 1.6 1.7 1.5 1.8 800\n";
    qbtool("make-reply " + path("a.txt") + " " + path("a.rvb"));
    const Outcome decoded = qbtool("--now 20240310 decode" + data() + " " + path("a.rvb"));
    EXPECT_EQ(decoded.status, 1);
    EXPECT_NE(decoded.output.find("\nDamaged day record 2 of AIRNZSE\n"), std::string::npos)
        << decoded.output;
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " \"SELECT ABBREVPFO, DAY1, RECDATE FROM mainPFO\"")
                  .output,
              "ABBREVPFO|DAY1|RECDATE\nAIRNZSE|45357|45357\n");

    std::filesystem::copy_file(path("a.rvb"), path("b.rvb"));
    const Outcome loaded = qbtool("--now 20240310 load-received" + data() + " " + path("b.rvb"));
    EXPECT_EQ(loaded.status, 1);
    EXPECT_TRUE(loaded.output.ends_with("Complete with errors...\n")) << loaded.output;
}

TEST_F(ReplyCommands, LoadReceivedEndsWithItsClosingLine)
{
    std::ofstream(path("a.txt")) << "version 5\naccount 12\n"
                                    "service \"NZSE\" 1 \"New Zealand\" 20240308\n"
                                    "stock \"AIR\" \"Air NZ\" 00000002\n";
    qbtool("make-reply " + path("a.txt") + " " + path("a.rvb"));
    const Outcome loaded = qbtool("--now 20240310 load-received" + data() + " " + path("a.rvb"));
    EXPECT_EQ(loaded.status, 0);
    // The stock list was empty: the loader shows the first-time message.
    EXPECT_EQ(
        loaded.output,
        "Loading NZSE Descriptions\nRecalculating Stock Financial Values\n"
        "Recalculating Portfolio Financial Values\nComplete...\n"
        "information: Select an Exchange or Portfolio to view a list of Stocks: You now have a "
        "list of stocks for each exchange. To gather data for each stock or group of stocks "
        "connect to the Quillbarrow server using File|Internet Download...\n");
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " \"SELECT ABBREVPFO, DAY1 FROM mainPFO\"")
                  .output,
              "ABBREVPFO|DAY1\nAIRNZSE|44996\n"); // a year before the day

    std::ofstream(path("old.txt")) << "version 65\n";
    qbtool("make-reply " + path("old.txt") + " " + path("old.rvb"));
    const Outcome old = qbtool("load-received" + data() + " " + path("old.rvb"));
    EXPECT_EQ(old.status, 1);
    EXPECT_EQ(old.output, "Unable to read old version\nComplete with errors...\n");
    EXPECT_EQ(qbtool("load-received" + data()).status, 2);
}

// An input longer than any reply, or a reply script as long, is refused at the bound, before it fills
// the memory: a file by its size, an endless stream (a file or standard input) once the bound is read;
// nothing is decoded, loaded or written.
TEST_F(ReplyCommands, AnInputLongerThanAnyReplyIsRefused)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    std::ofstream(path("large.rvb")).close();
    std::filesystem::resize_file(path("large.rvb"), (std::uintmax_t{256} << 20) + 1); // sparse
    const std::string out = path("out.rvb");
    const std::pair<std::string, std::string> inputs[] = {
        {"dump-reply /dev/zero", "dump-reply: /dev/zero is longer than any reply"},
        {"decode" + data() + " " + path("large.rvb"),
         "decode: " + path("large.rvb") + " is longer than any reply"},
        {"make-reply " + path("large.rvb") + " " + out,
         "make-reply: " + path("large.rvb") + " is longer than any reply script"},
        {"make-reply /dev/zero " + out, "make-reply: /dev/zero is longer than any reply script"},
        {"make-reply - " + out + " < /dev/zero",
         "make-reply: standard input is longer than any reply script"},
    };
    for (const auto &[command, refusal] : inputs) {
        SCOPED_TRACE(command);
        const Outcome refused = qb::test::run("QUILLBARROW_REGISTRY=" + path("registry.db")
                                              + " timeout 60 " + QBTOOL_PATH + " " + command
                                              + " 2>&1");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "qbtool " + refusal + " (more than 268435456 bytes)\n");
    }
    // The loader refuses it in its own lines, before it copies the file into the data directory.
    const Outcome loaded = qbtool("load-received" + data() + " " + path("large.rvb"));
    EXPECT_EQ(loaded.status, 1);
    std::string lines = loaded.output; // its lines joined again where the loader cut them
    for (std::size_t cut; (cut = lines.find("\n ")) != std::string::npos;)
        lines.erase(cut, 2);
    EXPECT_EQ(
        lines,
        path("large.rvb")
            + " is longer than any reply (more than 268435456 bytes)\nComplete with errors...\n");
    EXPECT_FALSE(std::filesystem::exists(path("data/large.rvb")));
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
