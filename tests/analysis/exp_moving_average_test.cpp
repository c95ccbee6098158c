// Exponential moving average: worked days as exact bit patterns, the factor, ReplaceLast against a
// direct feed, and a cross-check against a double-precision recursion on a real price history.
#include "analysis/exp_moving_average.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

TEST(ExpMovingAverage, WorkedDays)
{
    struct Day
    {
        char op;
        float x;
    };
    // ReplaceLast right after Start starts again; day 5 corrects day 4.
    const std::vector<Day> days
        = {{'S', 10}, {'R', 12}, {'A', 11}, {'A', 12}, {'R', 9}, {'A', 13}, {'A', 13}, {'A', 10}};
    struct Expected
    {
        std::uint32_t result, ema;
        std::int32_t state;
    };
    struct Mode
    {
        float period;
        std::uint8_t bands;
        std::vector<Expected> expected;
    } modes[] = {
        {4.0f,
         0,
         {{0x41200000, 0x41200000, 0},
          {0x41400000, 0x41400000, 0},
          {0x41380000, 0x41380000, 6},
          {0x413C001C, 0x413C0000, 3},
          {0x4124004D, 0x41240000, 6},
          {0x413A0054, 0x413A0000, 3},
          {0x4145004B, 0x41450000, 3},
          {0x41328057, 0x41328000, 6}}},
        {4.0f,
         1,
         {{0x41200000, 0x41200000, 0},
          {0x41400000, 0x41400000, 0},
          {0x41380000, 0x41380000, 6},
          {0x413C001C, 0x413C0000, 7},
          {0x4124004D, 0x41240000, 6},
          {0x413A0054, 0x413A0000, 3},
          {0x4145004B, 0x41450000, 7},
          {0x41328057, 0x41328000, 6}}},
        {13.0f,
         0,
         {{0x41200000, 0x41200000, 0},
          {0x41400000, 0x41400000, 0},
          {0x413D8000, 0x413D89D9, 6},
          {0x413DE02A, 0x413DEACB, 3},
          {0x41368084, 0x41368855, 6},
          {0x413A707E, 0x413A735C, 3},
          {0x413DC077, 0x413DC413, 3},
          {0x4139207D, 0x41392FC1, 6}}},
    };
    for (const Mode &mode : modes) {
        ExpMovingAverage ema(mode.period, 0.0f, mode.bands);
        ema.Reset();
        for (std::size_t i = 0; i < days.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "period " << mode.period << " bands "
                                            << int(mode.bands) << " day " << i + 1);
            const Day &day = days[i];
            const float result = day.op == 'S'   ? ema.Start(day.x)
                                 : day.op == 'A' ? ema.Add(day.x)
                                                 : ema.ReplaceLast(day.x);
            EXPECT_EQ(floatBits(result), mode.expected[i].result);
            EXPECT_EQ(floatBits(ema.ema()), mode.expected[i].ema);
            EXPECT_EQ(ema.state(), mode.expected[i].state);
        }
    }
}

TEST(ExpMovingAverage, FactorAndName)
{
    EXPECT_EQ(ExpMovingAverage::AlphaFor(1.0f), 1.0f);
    EXPECT_EQ(ExpMovingAverage::AlphaFor(0.5f), 0.5f);
    EXPECT_EQ(floatBits(ExpMovingAverage::AlphaFor(13.0f)), 0x3E1D89D9u);
    EXPECT_EQ(ExpMovingAverage(13.0f, 0.0f, 0).GetName(), "EM0.1538");
    EXPECT_EQ(ExpMovingAverage(4.0f, 0.0f, 0).GetName(), "EM0.5");
    // 20 / period x 0.1 in x87 extended precision rounds to the same float as in double.
    for (int quarters = 5; quarters <= 20000; ++quarters) {
        const float period = quarters / 4.0f;
        const float extended = static_cast<float>(20.0L / period * static_cast<long double>(0.1));
        ASSERT_EQ(ExpMovingAverage::AlphaFor(period), extended) << period;
    }
    // Period 1 follows the input; the constructed initial value is the average before Start.
    ExpMovingAverage follower(1.0f, 7.0f, 0);
    EXPECT_EQ(follower.ema(), 7.0f);
    follower.Start(3.0f);
    EXPECT_EQ(follower.ema(), 3.0f);
    follower.Add(5.5f);
    EXPECT_EQ(follower.ema(), 5.5f);
}

// A week fed as Add on its first day and ReplaceLast on every later day gives the same results as
// feeding only each week's last value with Add.
TEST(ExpMovingAverage, ReplaceLastEqualsFeedingTheFinalValue)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/CPU.csv", 800);
    for (std::uint8_t bands : {0, 1}) {
        ExpMovingAverage weekly(12.0f, 0.0f, bands), direct(12.0f, 0.0f, bands);
        for (std::size_t i = 0; i < bars.size(); i += 5) {
            const std::size_t end = std::min(bars.size(), i + 5);
            float weeklyResult = i == 0 ? weekly.Start(bars[i].close) : weekly.Add(bars[i].close);
            for (std::size_t j = i + 1; j < end; ++j)
                weeklyResult = weekly.ReplaceLast(bars[j].close);
            const float directResult = i == 0 ? direct.Start(bars[end - 1].close)
                                              : direct.Add(bars[end - 1].close);
            ASSERT_EQ(floatBits(weeklyResult), floatBits(directResult)) << "day " << i;
            ASSERT_EQ(weekly.state(), direct.state()) << "day " << i;
        }
    }
}

// Against ema += 2/period x (x - ema) in double from the first close, and the band against the root
// mean square of (close - ema) over every day (Start's day counting as a deviation of 0). Over 3000 days
// of ANZ the float average stays within 1e-6 of the double one (relative, 4e-7 seen: the recursion
// forgets its rounding errors) and the packed band within its quantisation step plus 1e-5 relative.
TEST(ExpMovingAverage, MatchesDoubleRecursion)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/ANZ.csv", 3000);
    for (float period : {2.0f, 12.0f, 26.0f, 45.0f}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        ExpMovingAverage ema(period, 0.0f, 1);
        const double alpha = 2.0 / period;
        double reference = bars[0].close, squares = 0;
        ema.Start(bars[0].close);
        for (std::size_t i = 1; i < bars.size(); ++i) {
            const float result = ema.Add(bars[i].close);
            reference += alpha * (bars[i].close - reference);
            squares += (bars[i].close - reference) * (bars[i].close - reference);
            ASSERT_LE(std::fabs(ema.ema() - reference), 1e-6 * reference) << "day " << i;
            if (i == 1)
                continue; // the first band after Reset is 0
            float average, bandWidth;
            const float step = std::fabs(UnpackValuePair(result, average, bandWidth));
            const double band = std::sqrt(squares / static_cast<double>(i + 1));
            ASSERT_LE(std::fabs(bandWidth - band), step + 1e-5 * reference) << "day " << i;
        }
    }
}

} // namespace
} // namespace qb
