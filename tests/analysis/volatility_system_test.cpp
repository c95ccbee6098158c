// Volatility system: worked days as exact bit patterns (warm-up, the first position, a reversal and
// corrections), the first position's rules, repeated corrections, and a cross-check against Wilder's
// volatility system computed in double.
#include "analysis/volatility_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

struct Bar
{
    char op;
    float low, high, close;
};

float feed(VolatilitySystem &vs, const Bar &bar)
{
    return bar.op == 'A' ? vs.Add3(bar.low, bar.high, bar.close)
                         : vs.ReplaceLast(bar.low, bar.high, bar.close);
}

TEST(VolatilitySystem, WorkedDays)
{
    // Period 3, factor 3. Day 2 is corrected in the warm-up, day 3 (which completes it) twice over.
    struct Day
    {
        Bar bar;
        std::uint32_t stop;
        std::int32_t state;
    } days[] = {
        {{'A', 10.0f, 11.0f, 10.5f}, 0xBF800000, 0},
        {{'A', 10.4f, 11.6f, 11.2f}, 0xBF800000, 0},
        {{'R', 10.3f, 11.5f, 11.0f}, 0xBF800000, 0},
        {{'A', 11.0f, 12.0f, 11.8f}, 0x4109999A, 8}, // 11.8 - 3 x 3.2 / 3: more closes rose
        {{'R', 10.9f, 12.2f, 12.0f}, 0x41080000, 8}, // 12.0 - 3 x 3.5 / 3
        {{'A', 11.5f, 12.6f, 12.4f}, 0x410F7777, 8},
        {{'A', 12.1f, 13.0f, 12.9f}, 0x411B60B6, 8},
        {{'A', 11.6f, 12.5f, 11.9f}, 0x411795CF, 8},
        {{'A', 9.0f, 10.2f, 9.4f}, 0x416957DB, 9}, // the close falls through the stop: short
        {{'R', 9.2f, 10.4f, 9.6f},
         0x40FD5048,
         8}, // corrected: within the new stop's reach, long again
        {{'R', 9.1f, 10.1f, 9.3f}, 0x40FA1D15, 8},
        {{'A', 9.6f, 10.8f, 10.6f}, 0x41002BD4, 8},
        {{'A', 10.5f, 12.9f, 12.7f}, 0x40E7B1E7, 8},
    };
    VolatilitySystem vs(3, 3.0f);
    for (const Day &day : days) {
        SCOPED_TRACE(testing::Message() << day.bar.op << " " << day.bar.low << " " << day.bar.high
                                        << " " << day.bar.close);
        EXPECT_EQ(floatBits(feed(vs, day.bar)), day.stop);
        EXPECT_EQ(floatBits(vs.lastStop()), day.stop);
        EXPECT_EQ(vs.GetState(), day.state);
    }
    EXPECT_EQ(vs.GetSignal(), 'B');
    EXPECT_EQ(vs.GetName(), "VO");
}

TEST(VolatilitySystem, FirstPositionFollowsTheWarmUp)
{
    struct Case
    {
        std::uint32_t period;
        std::vector<Bar> bars;
        float stop;
        std::int32_t state;
    } cases[] = {
        // the first day counts as up (the previous close is 0); then two falls: short, close + 3 x ATR
        {3,
         {{'A', 10.0f, 11.0f, 10.8f}, {'A', 9.5f, 10.6f, 10.0f}, {'A', 9.0f, 10.1f, 9.2f}},
         12.6f,
         9},
        // one up, one down: today's close against yesterday's decides
        {2, {{'A', 10.0f, 11.0f, 10.8f}, {'A', 9.5f, 10.6f, 10.0f}}, 12.3f, 9},
        {2, {{'A', 10.0f, 11.0f, 10.8f}, {'A', 9.5f, 11.6f, 11.0f}}, 7.9f, 8},
    };
    for (const Case &c : cases) {
        VolatilitySystem vs(c.period, c.period == 3 ? 3.0f : 2.0f);
        float stop = 0;
        for (std::size_t i = 0; i < c.bars.size(); ++i) {
            stop = feed(vs, c.bars[i]);
            if (i + 1 < c.bars.size()) {
                EXPECT_EQ(stop, kNoValue);
            }
        }
        EXPECT_FLOAT_EQ(stop, c.stop);
        EXPECT_EQ(vs.GetState(), c.state);
    }
}

TEST(VolatilitySystem, RepeatedCorrectionsDoNotPileUp)
{
    // A week fed with a close that made a new high, then corrected twice: the highest close comes from
    // before the week, not from the first correction.
    auto startLong = [](VolatilitySystem &vs) {
        for (const Bar &bar : {Bar{'A', 10.0f, 11.0f, 10.5f},
                               Bar{'A', 10.4f, 11.6f, 11.2f},
                               Bar{'A', 11.0f, 12.0f, 11.8f}})
            feed(vs, bar);
    };
    VolatilitySystem twice(3, 3.0f), once(3, 3.0f);
    startLong(twice);
    startLong(once);
    twice.Add3(11.5f, 12.6f, 12.4f);
    twice.ReplaceLast(11.5f, 14.0f, 13.9f);
    const float corrected = twice.ReplaceLast(11.5f, 12.2f, 12.0f);
    once.Add3(11.5f, 12.6f, 12.4f);
    EXPECT_EQ(floatBits(corrected), floatBits(once.ReplaceLast(11.5f, 12.2f, 12.0f)));
    // The next day is judged against the corrected stop.
    EXPECT_EQ(twice.lastStop(), corrected);
    for (const Bar &bar :
         {Bar{'A', 11.0f, 12.0f, 11.5f}, Bar{'A', 8.0f, 9.0f, 8.5f}, Bar{'A', 8.1f, 9.5f, 9.4f}})
        EXPECT_EQ(floatBits(feed(twice, bar)), floatBits(feed(once, bar)));
}

// Wilder's volatility system in double: ATR the mean true range of the first N days, then
// (ATR x (N-1) + TR) / N; the stop is the extreme close since the position began less (long) or plus
// (short) factor x ATR, and a close through the stop reverses. The first position comes from the
// warm-up's up and down closes, as this system takes it. Over 3000 days of RIO the stops stay within
// 1e-6 of the close (relative; 2e-7 seen) from day N on, in the same position.
TEST(VolatilitySystem, MatchesWilderReference)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/RIO.csv", 3000);
    for (std::uint32_t period : {2u, 3u, 14u, 45u}) {
        for (float factor : {2.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "period " << period << " factor " << factor);
            VolatilitySystem vs(period, factor);
            double atr = 0, extreme = 0, stop = 0, lastClose = 0;
            int balance = 0;
            bool isLong = false;
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const double low = bars[i].low, high = bars[i].high, close = bars[i].close;
                const double tr = i == 0 ? high - low
                                         : std::max({high - low,
                                                     std::fabs(lastClose - high),
                                                     std::fabs(lastClose - low)});
                const float result = vs.Add3(bars[i].low, bars[i].high, bars[i].close);
                const std::size_t day = i + 1;
                if (day < period) {
                    atr += tr;
                    balance += close > lastClose ? 1 : -1;
                    ASSERT_EQ(result, kNoValue);
                } else if (day == period) {
                    atr = (atr + tr) / period;
                    balance += close > lastClose ? 1 : -1;
                    isLong = balance > 0 || (balance == 0 && close > lastClose);
                    extreme = close;
                } else {
                    atr = (atr * (period - 1) + tr) / period;
                    if (isLong && close < stop) {
                        isLong = false;
                        extreme = close;
                    } else if (!isLong && close > stop) {
                        isLong = true;
                        extreme = close;
                    } else {
                        extreme = isLong ? std::max(extreme, close) : std::min(extreme, close);
                    }
                }
                lastClose = close;
                if (day < period)
                    continue;
                stop = isLong ? extreme - factor * atr : extreme + factor * atr;
                ASSERT_NEAR(result, stop, 1e-6 * close) << "day " << day;
                ASSERT_EQ(vs.GetState(), isLong ? 8 : 9) << "day " << day;
            }
        }
    }
}

} // namespace
} // namespace qb
