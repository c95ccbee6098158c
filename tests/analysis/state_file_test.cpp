// State files: the size of a block follows the record layouts and its offset field points past the
// states; where the pending list may begin; a stock's file names stay in its list's directory
// whatever its key holds.
#include "analysis/state_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "analysis/full_recalculation.h"
#include "analysis/price_series_support.h"
#include "analysis/stock_files.h"
#include "analysis/technique_set.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace qb {
namespace {

TEST(StateFile, BlockSizeFollowsTheRecordLayoutsAndTheOffsetPointsPastTheStates)
{
    struct Case
    {
        const char *name;
        TechniqueParameters p;
    } cases[] = {{"defaults", {}}, {"other periods", {}}};
    // These changes alter periods whose record sizes depend on the period, so the second case
    // checks that the block size follows the parameters.
    cases[1].p.movingAverage2[kShortTerm].period = 200;
    cases[1].p.volumeAverage[kLongTerm].period = 3;
    cases[1].p.relativeStrength[kShortTerm].period = 30;
    cases[1].p.volatility[kShortTerm].period = 21;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TechniqueParameters &p = c.p;
        // Moving-average records grow with the period. The same size function covers both averages
        // and the volume average.
        auto ma = [](const AverageParameters &a) {
            return MovingAverage::RecordSize(static_cast<std::uint32_t>(a.period), 5);
        };
        // The 13 is the header: a first byte read as the version (the 12-byte header below that
        // starts with 5 is refused), then floats at byte 1 for the pending offset and at byte 9
        // for the last date, as the later tests write them. Directional movement, parabolic and
        // MACD records are counted once per term, and exponential averages four times for two
        // averages in two terms.
        std::size_t expected = 13 + 2 * DirectionalMovement::kRecordSize
                               + 4 * ExpMovingAverage::kRecordSize + 2 * Parabolic::kRecordSize
                               + 2 * Macd::kRecordSize;
        // The two passes are the short and long terms, whose period-dependent records are added
        // separately.
        for (std::size_t t = 0; t < 2; ++t) {
            expected += ma(p.movingAverage1[t]) + ma(p.movingAverage2[t]) + ma(p.volumeAverage[t]);
            expected += RelativeStrengthIndex::RecordSize(static_cast<std::uint32_t>(
                                                              p.relativeStrength[t].period),
                                                          5);
            expected += VolatilitySystem::RecordSize(
                static_cast<std::uint32_t>(p.volatility[t].period));
        }
        TechniqueSet set(p);
        set.ResetTechniques();
        const std::vector<std::uint8_t> bytes = encodeStateFile(39000.0f, 39500.0f, set);
        ASSERT_EQ(bytes.size(), expected);

        BufferReader in(bytes);
        StateFileHeader header;
        ASSERT_TRUE(readStateHeader(in, header));
        EXPECT_EQ(header.version, 5);
        // With no pending list written, the offset field holds the file's own size as a float.
        EXPECT_EQ(header.pendingOffset, static_cast<float>(bytes.size()));
        EXPECT_EQ(header.firstDate, 39000.0f);
        EXPECT_EQ(header.lastDate, 39500.0f);
        // An offset equal to the size is accepted and gives a list that starts at the very end, so
        // the list is empty.
        EXPECT_EQ(pendingListStart(header, static_cast<std::int64_t>(bytes.size())),
                  static_cast<std::int64_t>(bytes.size()));
    }
}

TEST(StateFile, AValueThatIsNoFiniteNumberIsRefused)
{
    // No state ever holds an infinity or a NaN: such a value is damage, whatever record it is in.
    TechniqueSet set(TechniqueParameters{});
    const std::vector<std::uint8_t> whole = encodeStateFile(39000.0f, 39500.0f, set);
    std::int64_t ma1Short = 0;
    TechniqueSet described(TechniqueParameters{});
    BufferReader walk(whole);
    walk.skip(kStateHeaderSize);
    // Only the start of the short-term first moving average is kept. That start is used below as
    // an offset into the whole file, header included.
    ASSERT_TRUE(described.DescribeStates(walk, 5, [&](const char *name, std::int64_t start, auto &) {
        if (std::string_view(name) == "Ma1Short")
            ma1Short = start;
    }));
    const std::size_t average = static_cast<std::size_t>(ma1Short) + 26; // the last day's average
    const std::size_t squares = average + 9;                             // the sum of squares (f64)
    const std::size_t lastDate = 9;                                      // in the header
    StateFileHeader header;
    TechniqueSet read(TechniqueParameters{});
    // A first read of the untouched bytes must succeed, so each later refusal comes only from the
    // planted value.
    ASSERT_TRUE(readStates(whole, header, read));
    for (std::size_t offset : {lastDate, average, squares}) {
        for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
            std::vector<std::uint8_t> bytes = whole;
            BufferWriter value;
            // The sum of squares is a double, so eight bytes are overwritten there; the other
            // offsets take a four-byte float.
            if (offset == squares)
                value.f64(bad);
            else
                value.f32(static_cast<float>(bad));
            std::copy(value.bytes().begin(), value.bytes().end(), bytes.begin() + offset);
            // The same header and set are reused across reads; each bad copy must still be
            // refused.
            EXPECT_FALSE(readStates(bytes, header, read)) << "offset " << offset << " " << bad;
        }
    }
}

TEST(StateFile, EveryCutOfTheStatesIsRefusedAndFlippedBytesAreReadWithinTheFile)
{
    // The states after 90 days of a real history.
    std::vector<PriceRow> days;
    for (const PriceFileRow &row : test::realHistory("asx/BXB.csv", 90))
        days.push_back(toPriceRow(row));
    TechniqueSet fed{TechniqueParameters{}};
    // The callback does nothing; the days only advance the states that are encoded next.
    feedDays(fed, days, [](const PriceRow &, const IndicatorRow &) {});
    const std::vector<std::uint8_t> bytes = encodeStateFile(static_cast<float>(days.front().date),
                                                            static_cast<float>(days.back().date),
                                                            fed);
    // Every prefix shorter than the file, the empty one included, must be refused.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        TechniqueSet read{TechniqueParameters{}};
        StateFileHeader header;
        ASSERT_FALSE(readStates(std::span(bytes).first(cut), header, read)) << "cut at " << cut;
    }
    // Flipped bytes are read or refused, never read past (the sanitizer run), and states read give a
    // summary of numbers. Those read are kept from the update by the digest of the file in the stock's
    // table.
    std::mt19937 random(13);
    // The fixed seed of 13 makes the 3000 flips the same on each run. A mask from 1 to 255 always
    // changes at least one bit.
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> flipped = bytes;
        const std::size_t at = random() % flipped.size();
        const auto mask = static_cast<std::uint8_t>(1 + random() % 255);
        flipped[at] ^= mask;
        TechniqueSet read{TechniqueParameters{}};
        StateFileHeader header;
        if (!readStates(flipped, header, read))
            continue;
        // A damaged file that is still read must yield a summary made only of finite numbers.
        for (float value : read.Summary().values)
            ASSERT_TRUE(std::isfinite(value)) << "byte " << at << " xor " << int(mask);
    }
}

TEST(StateFile, PendingListStartsOnlyWithinTheFile)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float offset;
        std::int64_t size;
        std::optional<std::int64_t> start;
    } cases[] = {
        {2407.0f, 2500, 2407},
        {2407.9f, 2500, 2407},
        {2500.0f, 2500, 2500},
        {13.0f, 13, 13},
        {2501.0f, 2500, std::nullopt},
        {12.0f, 2500, std::nullopt},
        {0.0f, 2500, std::nullopt},
        {-5.0f, 2500, std::nullopt},
        {nan, 2500, std::nullopt},
        {3e38f, 2500, std::nullopt},
    };
    for (const Case &c : cases) {
        StateFileHeader header;
        header.pendingOffset = c.offset;
        EXPECT_EQ(pendingListStart(header, c.size), c.start) << c.offset << " in " << c.size;
    }
    StateFileHeader header;
    // Twelve bytes are one short of the header, so reading it fails even though the first byte is
    // 5.
    const std::uint8_t shortHeader[12] = {5};
    BufferReader in(shortHeader);
    EXPECT_FALSE(readStateHeader(in, header));
}

// The one reader of a .tdf's pending list: the list's bytes through one opening of the file, and
// whether days may wait in it (entries, or no list to be had from a file that is there).
TEST(StateFile, APendingListFileIsReadAsFarAsItsListAndTellsWhetherDaysMayWait)
{
    const test::TempDir dir;
    const std::vector<std::uint8_t> states = encodeStateFile(39000.0f,
                                                             39500.0f,
                                                             TechniqueSet(TechniqueParameters{}));
    // The entry's ten bytes are appended after the states, so with the offset pointing at the
    // states' end they form the whole list.
    const std::vector<std::uint8_t> entry = {'a', '.', 'r', 'v', 'b', 0, 40, 0, 0, 0};
    std::vector<std::uint8_t> withEntry = states;
    withEntry.insert(withEntry.end(), entry.begin(), entry.end());
    std::vector<std::uint8_t> offsetBeyond = withEntry;
    BufferWriter beyond;
    // Overwrites the pending-offset float at byte 1 with a value one past the file's end.
    beyond.f32(static_cast<float>(withEntry.size() + 1));
    std::copy(beyond.bytes().begin(), beyond.bytes().end(), offsetBeyond.begin() + 1);
    // Cut at 12 bytes, one short of the header, so the file exists but no header can be had from
    // it.
    const std::vector<std::uint8_t> cut(states.begin(), states.begin() + 12);
    using Read = PendingListFile::Read;
    const auto size = [](const std::vector<std::uint8_t> &bytes) {
        return static_cast<std::int64_t>(bytes.size());
    };
    struct Case
    {
        const char *name;
        std::optional<std::vector<std::uint8_t>> bytes; // none: no file; empty: a directory
        Read read;
        bool header;
        std::optional<std::int64_t> listStart;
        std::vector<std::uint8_t> list;
        bool daysMayWait;
    } cases[] = {
        {"no file", std::nullopt, Read::Missing, false, std::nullopt, {}, false},
        {"states alone", states, Read::Read, true, size(states), {}, false},
        {"an entry", withEntry, Read::Read, true, size(states), entry, true},
        {"cut inside the header", cut, Read::Read, false, std::nullopt, {}, true},
        {"an offset beyond the end", offsetBeyond, Read::Read, true, std::nullopt, {}, true},
        {"a directory", std::vector<std::uint8_t>{}, Read::NotRead, false, std::nullopt, {}, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path tdf = dir / (std::to_string(n++) + ".tdf");
        // An empty byte vector creates a directory at the path, so opening it as a file fails and
        // the read is NotRead.
        if (c.bytes && c.bytes->empty())
            std::filesystem::create_directory(tdf);
        else if (c.bytes)
            std::ofstream(tdf, std::ios::binary)
                .write(reinterpret_cast<const char *>(c.bytes->data()),
                       static_cast<std::streamsize>(c.bytes->size()));
        const PendingListFile file = readPendingListFile(tdf);
        EXPECT_EQ(file.read, c.read);
        EXPECT_EQ(file.header.has_value(), c.header);
        EXPECT_EQ(file.listStart, c.listStart);
        EXPECT_EQ(file.list, c.list);
        EXPECT_EQ(file.daysMayWait(), c.daysMayWait);
    }
}

TEST(StateFile, StockFilesStayInTheirListDirectory)
{
    const std::filesystem::path data = "/data";
    struct Case
    {
        const char *code;
        const char *key;
        const char *qb;
    } cases[] = {
        {"ASX", "BHPASX", "/data/ASX/BHPASX.qb"},
        {"ASX", "../../etc/passwdASX", "/data/ASX/..%2F..%2Fetc%2FpasswdASX.qb"},
        {"..", "XASX", "/data/%2E%2E/XASX.qb"},
        {"A/B", "X", "/data/A%2FB/X.qb"},
    };
    for (const Case &c : cases) {
        const std::optional<std::filesystem::path> qb = stockFilePath(data, c.code, c.key, ".qb");
        ASSERT_TRUE(qb) << c.key;
        EXPECT_EQ(qb->string(), c.qb);
        // The other files come from the .qb path and the key. The table is the .qb stem with ".db"
        // in the same directory, and the .tdf and .ndf share a stem.
        const StockFiles files = stockFilesOf(*qb, c.key);
        EXPECT_EQ(files.tdf.parent_path(), qb->parent_path());
        EXPECT_EQ(files.table.string(),
                  qb->parent_path().string() + "/" + qb->stem().string() + ".db");
        EXPECT_EQ(files.ndf.stem(), files.tdf.stem());
    }
    // An empty key throws FormatError rather than giving file names.
    EXPECT_THROW(stockFilesOf("/data/ASX/x.qb", ""), FormatError);
}

} // namespace
} // namespace qb
