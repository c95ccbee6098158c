// Simple moving average: worked days as exact bit patterns in every band mode, the warm-up, the band
// edges, ReplaceLast, and a cross-check against an exact mean and deviation on a real price history.
#include "analysis/moving_average.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

struct Day
{
    char op; // 'S' Start, 'A' Add, 'R' ReplaceLast
    float x;
};

float feed(MovingAverage &ma, const Day &day)
{
    switch (day.op) {
    case 'S':
        return ma.Start(day.x);
    case 'A':
        return ma.Add(day.x);
    default:
        return ma.ReplaceLast(day.x);
    }
}

TEST(MovingAverage, WorkedDaysInEveryBandMode)
{
    // Period 3 after Reset: the first average comes with the fourth value; day 7 corrects day 6.
    const std::vector<Day> days = {{'S', 10},
                                   {'A', 11},
                                   {'A', 12},
                                   {'A', 13},
                                   {'A', 15},
                                   {'A', 14},
                                   {'R', 16},
                                   {'A', 12},
                                   {'A', 11},
                                   {'A', 13},
                                   {'A', 13}};
    struct Expected
    {
        std::uint32_t bits;
        std::int32_t state;
    };
    struct Mode
    {
        float multiplier;
        std::uint8_t bands;
        std::vector<Expected> expected;
    } modes[] = {
        // one deviation over all days, no bands: the trend rules only
        {0.0f,
         0,
         {{0xBF800000, 0},
          {0xBF800000, 0},
          {0xBF800000, 0},
          {0x41400000, 3},
          {0x41555069, 3},
          {0x41600051, 7},
          {0x416AA05E, 3},
          {0x41655076, 6},
          {0x41500088, 6},
          {0x4140008B, 8},
          {0x4145507F, 3}}},
        // 1.5 and 2 deviations over the last 3 days, with bands
        {1.5f,
         1,
         {{0xBF800000, 0},
          {0xBF800000, 0},
          {0xBF800000, 0},
          {0x41400000, 3},
          {0x41555081, 7},
          {0x4160007A, 7},
          {0x416AA08E, 7},
          {0x416550C3, 8},
          {0x415000E4, 8},
          {0x414000EE, 8},
          {0x414550A7, 7}}},
        {2.0f,
         1,
         {{0xBF800000, 0},
          {0xBF800000, 0},
          {0xBF800000, 0},
          {0x41400000, 3},
          {0x415550AC, 7},
          {0x416000A3, 7},
          {0x416AA0BD, 7},
          {0x41655104, 8},
          {0x41500130, 8},
          {0x4140013E, 8},
          {0x414550DF, 7}}},
        // a negative multiplier: the last 3 days, not multiplied
        {-1.0f,
         1,
         {{0xBF800000, 0},
          {0xBF800000, 0},
          {0xBF800000, 0},
          {0x41400000, 3},
          {0x41555056, 3},
          {0x41600051, 7},
          {0x416AA05E, 7},
          {0x41655082, 6},
          {0x41500098, 6},
          {0x4140009F, 8},
          {0x4145506F, 7}}},
    };
    for (const Mode &mode : modes) {
        MovingAverage ma(3, mode.multiplier, mode.bands);
        ma.Reset();
        for (std::size_t i = 0; i < days.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "multiplier " << mode.multiplier << " day " << i + 1);
            const float result = feed(ma, days[i]);
            EXPECT_EQ(floatBits(result), mode.expected[i].bits);
            EXPECT_EQ(floatBits(ma.lastResult()), mode.expected[i].bits);
            EXPECT_EQ(ma.state(), mode.expected[i].state);
        }
    }
}

TEST(MovingAverage, PriceExactlyOnABandIsInside)
{
    // Period 2, one deviation over all days: day 4 has average 8.5 and band 0.5.
    for (const auto &[last, state] :
         {std::pair{9.0f, 8}, std::pair{std::nextafter(9.0f, 10.0f), 4}}) {
        MovingAverage ma(2, 0.0f, 1);
        ma.Start(9);
        ma.Add(9);
        ma.Add(8);
        float average, bandWidth;
        UnpackValuePair(ma.Add(last), average, bandWidth);
        EXPECT_EQ(average, 8.5f);
        EXPECT_EQ(ma.state(), state) << last;
    }
}

TEST(MovingAverage, PeriodOneReturnsTheInput)
{
    MovingAverage ma(1, 2.0f, 1);
    ma.Start(5.0f);
    for (float x : {7.0f, 3.5f, 9.25f, 9.25f}) {
        EXPECT_EQ(floatBits(ma.Add(x)), floatBits(PackValuePair(x, 0.0f)));
        EXPECT_EQ(floatBits(ma.ReplaceLast(x + 1)), floatBits(PackValuePair(x + 1, 0.0f)));
    }
}

TEST(MovingAverage, ReplaceLastInWarmUpOnlyChangesTheRing)
{
    MovingAverage corrected(3, 0.0f, 0), direct(3, 0.0f, 0);
    corrected.Start(10);
    EXPECT_EQ(corrected.ReplaceLast(30), kNoValue); // right after Start: the series starts from 30
    EXPECT_EQ(corrected.Add(11), kNoValue);
    EXPECT_EQ(corrected.ReplaceLast(20), kNoValue);
    EXPECT_EQ(corrected.GetLastInput(), 20.0f);
    direct.Start(30);
    direct.Add(20);
    for (float x : {12.0f, 13.0f, 14.0f, 9.0f})
        EXPECT_EQ(floatBits(corrected.Add(x)), floatBits(direct.Add(x))) << x;
    float average, bandWidth;
    UnpackValuePair(direct.lastResult(), average, bandWidth);
    EXPECT_EQ(average, 12.0f); // (13 + 14 + 9) / 3
}

TEST(MovingAverage, ReplaceLastTakesBackTheReplacedDeviation)
{
    // After a correction the band counts the corrected day once: the same band as feeding it directly.
    MovingAverage corrected(2, 0.0f, 0), direct(2, 0.0f, 0);
    for (MovingAverage *ma : {&corrected, &direct}) {
        ma->Start(10);
        ma->Add(12);
        ma->Add(11);
        ma->Add(15);
    }
    corrected.Add(20);
    const float replaced = corrected.ReplaceLast(13);
    const float fed = direct.Add(13);
    float replacedAverage, replacedBand, fedAverage, fedBand;
    UnpackValuePair(replaced, replacedAverage, replacedBand);
    UnpackValuePair(fed, fedAverage, fedBand);
    EXPECT_EQ(replacedAverage, fedAverage);
    EXPECT_EQ(replacedBand, fedBand);
}

TEST(MovingAverage, LastInputFollowsTheRing)
{
    MovingAverage ma(3, 0.0f, 0);
    EXPECT_EQ(ma.GetLastInput(), 0.0f);
    ma.Start(4);
    EXPECT_EQ(ma.GetLastInput(), 4.0f);
    ma.Add(5);
    ma.Add(6); // fills the ring: the position wraps to 0
    EXPECT_EQ(ma.GetLastInput(), 6.0f);
    ma.Add(7);
    EXPECT_EQ(ma.GetLastInput(), 7.0f);
    ma.ReplaceLast(8);
    EXPECT_EQ(ma.GetLastInput(), 8.0f);
}

TEST(MovingAverage, NameAndReset)
{
    MovingAverage ma(14, 1.5f, 1);
    EXPECT_EQ(ma.GetName(), "MA14");
    ma.Start(3);
    for (int i = 0; i < 20; ++i)
        ma.Add(static_cast<float>(i));
    EXPECT_NE(ma.lastResult(), kNoValue);
    ma.Reset();
    EXPECT_EQ(ma.lastResult(), kNoValue);
    EXPECT_EQ(ma.state(), 0);
    EXPECT_EQ(ma.GetLastInput(), 0.0f);
    // The first band width after Reset is 0 whatever the deviation.
    EXPECT_EQ(ma.BandWidth(5.0f), 0.0f);
    EXPECT_NE(ma.BandWidth(5.0f), 0.0f);
}

// The average against the exact mean of the last N closes, and the band against the root mean square of
// the price's deviations from its own day's average: over every day, or over the last N days times the
// multiplier. Over 3000 days of BHP the float running sum stays within 2e-5 of the exact mean (relative;
// 7e-6 seen), the packed average within its 11 mantissa bits, and the packed band within its
// quantisation step (L / 1023) plus 2e-5 relative (5e-6 seen).
TEST(MovingAverage, MatchesExactMeanAndDeviation)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/BHP.csv", 3000);
    for (std::uint32_t period : {3u, 14u, 45u}) {
        for (float multiplier : {0.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "period " << period << " multiplier " << multiplier);
            MovingAverage ma(period, multiplier, 1);
            std::deque<double> window;
            std::vector<double> deviations;
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const float close = bars[i].close;
                const float result = i == 0 ? ma.Start(close) : ma.Add(close);
                window.push_back(close);
                if (window.size() > period)
                    window.pop_front();
                if (i < period) {
                    ASSERT_EQ(result, kNoValue);
                    continue;
                }
                double mean = 0;
                for (double x : window)
                    mean += x;
                mean /= period;
                ASSERT_NE(result, kNoValue);
                float average, bandWidth;
                const float step = std::fabs(UnpackValuePair(result, average, bandWidth));
                ASSERT_LE(std::fabs(ma.average() - mean), 2e-5 * mean) << "day " << i;
                ASSERT_LE(std::fabs(average - mean), mean / 2048 + 2e-5 * mean) << "day " << i;

                deviations.push_back(close - mean);
                if (deviations.size() == 1)
                    continue; // the first band after Reset is 0
                // Windowed: the last N deviations over N (days of the warm-up count as 0); else all of them.
                const bool windowed = multiplier != 0.0f;
                const std::size_t n = windowed ? std::min<std::size_t>(period, deviations.size())
                                               : deviations.size();
                double sum = 0;
                for (std::size_t j = deviations.size() - n; j < deviations.size(); ++j)
                    sum += deviations[j] * deviations[j];
                const double expected = windowed ? std::sqrt(sum / period) * multiplier
                                                 : std::sqrt(sum / static_cast<double>(n));
                ASSERT_LE(std::fabs(bandWidth - expected), step + 2e-5 * mean) << "day " << i;
            }
        }
    }
}

} // namespace
} // namespace qb
