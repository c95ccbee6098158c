// Replies as reply scripts: every item written as the stream lays it out, the closing bytes added where
// needed, lines that cannot be read named with their number; the dump back to text gives the same
// bytes for whole, cut and damaged streams; the cuts hold every byte once.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>

#include "replies/reply_cuts.h"
#include "replies/reply_dump.h"
#include "replies/reply_script.h"

namespace qb::replies {
namespace {

// Builds the script and keeps only its bytes; buildReply throws ScriptError on a line it cannot
// read.
std::vector<std::uint8_t> build(const std::string &script)
{
    return buildReply(script).bytes();
}

// Dates appear both as yyyymmdd and as #day numbers. Floats appear as -0, inf, a hex bit pattern
// and the extremes. The texts use each escape the script reads.
const std::string kSample = R"(# a reply of every kind of item
version 5
account 4711
reserved 0A0B0C0D
service "NZSE" 1 "New \"Zealand\" \\ \xE9" 20240105
group 1 "Banks"
group 32 "Last"
stock "AIR" "Air NZ" 80000001  # trailing comment
stock "FBU" "" 00000002
service "ASX" -2 "" #45296.5
prices 1
entry "AIR"
day 20240104 1.5 1.25 -0 inf 1000
day #45296.25 0x7FC00001 3.4028235e+38 1e-45 2 -7
entry "FBU" count 200
prices -2
)";

TEST(ReplyScript, EveryItemAsTheStreamLaysItOut)
{
    ReplyBuilder expected;
    // Group numbers 1 to 32 in the script index the array from 0, so group 1 is [0] and group 32
    // is [31].
    std::array<std::string, kGroupCount> groups;
    groups[0] = "Banks";
    groups[31] = "Last";
    // 20240104 becomes day number 45295, #45296.25 stays as given, and 0x7FC00001 is taken as the
    // float's bits, not as its value.
    const std::vector<DayRecord>
        days{{45295.0f, 1.5f, 1.25f, -0.0f, std::numeric_limits<float>::infinity(), 1000},
             {45296.25f, std::bit_cast<float>(0x7FC00001u), 3.4028235e+38f, 1e-45f, 2.0f, -7}};
    // Each service ends its stock list, even the one that has no stocks. The catalogue ends after
    // the last service. Each prices line opens a section that the next one, or the end of the
    // script, closes, and the closing bytes are added there.
    expected.header(5, 4711, 0x0A0B0C0D)
        .service("NZSE", 1, "New \"Zealand\" \\ \xE9", groups, 45296.0f)
        .stock("AIR", "Air NZ", 0x80000001)
        .stock("FBU", "", 2)
        .endStockList()
        .service("ASX", -2, "", {}, 45296.5f)
        .endStockList()
        .endCatalogue()
        .priceSection(1)
        .prices("AIR", days)
        .entry("FBU", 200, {})
        .endPriceSection()
        .priceSection(-2)
        .endPriceSection()
        .endPrices();
    const ReplyBuilder built = buildReply(kSample);
    EXPECT_EQ(built.bytes(), expected.bytes());
    EXPECT_EQ(built.boundaries(), expected.boundaries());
    ASSERT_EQ(built.entries().size(), 2u);
    EXPECT_EQ(built.entries()[1].count, 200u);

    // A message reply, an old version alone, an entry of 300 days in three, raw bytes with no
    // closing bytes after them.
    EXPECT_EQ(build("version 5\naccount 0\nmessage \"Hi\""),
              (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 'H', 'i', 0}));
    // Version 65 alone writes just its own byte: no header and no closing bytes follow it.
    EXPECT_EQ(build("version 65"), std::vector<std::uint8_t>{65});
    std::string longEntry = "version 5\naccount 1\nprices 1\nentry \"A\"\n";
    for (int i = 0; i < 300; ++i)
        longEntry += "day #" + std::to_string(45000 + i) + " 1 1 1 1 1\n";
    const ReplyBuilder split = buildReply(longEntry);
    // 300 days fill three entries; the third holds 46, so the first two hold 254 between them.
    ASSERT_EQ(split.entries().size(), 3u);
    EXPECT_EQ(split.entries()[2].count, 46u);
    // Raw bytes are written as given, with no closing bytes after them, and they may be split at
    // any space, so both scripts give the same bytes.
    EXPECT_EQ(build("version 5\naccount 1\nservice \"N\" 1 \"\" #0\nraw 41 4243"),
              build("version 5\naccount 1\nraw 4E 00 01 00 " + std::string(64, '0')
                    + " 00000000 414243"));
}

TEST(ReplyScript, LinesThatCannotBeReadAreNamed)
{
    struct Case
    {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"version 5\naccount 1\nstock \"A\" \"\" 0", "line 3: a stock outside a service"},
        {"version 5\nservice \"N\" 1 \"\" 20240101",
         "line 2: the header (version, then a non-zero account) comes first"},
        {"version 256", "line 1: not a byte: 256"},
        {"version 5\naccount 1\nservice \"N\" 1 \"x 20240101",
         "line 3: a text without its closing quote"},
        {"version 5\naccount 1\nservice \"N\" 1 \"\" 20241301",
         "line 3: not a date (yyyymmdd or #day number): 20241301"},
        {"version 5\naccount 1\nprices 1\nday 20240101 1 1 1 1 1", "line 4: a day outside an entry"},
        {"version 5\naccount 1\nprices 1\nentry \"A\"\nday 20240101 1 x 1 1 1",
         "line 5: not a number: x"},
        {"version 5\naccount 1\nraw 4", "line 3: not hex bytes: 4"},
        {"version 5\naccount 1\nsection 1", "line 3: unknown item: section"},
        {"version 5\naccount 1\nservice \"N\" 1 \"\" 20240101\ngroup 33 \"x\"",
         "line 4: not a group 1..32: 33"},
        {"version 5\naccount 0\nmessage \"a\\q\"",
         "line 3: an escape other than \\\", \\\\ or \\xHH"},
    };
    // Each script must throw a ScriptError that names its line; a build that returns counts as a
    // failure.
    for (const Case &c : cases) {
        try {
            buildReply(c.script);
            ADD_FAILURE() << c.script;
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST(ReplyScript, TheDumpBuildsTheSameBytes)
{
    const std::vector<std::uint8_t> whole = build(kSample);
    const ReplyDump dump = dumpReply(whole);
    EXPECT_FALSE(dump.damaged);
    EXPECT_EQ(build(dump.text), whole);
    // The dump writes each stock's offset as a comment, 78 for AIR, which the build skips. NaN
    // keeps its bit pattern, and a day with a fraction stays a #day number.
    EXPECT_NE(dump.text.find("stock \"AIR\" \"Air NZ\" 80000001  # at 78\n"), std::string::npos)
        << dump.text;
    EXPECT_NE(dump.text.find("day #45296.25 0x7FC00001 3.4028235e+38 1e-45 2 -7\n"),
              std::string::npos);

    // Every prefix (a reply cut short) and a thousand damaged copies.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        const ReplyDump d = dumpReply(cut);
        EXPECT_TRUE(d.damaged) << n;
        ASSERT_EQ(build(d.text), cut) << n << "\n" << d.text;
    }
    std::mt19937 engine(7);
    for (int trial = 0; trial < 1000; ++trial) {
        std::vector<std::uint8_t> spoiled = whole;
        // Seed 7 makes the trials repeat from run to run. XOR with a value from 1 to 255 is never
        // 0, so it always changes the chosen byte.
        spoiled[engine() % spoiled.size()] ^= static_cast<std::uint8_t>(1 + engine() % 255);
        ASSERT_EQ(build(dumpReply(spoiled).text), spoiled) << trial;
    }
    // A service cut short is named with its offset and the item being read, and the bytes left
    // over follow as raw so the text rebuilds them.
    const ReplyDump damaged = dumpReply(build("version 5\naccount 1\nraw 4E0001"));
    EXPECT_TRUE(damaged.damaged);
    EXPECT_NE(damaged.text.find("# damaged at 12: Unexpected end of file. (service DESCRIP)\nraw "
                                "4E0001\n"),
              std::string::npos)
        << damaged.text;
}

TEST(ReplyCuts, EveryByteOnceInOrder)
{
    std::vector<std::uint8_t> stream(3000);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<std::uint8_t>(i);
    auto joined = [](const Blocks &blocks) {
        std::vector<std::uint8_t> all;
        for (const auto block : blocks)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    };
    // Each offset ends a block: 0 and the repeated 10 give empty blocks, and 5000, past the end,
    // leaves the last block as the single byte at 2999.
    const Blocks at = cutAt(stream, {0, 10, 10, 2999, 5000});
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[0].size(), 0u);
    EXPECT_EQ(at[2].size(), 0u);
    EXPECT_EQ(at[4].size(), 1u);
    EXPECT_EQ(joined(at), stream);
    // 3000 bytes cut every 1021 give blocks of 1021, 1021 and 958.
    const Blocks every = cutEvery(stream, 1021);
    EXPECT_EQ(every.size(), 3u);
    EXPECT_EQ(every[2].size(), 958u);
    EXPECT_EQ(joined(every), stream);
    // Random cuts with seed 42 are non-empty, at most 1021 bytes, and include at least one small
    // block; they repeat for the same seed but give a different count for seed 43.
    const Blocks random = cutRandomly(stream, 42, 1021);
    EXPECT_EQ(joined(random), stream);
    EXPECT_TRUE(std::ranges::all_of(random, [](auto b) { return !b.empty() && b.size() <= 1021; }));
    EXPECT_TRUE(std::ranges::any_of(random, [](auto b) { return b.size() <= 16; }));
    EXPECT_EQ(cutRandomly(stream, 42, 1021).size(), random.size());
    EXPECT_NE(cutRandomly(stream, 43, 1021).size(), random.size());
}

} // namespace
} // namespace qb::replies
