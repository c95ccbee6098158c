// Parabolic system: worked days as exact bit patterns (the first short at 12.95, the acceleration's
// growth and cap, a reversal), the waiting states, the pull-down of a long stop, and corrections.
#include "analysis/parabolic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/packed_value.h"
#include "platform/binary_io.h"
#include "price_series_support.h"

namespace qb {
namespace {

TEST(Parabolic, WorkedDays)
{
    struct Day
    {
        char op;
        float low, high;
        std::uint32_t stop, acceleration;
        std::int32_t state;
    } days[] = {
        {'A', 10.0f, 12.0f, 0xBF800000, 0x3CA3D70A, 1},
        {'A', 11.0f, 13.0f, 0xBF800000, 0x3CA3D70A, 3}, // a higher low: look for a lower high
        {'A', 10.5f, 12.5f, 0x414F3333, 0x3CA3D70A, 9}, // short at 13 - 0.02 x |10.5 - 13| = 12.95
        {'A', 10.2f, 12.1f, 0x414D70A4, 0x3D23D70A, 9}, // a new low: acceleration 0.04
        {'A', 9.8f, 11.9f, 0x414A8588, 0x3D75C28F, 9},  // 0.06, the maximum
        {'A', 9.5f, 11.6f, 0x41477D85, 0x3D75C28F, 9},  // stays at the maximum
        {'R', 9.3f, 11.4f, 0x41474C5E, 0x3D75C28F, 9},
        {'A', 9.0f, 11.0f, 0x4143FAFC, 0x3D75C28F, 9},
        {'A', 9.2f, 11.3f, 0x4140DC91, 0x3D75C28F, 9}, // no new low: the acceleration stays
        {'A', 10.0f, 12.4f, 0x41111687, 0x3CA3D70A, 8}, // the high reaches the stop: long from the low 9
        {'A', 11.0f, 13.2f, 0x4113BB84, 0x3D23D70A, 8},
        {'A', 11.8f, 13.6f, 0x4117ECAE, 0x3D75C28F, 8},
        {'A', 12.5f, 14.2f, 0x411C70E9, 0x3D75C28F, 8},
        {'A', 12.9f, 14.6f, 0x41211212, 0x3D75C28F, 8},
        {'A', 12.0f, 13.0f, 0x41256C1F, 0x3D75C28F, 8},
    };
    Parabolic parabolic(0.02f, 0.06f);
    for (const Day &day : days) {
        SCOPED_TRACE(testing::Message() << day.op << " " << day.low << " " << day.high);
        const float stop = day.op == 'A' ? parabolic.Add2(day.low, day.high)
                                         : parabolic.ReplaceLast(day.low, day.high);
        EXPECT_EQ(floatBits(stop), day.stop);
        EXPECT_EQ(floatBits(parabolic.stop()), day.stop);
        EXPECT_EQ(floatBits(parabolic.acceleration()), day.acceleration);
        EXPECT_EQ(parabolic.GetState(), day.state);
        EXPECT_EQ(parabolic.GetSignal(), day.state == 8 ? 'B' : day.state == 9 ? 'S' : 'H');
    }
    EXPECT_EQ(parabolic.lastLow(), 12.0f);
    EXPECT_EQ(parabolic.lastHigh(), 13.0f);
    EXPECT_EQ(parabolic.GetName(), "PA0.02");
}

TEST(Parabolic, SecondDayDecidesWhatToWaitFor)
{
    struct Case
    {
        float low, high;
        std::int32_t state;
    } cases[] = {
        {9.0f, 13.0f, 1},  // outside bar: keeps waiting
        {10.0f, 12.0f, 1}, // the same bar
        {10.5f, 11.5f, 3}, // inside bar: the higher low counts
        {10.0f, 11.0f, 3}, // equal low, lower high
        {9.5f, 11.0f, 2},  // lower low and lower high: look for a higher low
    };
    for (const Case &c : cases) {
        Parabolic parabolic(0.02f, 0.2f);
        parabolic.Add2(10.0f, 12.0f);
        EXPECT_EQ(parabolic.Add2(c.low, c.high), kNoValue);
        EXPECT_EQ(parabolic.GetState(), c.state) << c.low << " " << c.high;
    }
}

TEST(Parabolic, LongStopIsPulledDownAndReversesOnYesterdaysStop)
{
    // Long from day 3 with stop 9 + 0.5 x 2.5 = 10.25. Day 4 computes 11.825, above both lows: pulled
    // down to 9.5; the low 10.3 stays above yesterday's stop, so it stays long.
    Parabolic parabolic(0.5f, 0.9f);
    parabolic.Add2(10.0f, 12.0f);
    parabolic.Add2(9.0f, 11.0f);
    EXPECT_EQ(parabolic.Add2(9.5f, 11.5f), 10.25f);
    EXPECT_EQ(parabolic.GetState(), 8);
    EXPECT_EQ(parabolic.Add2(10.3f, 12.0f), 9.5f);
    EXPECT_EQ(parabolic.acceleration(), 0.9f);
    EXPECT_EQ(parabolic.GetState(), 8);
    // The same day with a low at yesterday's stop reverses: short from the highest high 12 with the
    // acceleration back at its step.
    EXPECT_EQ(parabolic.ReplaceLast(10.25f, 12.0f), 12.0f - 0.5f * (12.0f - 10.25f));
    EXPECT_EQ(parabolic.GetState(), 9);
    EXPECT_EQ(parabolic.acceleration(), 0.5f);
}

// A week fed as Add2 of its first day and ReplaceLast of the week so far on every later day gives the
// stops of feeding each week's bar once.
TEST(Parabolic, CorrectionsEqualFeedingTheFinalBar)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/AMP.csv", 1500);
    Parabolic weekly(0.02f, 0.2f), direct(0.02f, 0.2f);
    for (std::size_t i = 0; i < bars.size(); i += 5) {
        const std::size_t end = std::min(bars.size(), i + 5);
        float low = bars[i].low, high = bars[i].high;
        float stop = weekly.Add2(low, high);
        for (std::size_t j = i + 1; j < end; ++j) {
            low = std::min(low, bars[j].low);
            high = std::max(high, bars[j].high);
            stop = weekly.ReplaceLast(low, high);
        }
        ASSERT_EQ(floatBits(stop), floatBits(direct.Add2(low, high))) << "day " << i;
        ASSERT_EQ(weekly.GetState(), direct.GetState()) << "day " << i;
    }
    // A correction of the very first day starts afresh.
    Parabolic first(0.02f, 0.2f);
    first.Add2(5.0f, 6.0f);
    first.ReplaceLast(7.0f, 8.0f);
    EXPECT_EQ(first.lastLow(), 7.0f);
    EXPECT_EQ(first.GetState(), 1);
}

TEST(Parabolic, UnknownStateChangesNothing)
{
    Parabolic parabolic(0.02f, 0.2f);
    BufferWriter out;
    parabolic.WriteState(out);
    std::vector<std::uint8_t> record = out.take();
    record[60] = 12; // the state
    BufferReader in(record);
    ASSERT_TRUE(parabolic.ReadState(in, 5));
    EXPECT_EQ(parabolic.Add2(10.0f, 11.0f), kNoValue);
    EXPECT_EQ(parabolic.GetState(), 12);
    EXPECT_EQ(parabolic.lastHigh(), 0.0f);
    EXPECT_EQ(parabolic.GetSignal(), 'H');
}

} // namespace
} // namespace qb
