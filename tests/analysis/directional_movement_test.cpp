// Directional movement: worked days as exact bit patterns, the warm-up timeline, flat and tied moves,
// corrections, the state text, and a cross-check against Wilder's system computed in double.
#include "analysis/directional_movement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/packed_value.h"
#include "price_series_support.h"

namespace qb {
namespace {

TEST(DirectionalMovement, WorkedDays)
{
    // Period 3: stage 1 ends on day 3, +DI and -DI come on day 4, the first ADX on day 6 and states from
    // day 7. Days 3 and 7 are each corrected once (a correction tests no rise of the ADX).
    struct Day
    {
        char op;
        float low, high, close;
        std::uint32_t packed, plusDI, minusDI, adx;
        std::int32_t state;
    } days[] = {
        {'A', 10.0f, 11.0f, 10.5f, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000, 0},
        {'A', 10.4f, 11.6f, 11.2f, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000, 0},
        {'A', 11.0f, 12.0f, 11.8f, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000, 0},
        {'R', 10.9f, 12.2f, 12.0f, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000, 0},
        {'A', 11.5f, 12.6f, 12.4f, 0xBF800000, 0x420BCE4B, 0x00000000, 0xBF800000, 0},
        {'A', 12.1f, 13.0f, 12.2f, 0xBF800000, 0x421685CB, 0x00000000, 0xBF800000, 0},
        {'A', 11.6f, 12.5f, 11.9f, 0x47912B16, 0x41D38168, 0x418430E2, 0x4294B7CB, 0},
        {'A', 11.2f, 12.0f, 11.4f, 0x47562343, 0x41977232, 0x41D03D10, 0x425B57E1, 0},
        {'R', 11.0f, 12.1f, 11.3f, 0x4764F94D, 0x4188DF0B, 0x41EF865B, 0x426AA77D, 2},
        {'A', 11.6f, 12.9f, 12.7f, 0x473FEB2C, 0x41FB54CC, 0x41875515, 0x42446FA4, 0},
        {'A', 12.4f, 13.5f, 13.2f, 0x47456B1F, 0x421A50C4, 0x413AD8D1, 0x424A53A1, 1},
        {'A', 12.6f, 12.8f, 12.7f, 0x47494B17, 0x41F63DB8, 0x41151365, 0x424E40F4, 1},
    };
    DirectionalMovement dm(3);
    for (const Day &day : days) {
        SCOPED_TRACE(testing::Message()
                     << day.op << " " << day.low << " " << day.high << " " << day.close);
        const float result = day.op == 'A' ? dm.Add3(day.low, day.high, day.close)
                                           : dm.ReplaceLast(day.low, day.high, day.close);
        EXPECT_EQ(floatBits(result), day.packed);
        EXPECT_EQ(floatBits(dm.GetPackedValue()), day.packed);
        EXPECT_EQ(floatBits(dm.GetPlusDI()), day.plusDI);
        EXPECT_EQ(floatBits(dm.GetMinusDI()), day.minusDI);
        EXPECT_EQ(floatBits(dm.adx()), day.adx);
        EXPECT_EQ(dm.state(), day.state);
    }
    // The operation table's other slots: -DI and +DI whatever the arguments, Start passes its argument.
    EXPECT_EQ(dm.Add(99.0f), dm.GetMinusDI());
    EXPECT_EQ(dm.Add2(1.0f, 2.0f), dm.GetPlusDI());
    EXPECT_EQ(dm.Start(7.5f), 7.5f);
}

TEST(DirectionalMovement, WarmUpTimelineOfPeriod14)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/JBH.csv", 40);
    DirectionalMovement dm(14);
    for (int day = 1; day <= 40; ++day) {
        const test::DayBar &bar = bars[day - 1];
        const float packed = dm.Add3(bar.low, bar.high, bar.close);
        SCOPED_TRACE(testing::Message() << "day " << day);
        if (day <= 14) {
            EXPECT_EQ(dm.GetPlusDI(), kNoValue);
            EXPECT_EQ(dm.GetMinusDI(), kNoValue);
        } else {
            EXPECT_GE(dm.GetPlusDI(), 0.0f);
            EXPECT_GE(dm.GetMinusDI(), 0.0f);
        }
        EXPECT_EQ(packed == kNoValue, day < 28);
        if (day <= 28) {
            EXPECT_EQ(dm.state(), 0);
        }
    }
}

TEST(DirectionalMovement, FlatDaysAndTiedMoves)
{
    // A flat series keeps the smoothed true range 0: +DI, -DI and DX are 0, so is the first ADX.
    DirectionalMovement flat(3);
    for (int day = 1; day <= 10; ++day) {
        const float packed = flat.Add3(10, 10, 10);
        if (day >= 4) {
            EXPECT_EQ(flat.GetPlusDI(), 0.0f);
            EXPECT_EQ(flat.GetMinusDI(), 0.0f);
        }
        EXPECT_EQ(packed, day >= 6 ? 0.0f : kNoValue) << day;
        EXPECT_EQ(flat.state(), 0);
    }
    // Day 2 rises and falls by the same amount: the move counts as down; day 3 moves neither way.
    DirectionalMovement tied(2);
    tied.Add3(10, 12, 11);
    tied.Add3(9, 13, 11);
    tied.Add3(10, 12, 11);
    EXPECT_EQ(tied.GetPlusDI(), 0.0f);
    EXPECT_GT(tied.GetMinusDI(), 0.0f);
}

TEST(DirectionalMovement, PrintStateListsEveryField)
{
    DirectionalMovement dm(14);
    EXPECT_EQ(
        dm.PrintState(),
        "5,14,0,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
        "0.000000,0.000000,-1.000000,-1.000000,0,0,0.000000,0.000000,0.000000,0.000000,-1.000000,"
        "-1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0,0,0,0,"
        "0\r\n");
    dm.Add3(10.5f, 12.25f, 11.0f);
    dm.Add3(10.0f, 11.5f, 10.75f);
    const std::string text = dm.PrintState();
    // previous close and its copy, then the counts after the saved ADX
    EXPECT_EQ(text.substr(0, 36), "5,14,0,0.000000,10.750000,11.000000,");
    EXPECT_NE(text.find(",-1.000000,-1.000000,2,0,"), std::string::npos) << text;
    EXPECT_EQ(dm.GetName(), "DM14");
}

// Wilder's directional movement in double, with this system's two conventions: the first day counts
// its range and no move, and a rise equal to the fall counts as a fall.
struct WilderDm
{
    explicit WilderDm(int period)
        : n(period)
    {}
    void add(double low, double high, double close)
    {
        ++day;
        double tr = high - low, plus = 0, minus = 0;
        if (day > 1) {
            tr = std::max({tr, std::fabs(high - lastClose), std::fabs(low - lastClose)});
            const double up = std::max(high - lastHigh, 0.0), down = std::max(lastLow - low, 0.0);
            (up > down ? plus : minus) = up > down ? up : down;
        }
        lastHigh = high;
        lastLow = low;
        lastClose = close;
        if (day <= n) {
            trSum += tr;
            plusSum += plus;
            minusSum += minus;
            return;
        }
        trSum += tr - trSum / n;
        plusSum += plus - plusSum / n;
        minusSum += minus - minusSum / n;
        plusDI = 100 * plusSum / trSum;
        minusDI = 100 * minusSum / trSum;
        const double dx = 100 * std::fabs(plusDI - minusDI) / (plusDI + minusDI);
        if (day <= 2 * n) {
            dxSum += dx;
            if (day == 2 * n)
                adx = dxSum / n;
        } else {
            adx = (adx * (n - 1) + dx) / n;
        }
    }
    int n, day = 0;
    double lastHigh = 0, lastLow = 0, lastClose = 0, trSum = 0, plusSum = 0, minusSum = 0,
           dxSum = 0;
    double plusDI = 0, minusDI = 0, adx = 0;
};

// Over 3000 days of JBH, +DI, -DI (from day N+1) and ADX (from day 2N) stay within 1e-4 points of
// the double system (1e-5 seen), and the packed value decodes to its numbers cut to tenths (ADX) and
// rounded to whole points (the lines).
TEST(DirectionalMovement, MatchesWilderReference)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/JBH.csv", 3000);
    for (int period : {2, 3, 14, 45}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        DirectionalMovement dm(static_cast<std::uint32_t>(period));
        WilderDm reference(period);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const float packed = dm.Add3(bars[i].low, bars[i].high, bars[i].close);
            reference.add(bars[i].low, bars[i].high, bars[i].close);
            const int day = static_cast<int>(i) + 1;
            if (day <= period)
                continue;
            ASSERT_NEAR(dm.GetPlusDI(), reference.plusDI, 1e-4) << "day " << day;
            ASSERT_NEAR(dm.GetMinusDI(), reference.minusDI, 1e-4) << "day " << day;
            if (day < 2 * period)
                continue;
            ASSERT_NEAR(dm.adx(), reference.adx, 1e-4) << "day " << day;
            float adx;
            int plusDI, minusDI;
            UnpackDirectionalMovement(packed, adx, plusDI, minusDI);
            ASSERT_NEAR(adx, std::min(std::trunc(reference.adx * 10) / 10, 99.9), 0.1 + 1e-6)
                << "day " << day;
            ASSERT_LE(std::abs(plusDI - std::min(reference.plusDI, 99.0)), 0.5 + 1e-3)
                << "day " << day;
            ASSERT_LE(std::abs(minusDI - std::min(reference.minusDI, 99.0)), 0.5 + 1e-3)
                << "day " << day;
        }
    }
}

// A day fed with other prices and then corrected ends where feeding the correct day would, up to the
// float roundings of the running sums (within 1e-4 points).
TEST(DirectionalMovement, CorrectionUndoesTheDay)
{
    const std::vector<test::DayBar> bars = test::loadPriceSeries("asx/JBH.csv", 400);
    for (std::uint32_t period : {3u, 14u}) {
        DirectionalMovement corrected(period), direct(period);
        corrected.Add3(bars[0].low, bars[0].high, bars[0].close);
        direct.Add3(bars[0].low, bars[0].high, bars[0].close);
        for (std::size_t i = 1; i < bars.size(); ++i) {
            const test::DayBar &bar = bars[i];
            corrected.Add3(bar.low * 0.98f, bar.high * 1.01f, bar.close * 1.02f);
            corrected.ReplaceLast(bar.low, bar.high, bar.close);
            direct.Add3(bar.low, bar.high, bar.close);
            ASSERT_NEAR(corrected.GetPlusDI(), direct.GetPlusDI(), 1e-4) << "day " << i;
            ASSERT_NEAR(corrected.GetMinusDI(), direct.GetMinusDI(), 1e-4) << "day " << i;
            ASSERT_NEAR(corrected.adx(), direct.adx(), 1e-4) << "day " << i;
        }
    }
}

} // namespace
} // namespace qb
