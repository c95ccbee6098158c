// The technique-parameter record against golden bytes made outside the code under test
// (technique_parameters_golden.py), the carry-over from the old layout, and the validity rules.
#include "analysis/technique_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "analysis/technique_parameters_support.h"

namespace qb {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes toVector(const TechniqueParameters::Bytes &bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

TEST(TechniqueParameters, DefaultsAreTheGoldenRecord)
{
    EXPECT_EQ(toVector(TechniqueParameters{}.toBytes()), test::currentDefaultBytes());
    EXPECT_EQ(TechniqueParameters::fromBytes(test::currentDefaultBytes()), TechniqueParameters{});
}

// Every field at its own offset: a swap of two fields with equal defaults shows here.
TEST(TechniqueParameters, EveryFieldAtItsOffset)
{
    EXPECT_EQ(TechniqueParameters::fromBytes(test::currentDistinctBytes()), test::distinctRecord());
    EXPECT_EQ(toVector(test::distinctRecord().toBytes()), test::currentDistinctBytes());
}

TEST(TechniqueParameters, DescribedFieldsFollowTheStoredOffsets)
{
    const auto fields = TechniqueParameters{}.describeFields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front().offset, 0u);
    EXPECT_EQ(fields.back().offset, 308u);
    for (std::size_t i = 1; i < fields.size(); ++i)
        EXPECT_GT(fields[i].offset, fields[i - 1].offset);
    auto at = [&](std::size_t offset) {
        for (const auto &f : fields)
            if (f.offset == offset)
                return f.name + " = " + f.value;
        return std::string("none");
    };
    EXPECT_EQ(at(160), "Volatility System, Short Term: volatility constant = 3");
    EXPECT_EQ(at(184), "Reserved: bytes = 0000000000000000");
    EXPECT_EQ(at(260), "Volume Average, Short Term: use the bands on the light = false");
    EXPECT_EQ(at(300), "Break Out, Long Term: minimum depth = 0.01");
}

TEST(TechniqueParameters, FlagBytesAndPadding)
{
    Bytes bytes = test::currentDefaultBytes();
    bytes[44] = 7; // any non-zero flag byte is true
    bytes[13] = 9; // padding behind a flag is not read
    const auto p = TechniqueParameters::fromBytes(bytes);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->movingAverage2[kShortTerm].useBands);
    const Bytes written = toVector(p->toBytes());
    EXPECT_EQ(written[44], 1);
    EXPECT_EQ(written[13], 0);
}

TEST(TechniqueParameters, OnlyExactlyTheRecordSizeReads)
{
    for (std::size_t size : {0u, 20u, 311u, 313u}) {
        Bytes bytes = test::currentDefaultBytes();
        bytes.resize(size);
        EXPECT_FALSE(TechniqueParameters::fromBytes(bytes)) << size;
        EXPECT_FALSE(TechniqueParameters::fromOldLayoutBytes(bytes)) << size;
    }
}

// The old defaults carried over are the defaults, except that the four moving-average band widths
// become 0 (one standard deviation over all data).
TEST(TechniqueParameters, OldDefaultsCarryOver)
{
    TechniqueParameters expected;
    for (auto *group : {&expected.movingAverage1, &expected.movingAverage2})
        for (AverageParameters &a : *group)
            a.bandWidth = 0;
    EXPECT_EQ(TechniqueParameters::fromOldLayoutBytes(test::oldDefaultBytes()), expected);
    EXPECT_EQ(TechniqueParameters::oldLayoutDefaults(), expected);
    EXPECT_TRUE(expected.passesLayoutTest());
}

// Each old field lands on its new offset; what the old layout lacks or does not carry over is 0.
TEST(TechniqueParameters, OldFieldsCarryOverToTheirNewPlaces)
{
    TechniqueParameters expected = test::distinctRecord();
    for (auto *group : {&expected.movingAverage1, &expected.movingAverage2, &expected.volumeAverage})
        for (AverageParameters &a : *group)
            a.bandWidth = 0;
    for (auto *group : {&expected.exponentialAverage1, &expected.exponentialAverage2})
        for (ExponentialAverageParameters &e : *group)
            e.reserved = 0;
    expected.reservedAfterParabolic = {};
    expected.reservedAfterVolatility = {};
    EXPECT_EQ(TechniqueParameters::fromOldLayoutBytes(test::oldDistinctBytes()), expected);

    // The old reserved ranges are not carried over, nor is anything behind the 272 bytes in use.
    Bytes bytes = test::oldDistinctBytes();
    for (std::size_t i : {120u, 127u, 152u, 159u, 272u, 311u})
        bytes[i] = 0xEE;
    EXPECT_EQ(TechniqueParameters::fromOldLayoutBytes(bytes), expected);
}

TEST(TechniqueParameters, LayoutTestIsTheLongTermMovingAverage1Period)
{
    for (auto [period, passes] :
         {std::pair{1, false}, {2, true}, {1000, true}, {1001, false}, {-5, false}}) {
        Bytes current = test::currentDefaultBytes();
        test::putInt32(current, 16, period);
        EXPECT_EQ(TechniqueParameters::fromBytes(current)->passesLayoutTest(), passes) << period;
        Bytes old = test::oldDefaultBytes();
        test::putInt32(old, 12, period);
        EXPECT_EQ(TechniqueParameters::fromOldLayoutBytes(old)->passesLayoutTest(), passes)
            << period;
    }
    // An old record read as a current one: offset 16 holds the old long-term unit and fails the test.
    EXPECT_FALSE(TechniqueParameters::fromBytes(test::oldDefaultBytes())->passesLayoutTest());
}

// The offset of the first problem of the defaults with one field changed, or -1 when there is none.
template<class T>
long problemOffset(std::size_t offset, T value)
{
    Bytes bytes = test::currentDefaultBytes();
    if constexpr (std::is_same_v<T, float>) {
        test::putFloat(bytes, offset, value);
    } else {
        test::putInt32(bytes, offset, value);
    }
    const auto problem = TechniqueParameters::fromBytes(bytes)->findProblem();
    return problem ? static_cast<long>(problem->offset) : -1;
}

// A field set to a value that breaks its rule is reported at its offset; the boundary values pass.
TEST(TechniqueParameters, ValidityRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Integer periods of every calculation: 2..1000.
    for (long offset : {0, 16, 32, 48, 164, 176, 192, 200, 224, 232, 248, 264}) {
        for (std::int32_t bad : {1, 1001, 0, -14})
            EXPECT_EQ(problemOffset(offset, bad), offset) << bad;
        for (std::int32_t good : {2, 1000})
            EXPECT_EQ(problemOffset(offset, good), -1) << offset << " " << good;
    }
    // Exponential-average and MACD signal periods, parabolic steps, volatility constants: above 0.
    for (long offset : {64, 80, 96, 112, 128, 140, 160, 172, 304, 308}) {
        for (float bad : {0.0f, -1.0f, nan, inf})
            EXPECT_EQ(problemOffset(offset, bad), offset) << bad;
        EXPECT_EQ(problemOffset(offset, 0.01f), -1) << offset;
    }
    // The parabolic maximum is at least its step (0.02 by default).
    for (long offset : {132, 144}) {
        for (float bad : {0.019f, nan, inf})
            EXPECT_EQ(problemOffset(offset, bad), offset) << bad;
        EXPECT_EQ(problemOffset(offset, 0.02f), -1) << offset;
    }
}

TEST(TechniqueParameters, FirstProblemInStoredOrderWithItsMessage)
{
    TechniqueParameters p;
    p.macdSignalPeriod[kLongTerm] = 0;
    p.volatility[kLongTerm].period = 1;
    const auto problem = p.findProblem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->offset, 176u);
    EXPECT_EQ(problem->message,
              "Volatility System, Long Term: the period must lie between 2 and 1000.");
    // Fields no calculation reads are stored as they are.
    TechniqueParameters unread;
    unread.breakOut[kShortTerm].minimumPeriod = 0;
    unread.movingAverage1[kShortTerm].unit = -1;
    unread.movingAverage2[kLongTerm].bandWidth = 1.7f;
    EXPECT_FALSE(unread.findProblem());
}

} // namespace
} // namespace qb
