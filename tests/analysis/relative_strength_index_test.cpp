// Relative strength index: worked days as exact bit patterns through the whole state cycle, the state
// rules at their boundaries, the corrections, and a cross-check against Wilder's RSI in double.
#include "analysis/relative_strength_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

struct RsiDay
{
    char op;
    float close;
    std::uint32_t packed;
    std::int32_t state;
};

void expectDays(RelativeStrengthIndex &rsi, const std::vector<RsiDay> &days)
{
    for (std::size_t i = 0; i < days.size(); ++i) {
        const RsiDay &day = days[i];
        SCOPED_TRACE(testing::Message() << "day " << i + 1 << " " << day.op << " " << day.close);
        const float result = day.op == 'S'   ? rsi.Start(day.close)
                             : day.op == 'A' ? rsi.Add(day.close)
                                             : rsi.ReplaceLast(day.close);
        EXPECT_EQ(floatBits(result), day.packed);
        if (day.op != 'S') {
            EXPECT_EQ(floatBits(rsi.GetPackedValue()), day.packed);
        }
        EXPECT_EQ(rsi.state(), day.state);
    }
}

TEST(RelativeStrengthIndex, FillingTheRing)
{
    // Period 3: two changes fill the ring (the second already runs the state machine with RSI 0: 18 to
    // 19); the third gives the first RSI. Only gains so far: 100, not the last RSI.
    RelativeStrengthIndex rsi(3);
    expectDays(rsi,
               {{'S', 10, 0x00000000, 18},
                {'A', 11, 0x00000000, 18},
                {'A', 12, 0x00000001, 19},
                {'A', 13, 0x42C80004, 22},
                {'A', 13, 0x42C80004, 22}});
    // A flat day without any loss keeps the last RSI; so does a rise.
    EXPECT_EQ(rsi.rsi(), 100.0f);
    EXPECT_EQ(rsi.GetName(), "RS3");
}

TEST(RelativeStrengthIndex, WorkedDaysThroughEveryState)
{
    // Oversold, a bottom swing and the buy; overbought, a top swing and the sell; days 13 and 14 correct
    // the day before.
    RelativeStrengthIndex rsi(3);
    expectDays(rsi,
               {
                   {'S', 10.0f, 0x00000000, 18},
                   {'A', 9.0f, 0x00000000, 18},
                   {'A', 8.0f, 0x00000001, 19},
                   {'A', 7.0f, 0x00000001, 19}, // losses only: RSI 0
                   {'A', 8.0f, 0x42055551, 19}, // 33.3
                   {'A', 7.8f, 0x41F26C9A, 20}, // 30.3: above 30 and falling, the swing turned at 33.3
                   {'A', 8.5f, 0x42534833, 21}, // 52.8 above the turn: buy
                   {'A', 9.5f, 0x42903E14, 22}, // 72.1
                   {'A', 10.5f, 0x42A5722C, 22},
                   {'A', 11.5f, 0x42B1FF3C, 22}, // 89.0
                   {'A', 10.9f, 0x428624F4, 22}, // 67.1: below 70 but falling
                   {'A', 11.0f, 0x4289F71D, 23}, // 69.0: below 70 and rising, the swing turned at 67.1
                   {'R', 11.05f, 0x428BB6CD, 23}, // corrected to 69.9
                   {'A', 10.6f, 0x424A6616, 24},  // 50.6 below the turn: sell
                   {'A', 9.0f, 0x41A3DEC9, 19},   // 20.5
                   {'A', 8.0f, 0x41525CC1, 19},
                   {'A', 7.0f, 0x4108D8A9, 19},
               });
}

TEST(RelativeStrengthIndex, StateRules)
{
    struct Case
    {
        std::int32_t state;
        float r, p;
        std::int32_t next;
    } cases[] = {
        {18, 30.0f, 50.0f, 18},  {18, 29.99f, 50.0f, 19}, {18, 70.0f, 50.0f, 18},
        {18, 70.01f, 50.0f, 22}, {19, 31.0f, 40.0f, 20},  {19, 31.0f, 31.0f, 19},
        {19, 30.0f, 40.0f, 19},  {19, 25.0f, 40.0f, 19},  {19, 71.0f, 80.0f, 22},
        {19, 71.0f, 60.0f, 22},  {20, 40.0f, 50.0f, 20},  {20, 40.01f, 10.0f, 21},
        {21, 70.0f, 60.0f, 21},  {21, 70.5f, 60.0f, 22},  {22, 69.0f, 60.0f, 23},
        {22, 69.0f, 75.0f, 22},  {22, 70.0f, 60.0f, 22},  {22, 25.0f, 20.0f, 19},
        {22, 25.0f, 40.0f, 19},  {23, 60.0f, 50.0f, 23},  {23, 59.99f, 50.0f, 24},
        {24, 30.0f, 40.0f, 24},  {24, 29.0f, 40.0f, 19},  {0, 10.0f, 5.0f, 0},
        {25, 90.0f, 5.0f, 25},
    };
    for (const Case &c : cases) {
        RelativeStrengthIndex rsi(14);
        // The turning levels remembered by earlier swings: 40 for the bottom, 60 for the top.
        rsi.NextState(19, 31.0f, 40.0f);
        rsi.NextState(22, 69.0f, 60.0f);
        EXPECT_EQ(rsi.NextState(c.state, c.r, c.p), c.next) << c.state << " " << c.r << " " << c.p;
    }
}

TEST(RelativeStrengthIndex, Corrections)
{
    // Right after Start a correction starts again; in the warm-up it overwrites the ring entry.
    RelativeStrengthIndex corrected(4), direct(4);
    corrected.Start(10);
    EXPECT_EQ(corrected.ReplaceLast(20), PackRsiValue(0.0f, 18));
    corrected.Add(21);
    corrected.ReplaceLast(19);
    direct.Start(20);
    direct.Add(19);
    for (float close : {18.0f, 22.0f, 21.0f, 25.0f, 24.0f, 23.5f})
        EXPECT_EQ(floatBits(corrected.Add(close)), floatBits(direct.Add(close))) << close;
    // After the ring filled, a correction recomputes the day from the averages saved before it.
    for (RelativeStrengthIndex *rsi : {&corrected, &direct})
        rsi->Add(26.0f);
    corrected.Add(20.0f);
    EXPECT_EQ(floatBits(corrected.ReplaceLast(27.0f)), floatBits(direct.Add(27.0f)));
}

// Against Wilder's RSI in double: the first averages are the means of the first N gains and losses,
// then avg = (avg x (N-1) + today) / N. Over 3000 days of BHP the float RSI, and the packed one without
// its state bits, stay within 1e-4 points (3e-5 seen; a float holds 70 to 8e-6).
TEST(RelativeStrengthIndex, MatchesWilder)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/BHP.csv", 3000);
    for (std::uint32_t period : {2u, 3u, 14u, 45u}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        RelativeStrengthIndex rsi(period);
        rsi.Start(bars[0].close);
        double gains = 0, losses = 0, averageGain = 0, averageLoss = 0, reference = 0;
        for (std::size_t i = 1; i < bars.size(); ++i) {
            const float packed = rsi.Add(bars[i].close);
            const double change = static_cast<double>(bars[i].close) - bars[i - 1].close;
            const double gain = change > 0 ? change : 0, loss = change < 0 ? -change : 0;
            if (i < period) {
                gains += gain;
                losses += loss;
                ASSERT_EQ(StripRsiState(packed), 0.0f);
                continue;
            }
            if (i == period) {
                averageGain = (gains + gain) / period;
                averageLoss = (losses + loss) / period;
            } else {
                averageGain = (averageGain * (period - 1) + gain) / period;
                averageLoss = (averageLoss * (period - 1) + loss) / period;
            }
            if (averageLoss > 0)
                reference = 100.0 - 100.0 / (1.0 + averageGain / averageLoss);
            else if (averageGain > 0)
                reference = 100.0;
            ASSERT_NEAR(rsi.rsi(), reference, 1e-4) << "day " << i;
            ASSERT_NEAR(StripRsiState(packed), reference, 1e-4) << "day " << i;
        }
    }
}

} // namespace
} // namespace qb
