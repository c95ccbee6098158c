// MACD: worked days as exact bit patterns, the signal-line restart on a corrected first day, and a
// cross-check of line and signal against a double-precision MACD on a real price history.
#include "analysis/macd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/exp_moving_average.h"
#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

TEST(Macd, WorkedDays)
{
    struct Day
    {
        char op;
        float a, b;
        std::uint32_t result, signal;
        std::int32_t state;
    } days[] = {
        {'A', 10.0f, 9.0f, 0x3F8003FF, 0x3F800000, 0}, // starts the signal line: d = s
        {'R', 10.2f, 9.1f, 0x3F8CC3FF, 0x3F8CCCC8, 0}, // corrects the first day: starts again
        {'A', 10.5f, 9.2f, 0x3FA663CA, 0x3F9DDDDD, 1}, // above the signal and positive: buy
        {'R', 10.4f, 9.3f, 0x3F8CC3FF, 0x3F8CCCC8, 0},
        {'A', 9.0f, 9.5f, 0xBF000044, 0x3D08884D, 0},
        {'A', 8.0f, 9.4f, 0xBFB336A1, 0xBF6C16BF, 2}, // at or below a negative signal: sell
        {'A', 9.4f, 9.4f, 0xBE9D6800, 0xBE9D647F, 0},
    };
    Macd macd(3.0f);
    macd.Reset();
    for (const Day &day : days) {
        SCOPED_TRACE(testing::Message() << day.op << " " << day.a << " " << day.b);
        const float result = day.op == 'A' ? macd.Add2(day.a, day.b)
                                           : macd.ReplaceLast(day.a, day.b);
        EXPECT_EQ(floatBits(result), day.result);
        EXPECT_EQ(floatBits(macd.lastResult()), day.result);
        EXPECT_EQ(floatBits(macd.signalLine().ema()), day.signal);
        EXPECT_EQ(macd.state(), day.state);
    }
}

TEST(Macd, EqualInputsHold)
{
    Macd macd(9.0f);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(macd.Add2(12.5f + i, 12.5f + i), 0.0f);
        EXPECT_EQ(macd.GetSignal(), 'H');
    }
    EXPECT_EQ(macd.GetName(), "CD0.2222");
    macd.Reset();
    EXPECT_EQ(macd.lastResult(), 0.0f);
    EXPECT_EQ(macd.state(), 0);
}

// The pipeline's feeding: two exponential averages of the close and MACD of their running values,
// against the same in double (signal seeded with the first difference). Over 3000 days of RIO the signal
// line stays within 1e-6 of the day's close of the double one (2e-7 seen) and the packed MACD line and
// signal within their quantisation step plus that.
TEST(Macd, MatchesDoubleMacd)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/RIO.csv", 3000);
    ExpMovingAverage fast(12.0f, 0.0f, 0), slow(26.0f, 0.0f, 0);
    Macd macd(9.0f);
    double fastReference = bars[0].close, slowReference = bars[0].close, signalReference = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const float close = bars[i].close;
        if (i == 0) {
            fast.Start(close);
            slow.Start(close);
        } else {
            fast.Add(close);
            slow.Add(close);
            fastReference += 2.0 / 12 * (close - fastReference);
            slowReference += 2.0 / 26 * (close - slowReference);
        }
        const float result = macd.Add2(fast.ema(), slow.ema());
        const double line = fastReference - slowReference;
        signalReference = i == 0 ? line : signalReference + 2.0 / 9 * (line - signalReference);
        const double tolerance = 1e-6 * close;
        ASSERT_LE(std::fabs(macd.signalLine().ema() - signalReference), tolerance) << "day " << i;
        float macdLine, signal;
        const float step = std::fabs(UnpackValuePair(result, macdLine, signal));
        ASSERT_LE(std::fabs(macdLine - line), step + tolerance) << "day " << i;
        ASSERT_LE(std::fabs(signal - signalReference), step + tolerance) << "day " << i;
    }
}

} // namespace
} // namespace qb
