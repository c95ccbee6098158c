// State records of the calculators: feeding k days, writing the state, reading it into a fresh object
// and going on gives bit for bit the results and the final state of an uninterrupted run; SkipState lands
// on the next record; short, corrupt and foreign records are refused without reading past anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "analysis/directional_movement.h"
#include "analysis/exp_moving_average.h"
#include "analysis/macd.h"
#include "analysis/moving_average.h"
#include "analysis/packed_value.h"
#include "analysis/parabolic.h"
#include "analysis/relative_strength_index.h"
#include "analysis/volatility_system.h"
#include "platform/binary_io.h"
#include "price_series_support.h"

namespace qb {
namespace {

using test::DayBar;
using Bytes = std::vector<std::uint8_t>;

// One call of a feeding sequence: 'S' the first day, 'A' the next day, 'R' a correction of the last.
struct Step
{
    char op;
    DayBar bar;
};

// Real days, each fourth and seventh day followed by a correction with other prices, and the first day
// corrected too (as a week in progress is fed).
std::vector<Step> stepsFrom(const std::vector<DayBar> &bars)
{
    // Each bar gives one 'S' or 'A' step, and some bars give a second 'R' step, so the steps
    // outnumber the bars.
    std::vector<Step> steps;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        steps.push_back({i == 0 ? 'S' : 'A', bars[i]});
        // Corrections follow bars 0, 4, 7, 11, 14, 18 and so on, so the very first day is
        // corrected right after Start.
        if (i % 7 == 0 || i % 7 == 4) {
            DayBar corrected = bars[i];
            // Every price and the volume are moved, so a correction changes the running sums of
            // each calculator, whichever inputs it reads.
            corrected.close *= 1.004f;
            corrected.low *= 0.997f;
            corrected.high *= 1.006f;
            corrected.volume += 1000.0f;
            steps.push_back({'R', corrected});
        }
    }
    return steps;
}

const std::vector<Step> &realSteps()
{
    // The series is loaded and turned into steps once and then shared by every test; the tests
    // only read it.
    static const std::vector<Step> steps = stepsFrom(test::loadPriceSeries("asx/BHP.csv", 400));
    return steps;
}

template<typename Calc>
Bytes stateOf(const Calc &calc)
{
    // Whatever WriteState puts into the writer becomes the record bytes that the tests compare and
    // read back.
    BufferWriter out;
    calc.WriteState(out);
    return out.take();
}

// Cut points: every early day, around one and two periods, and a spread over the rest.
std::set<std::size_t> cutsFor(std::size_t period, std::size_t count)
{
    std::set<std::size_t> cuts;
    // Every cut from 0 to 9 covers an empty object, a record taken right after Start or after a
    // correction, and the early warm-up.
    for (std::size_t k = 0; k <= 9; ++k)
        cuts.insert(k);
    for (std::size_t base : {period, 2 * period, 3 * period})
        for (std::size_t k = base > 2 ? base - 2 : 0; k <= base + 3; ++k)
            cuts.insert(k);
    // A cut every 41 steps spreads checks over the rest of the series without trying every step.
    for (std::size_t k = 0; k < count; k += 41)
        cuts.insert(k);
    cuts.insert(count);
    // Cut points near three periods can pass the step count on a short series; any cut beyond it
    // is dropped.
    std::erase_if(cuts, [count](std::size_t k) { return k > count; });
    return cuts;
}

template<typename Calc>
struct StateCase
{
    // Builds a fresh calculator with the case's parameters, so every run starts from the same
    // object.
    std::function<Calc()> make;
    // Feeds one step and returns the calculator's result for it.
    std::function<float(Calc &, const Step &)> feed;
    // The period is used only to choose cut points.
    std::size_t period;
    // The size of a record written now; the round trip requires this size at every cut.
    std::size_t recordSize;
    // Reading a record written now as an older version: how many bytes that version lacks at the end,
    // and whether the run still goes on bit for bit without them.
    int readVersion = 5;
    std::size_t olderVersionLacks = 0;
    bool continuesExactly = true;
};

template<typename Calc>
void expectRoundTrip(const StateCase<Calc> &c, const std::vector<Step> &steps)
{
    // The uninterrupted reference run: its results are kept as bit patterns, so the runs that are
    // split and resumed must match exactly rather than within a tolerance.
    Calc whole = c.make();
    std::vector<std::uint32_t> results;
    for (const Step &step : steps)
        results.push_back(floatBits(c.feed(whole, step)));
    const Bytes finalState = stateOf(whole);

    for (std::size_t cut : cutsFor(c.period, steps.size())) {
        SCOPED_TRACE(testing::Message() << "cut after " << cut << " steps");
        Calc first = c.make();
        for (std::size_t i = 0; i < cut; ++i)
            c.feed(first, steps[i]);
        Bytes record = stateOf(first);
        // The record size must not depend on how far the object was fed.
        ASSERT_EQ(record.size(), c.recordSize);
        // Dropping the trailing bytes turns a current record into the layout of the older version
        // being read.
        record.resize(record.size() - c.olderVersionLacks);
        // The sentinel byte is left over only if the reader stops exactly at the end of the record
        // and reads nothing beyond it.
        record.push_back(0xA5); // the next record's first byte

        BufferReader skipper(record);
        // SkipState has to reach the same place as ReadState without building an object, so
        // records that follow can still be found.
        ASSERT_TRUE(Calc::SkipState(skipper, c.readVersion));
        EXPECT_EQ(skipper.remaining(), 1u);

        Calc second = c.make();
        BufferReader reader(record);
        ASSERT_TRUE(second.ReadState(reader, c.readVersion));
        EXPECT_EQ(reader.remaining(), 1u);
        // When a version lacks fields that later results depend on, only parsing and the stopping
        // place are checked.
        if (!c.continuesExactly)
            continue;
        for (std::size_t i = cut; i < steps.size(); ++i)
            ASSERT_EQ(floatBits(c.feed(second, steps[i])), results[i]) << "step " << i;
        // The final state is compared only when nothing was cut from the record.
        if (c.olderVersionLacks == 0) {
            EXPECT_EQ(stateOf(second), finalState);
        }
    }
}

// Every shorter prefix of a record is refused, and the object is left as Reset leaves it.
template<typename Calc>
void expectShortRecordsRefused(const StateCase<Calc> &c, const std::vector<Step> &steps)
{
    Calc fed = c.make();
    // The object is fed up to three periods plus five steps, so the record holds warmed-up values
    // instead of the defaults.
    for (std::size_t i = 0; i < std::min<std::size_t>(steps.size(), 3 * c.period + 5); ++i)
        c.feed(fed, steps[i]);
    Bytes record = stateOf(fed);
    // Prefixes are taken of the record as the tested version lays it out.
    record.resize(record.size() - c.olderVersionLacks);
    Calc reset = c.make();
    reset.Reset();
    const Bytes resetState = stateOf(reset);
    // Every length from 0 up to one byte short of the whole record is tried.
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
        const Bytes prefix(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
        Calc calc = c.make();
        BufferReader reader(prefix);
        ASSERT_FALSE(calc.ReadState(reader, c.readVersion));
        // A refused read must leave no part of the record behind: the object must equal one that
        // Reset has just cleared.
        ASSERT_EQ(stateOf(calc), resetState);
        BufferReader skipper(prefix);
        ASSERT_FALSE(Calc::SkipState(skipper, c.readVersion));
    }
}

// 'S' starts, 'A' adds, and any other op, which is only ever 'R', replaces the last value.
float feedClose(MovingAverage &ma, const Step &s)
{
    return s.op == 'S'   ? ma.Start(s.bar.close)
           : s.op == 'A' ? ma.Add(s.bar.close)
                         : ma.ReplaceLast(s.bar.close);
}
float feedVolume(MovingAverage &ma, const Step &s)
{
    return s.op == 'S'   ? ma.Start(s.bar.volume)
           : s.op == 'A' ? ma.Add(s.bar.volume)
                         : ma.ReplaceLast(s.bar.volume);
}

StateCase<MovingAverage> movingAverageCase(std::uint32_t period,
                                           float multiplier,
                                           bool volume,
                                           int version = 5)
{
    // Every case computes its record size for version 5, and older versions subtract from that
    // size.
    StateCase<MovingAverage> c{[=] { return MovingAverage(period, multiplier, 1); },
                               volume ? feedVolume : feedClose,
                               period,
                               MovingAverage::RecordSize(period, 5)};
    c.readVersion = version;
    if (version <= 1) {
        // A version 1 record lacks the multiplier and one float per period: for period 14 that is
        // 4 + 56 = 60 bytes.
        c.olderVersionLacks = 4 + 4 * std::size_t{period}; // no multiplier, no average ring
        // Without those fields the run only goes on exactly when the multiplier is 0.
        c.continuesExactly = multiplier == 0.0f; // only the windowed band reads the average ring
    }
    return c;
}

TEST(CalculatorState, MovingAverageRoundTrip)
{
    for (std::uint32_t period : {2u, 3u, 14u, 45u}) {
        for (float multiplier : {0.0f, 1.5f, 2.0f}) {
            for (int version : {1, 5}) {
                SCOPED_TRACE(testing::Message() << "period " << period << " multiplier "
                                                << multiplier << " version " << version);
                expectRoundTrip(movingAverageCase(period, multiplier, false, version), realSteps());
            }
        }
        // The trace stays active until the end of this loop pass, so it tags only the volume case.
        SCOPED_TRACE("volume");
        expectRoundTrip(movingAverageCase(period, 2.0f, true), realSteps());
    }
}

StateCase<ExpMovingAverage> expMovingAverageCase(float period, std::uint8_t bands)
{
    return {[=] { return ExpMovingAverage(period, 0.0f, bands); },
            [](ExpMovingAverage &e, const Step &s) {
                return s.op == 'S'   ? e.Start(s.bar.close)
                       : s.op == 'A' ? e.Add(s.bar.close)
                                     : e.ReplaceLast(s.bar.close);
            },
            static_cast<std::size_t>(period),
            ExpMovingAverage::kRecordSize};
}

StateCase<Macd> macdCase(float signalPeriod)
{
    // Fed a pair that changes every day: the close and the middle of the day's range.
    return {[=] { return Macd(signalPeriod); },
            [](Macd &m, const Step &s) {
                // With the close and the middle of the range both changing every day, each Add2
                // and each correction moves both of the inputs.
                const float middle = (s.bar.low + s.bar.high) / 2;
                return s.op == 'R' ? m.ReplaceLast(s.bar.close, middle)
                                   : m.Add2(s.bar.close, middle);
            },
            static_cast<std::size_t>(signalPeriod),
            Macd::kRecordSize};
}

TEST(CalculatorState, ExponentialAverageAndMacdRoundTrip)
{
    for (float period : {2.0f, 3.0f, 14.0f, 45.0f}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        expectRoundTrip(expMovingAverageCase(period, 0), realSteps());
        expectRoundTrip(expMovingAverageCase(period, 1), realSteps());
        expectRoundTrip(macdCase(period), realSteps());
    }
}

StateCase<RelativeStrengthIndex> rsiCase(std::uint32_t period, int version = 5)
{
    StateCase<RelativeStrengthIndex> c{[=] { return RelativeStrengthIndex(period); },
                                       [](RelativeStrengthIndex &r, const Step &s) {
                                           return s.op == 'S'   ? r.Start(s.bar.close)
                                                  : s.op == 'A' ? r.Add(s.bar.close)
                                                                : r.ReplaceLast(s.bar.close);
                                       },
                                       period,
                                       RelativeStrengthIndex::RecordSize(period, 5)};
    c.readVersion = version;
    if (version <= 2) {
        // A version 2 record is 8 bytes shorter than a version 5 record.
        c.olderVersionLacks = 8;    // no turning levels
        c.continuesExactly = false; // the swings would miss them
    }
    return c;
}

StateCase<DirectionalMovement> dmCase(std::uint32_t period)
{
    return {[=] { return DirectionalMovement(period); },
            [](DirectionalMovement &d, const Step &s) {
                return s.op == 'R' ? d.ReplaceLast(s.bar.low, s.bar.high, s.bar.close)
                                   : d.Add3(s.bar.low, s.bar.high, s.bar.close);
            },
            period,
            DirectionalMovement::kRecordSize};
}

StateCase<Parabolic> parabolicCase(float step, float maximum)
{
    return {[=] { return Parabolic(step, maximum); },
            [](Parabolic &p, const Step &s) {
                return s.op == 'R' ? p.ReplaceLast(s.bar.low, s.bar.high)
                                   : p.Add2(s.bar.low, s.bar.high);
            },
            3,
            Parabolic::kRecordSize};
}

StateCase<VolatilitySystem> volatilityCase(std::uint32_t period, float factor)
{
    return {[=] { return VolatilitySystem(period, factor); },
            [](VolatilitySystem &v, const Step &s) {
                return s.op == 'R' ? v.ReplaceLast(s.bar.low, s.bar.high, s.bar.close)
                                   : v.Add3(s.bar.low, s.bar.high, s.bar.close);
            },
            period,
            VolatilitySystem::RecordSize(period)};
}

TEST(CalculatorState, OscillatorsRoundTrip)
{
    for (std::uint32_t period : {2u, 3u, 14u, 45u}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        expectRoundTrip(rsiCase(period), realSteps());
        expectRoundTrip(rsiCase(period, 2), realSteps());
        expectRoundTrip(dmCase(period), realSteps());
    }
}

TEST(CalculatorState, TradeToolsRoundTrip)
{
    for (const auto &[step, maximum] : {std::pair{0.02f, 0.2f}, std::pair{0.1f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        expectRoundTrip(parabolicCase(step, maximum), realSteps());
    }
    for (std::uint32_t period : {2u, 3u, 14u, 45u}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        expectRoundTrip(volatilityCase(period, 3.0f), realSteps());
        expectRoundTrip(volatilityCase(period, 1.5f), realSteps());
    }
}

TEST(CalculatorState, ShortRecordsAreRefused)
{
    // Together these cases cover each calculator class, and the short versions 1 and 2 as well.
    expectShortRecordsRefused(movingAverageCase(14, 2.0f, false), realSteps());
    expectShortRecordsRefused(movingAverageCase(3, 0.0f, false, 1), realSteps());
    expectShortRecordsRefused(expMovingAverageCase(12.0f, 1), realSteps());
    expectShortRecordsRefused(macdCase(9.0f), realSteps());
    expectShortRecordsRefused(rsiCase(14), realSteps());
    expectShortRecordsRefused(rsiCase(3, 2), realSteps());
    expectShortRecordsRefused(dmCase(14), realSteps());
    expectShortRecordsRefused(parabolicCase(0.02f, 0.2f), realSteps());
    expectShortRecordsRefused(volatilityCase(14, 3.0f), realSteps());
}

TEST(CalculatorState, RecordLayouts)
{
    // Field offsets of a moving average of period 2: kind, period, position ... rings, multiplier.
    MovingAverage ma(2, 1.5f, 1);
    ma.Start(10);
    ma.Add(12);
    ma.Add(14);
    const Bytes ma2 = stateOf(ma);
    // Field widths add up to 55 fixed bytes, plus two rings of two floats each (16 bytes), which
    // gives 71.
    ASSERT_EQ(ma2.size(), 71u);
    BufferReader r(ma2);
    std::int32_t kind, reserved, state;
    std::uint32_t period, position;
    float sum, previous, count, input0, input1, multiplier, average0, average1;
    std::uint8_t full, savedFull, bands;
    double squares, savedSquares;
    // The reads follow the layout in order, so a change to any field's width or place breaks this
    // chain.
    ASSERT_TRUE(r.i32(kind) && r.u32(period) && r.u32(position) && r.i32(reserved) && r.f32(sum)
                && r.u8(full) && r.u8(savedFull) && r.i32(state) && r.f32(previous) && r.u8(bands)
                && r.f32(count) && r.f64(squares) && r.f64(savedSquares) && r.f32(input0)
                && r.f32(input1) && r.f32(multiplier) && r.f32(average0) && r.f32(average1));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(period, 2u);
    EXPECT_EQ(position, 1u);
    // 26 is the sum of the two inputs still in the window, 12 and 14.
    EXPECT_EQ(sum, 26.0f);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(savedFull, 1);
    // 13 is that sum divided by the period of 2.
    EXPECT_EQ(previous, 13.0f);
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(count, 1.0f);
    EXPECT_EQ(squares, 1.0);
    EXPECT_EQ(savedSquares, 0.0);
    EXPECT_EQ(input0, 14.0f);
    EXPECT_EQ(input1, 12.0f);
    EXPECT_EQ(multiplier, 1.5f);
    EXPECT_EQ(average0, 13.0f);
    EXPECT_EQ(average1, 12.0f);

    // The exponential average after Start(4): kind, alpha, EMA, previous EMA, state, bands, count, sums,
    // last input, first-value flag.
    ExpMovingAverage ema(4.0f, 0.0f, 1);
    ema.Start(4.0f);
    // The 46 bytes are compared whole, so any change of order, width or encoding in this record
    // fails here.
    const Bytes expected = {2, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F, 0,    0, 0x80, 0x40, 0,    0, 0, 0,
                            0, 0, 0, 0, 1,    0,    0,    0x80, 0x3F, 0, 0,    0,    0,    0, 0, 0,
                            0, 0, 0, 0, 0,    0,    0,    0,    0,    0, 0,    0x80, 0x40, 1};
    EXPECT_EQ(stateOf(ema), expected);
    // MACD: last result, state, the two flags, then its signal line's record.
    Macd macd(3.0f);
    const Bytes macdState = stateOf(macd);
    // 10 bytes of its own fields, followed by the 46-byte record of its signal line.
    ASSERT_EQ(macdState.size(), 56u);
    EXPECT_EQ(Bytes(macdState.begin(), macdState.begin() + 10),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    // The kind of the embedded exponential average appears at offset 10, right after the two
    // flags.
    EXPECT_EQ(macdState[10], 2);
}

TEST(CalculatorState, MovingAverageKeepsItsRingAndReportsTheStoredPeriod)
{
    const std::vector<Step> &steps = realSteps();
    for (const auto &[stored, own] :
         {std::pair{45u, 14u}, std::pair{14u, 45u}, std::pair{1000u, 3u}}) {
        SCOPED_TRACE(testing::Message() << "stored " << stored << " own " << own);
        MovingAverage writer(stored, 2.0f, 1);
        for (std::size_t i = 0; i < 120; ++i)
            feedClose(writer, steps[i]);
        const Bytes record = stateOf(writer);
        MovingAverage reader(own, 2.0f, 1);
        BufferReader in(record);
        ASSERT_TRUE(reader.ReadState(in, 5));
        EXPECT_EQ(in.remaining(), 0u);
        // After the read the object reports the stored period, but keeps the ring it was built
        // with.
        EXPECT_EQ(reader.period(), stored);
        // Fed on, it stays inside its own ring (checked by the sanitizers) and still writes its own layout.
        for (std::size_t i = 120; i < 200; ++i)
            feedClose(reader, steps[i]);
        // The record it writes is still laid out for its own period, not for the stored one.
        EXPECT_EQ(stateOf(reader).size(), MovingAverage::RecordSize(own, 5));
        reader.Reset();
        // Reset goes back to the period the object was built with.
        EXPECT_EQ(reader.period(), own);
    }
}

TEST(CalculatorState, ForeignAndCorruptRecordsAreRefused)
{
    MovingAverage source(14, 1.5f, 1);
    for (std::size_t i = 0; i < 30; ++i)
        feedClose(source, realSteps()[i]);
    const Bytes good = stateOf(source);
    // Overwrites four bytes at the offset with the value, least significant byte first.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    struct Case
    {
        const char *what;
        Bytes record;
        // An upper bound on how many bytes the reader may consume before it refuses the record.
        std::int64_t consumedAtMost;
    } cases[] = {
        {"another kind", patched(0, 2), 8},
        {"period 0", patched(4, 0), 51},
        {"a period above 1000", patched(4, 1001), 8},
        {"a huge period", patched(4, 0xFFFFFFFF), 8},
        {"the position past the ring", patched(8, 14), static_cast<std::int64_t>(good.size())},
        {"a huge position", patched(8, 0x80000000), static_cast<std::int64_t>(good.size())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MovingAverage ma(14, 1.5f, 1);
        BufferReader in(c.record);
        EXPECT_FALSE(ma.ReadState(in, 5));
        EXPECT_LE(in.position(), c.consumedAtMost);
        // A refused record must leave the parameters the object was built with.
        EXPECT_EQ(ma.period(), 14u);
        EXPECT_EQ(ma.bandMultiplier(), 1.5f);
        for (std::size_t i = 0; i < 40; ++i)
            feedClose(ma, realSteps()[i]); // usable after the refusal
    }
    // Records of the fixed-size classes carry a kind too.
    ExpMovingAverage ema(12.0f, 0.0f, 1);
    Bytes emaRecord = stateOf(ema);
    // The first byte is the kind: 2 for this class (as RecordLayouts shows), and 1 is the kind of
    // a moving average.
    emaRecord[0] = 1;
    BufferReader in(emaRecord);
    EXPECT_FALSE(ema.ReadState(in, 5));
    // After the refusal, the alpha still comes from the period the object was built with.
    EXPECT_EQ(ema.alpha(), ExpMovingAverage::AlphaFor(12.0f));
}

// Little-endian uint32 written over a record's bytes.
Bytes patched(Bytes bytes, std::size_t offset, std::uint32_t value)
{
    // The same little-endian overwrite as the lambda above, but taking a copy of any record.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(CalculatorState, StoredPeriodsThatDifferFromTheObjects)
{
    const std::vector<Step> &steps = realSteps();
    // The calculator is taken by value, so a temporary can be fed and its record returned.
    auto fed = [&](auto calc, const auto &feed, std::size_t days) {
        for (std::size_t i = 0; i < days; ++i)
            feed(calc, steps[i]);
        return stateOf(calc);
    };
    // The RSI keeps its own rings and reports the stored period; fed on, it stays inside them.
    for (const auto &[stored, own] : {std::pair{45u, 14u}, std::pair{14u, 45u}, std::pair{2u, 3u}}) {
        SCOPED_TRACE(testing::Message() << "RSI stored " << stored << " own " << own);
        // The record comes from a calculator that was fed 20 steps with its own stored period.
        const Bytes record = fed(RelativeStrengthIndex(stored), rsiCase(stored).feed, 20);
        RelativeStrengthIndex rsi(own);
        BufferReader in(record);
        ASSERT_TRUE(rsi.ReadState(in, 5));
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(rsi.period(), stored);
        for (std::size_t i = 20; i < 120; ++i)
            rsiCase(own).feed(rsi, steps[i]);
        // After 100 more steps it still writes the size for its own period.
        EXPECT_EQ(stateOf(rsi).size(), RelativeStrengthIndex::RecordSize(own, 5));
    }
    // Directional movement takes the stored period over.
    {
        const Bytes record = fed(DirectionalMovement(45), dmCase(45).feed, 60);
        DirectionalMovement dm(14);
        BufferReader in(record);
        ASSERT_TRUE(dm.ReadState(in, 5));
        EXPECT_EQ(dm.period(), 45u);
        // A calculator built with period 45 and fed the same 60 steps is the reference that the
        // one read from the record must track bit for bit.
        DirectionalMovement direct(45);
        for (std::size_t i = 0; i < 60; ++i)
            dmCase(45).feed(direct, steps[i]);
        for (std::size_t i = 60; i < 100; ++i)
            EXPECT_EQ(floatBits(dmCase(45).feed(dm, steps[i])),
                      floatBits(dmCase(45).feed(direct, steps[i])));
    }
    // The volatility system takes a shorter stored period over, but refuses one its ring cannot hold.
    {
        // Five steps with period 7 and factor 2.5; the reader takes over both.
        const Bytes shorter = fed(VolatilitySystem(7, 2.5f), volatilityCase(7, 2.5f).feed, 5);
        VolatilitySystem vs(14, 3.0f);
        BufferReader in(shorter);
        ASSERT_TRUE(vs.ReadState(in, 5));
        EXPECT_EQ(vs.period(), 7u);
        EXPECT_EQ(vs.factor(), 2.5f);
        for (std::size_t i = 5; i < 60; ++i)
            volatilityCase(7, 2.5f).feed(vs, steps[i]);

        const Bytes longer = fed(VolatilitySystem(45, 3.0f), volatilityCase(45, 3.0f).feed, 20);
        BufferReader longIn(longer);
        // A period of 45 does not fit a ring built for 14, so the record is refused and the object
        // keeps 14 and 3.0.
        EXPECT_FALSE(vs.ReadState(longIn, 5));
        EXPECT_EQ(vs.period(), 14u);
        EXPECT_EQ(vs.factor(), 3.0f);
        for (std::size_t i = 0; i < 60; ++i)
            volatilityCase(14, 3.0f).feed(vs, steps[i]);
    }
}

TEST(CalculatorState, CorruptPositionsAndKindsAreRefused)
{
    const std::vector<Step> &steps = realSteps();
    // An RSI still filling its ring (10 of 13 entries), and a volatility system in its warm-up.
    RelativeStrengthIndex rsi(14);
    // The 9 steps cover only 7 days, because days 0 and 4 are each followed by a correction.
    for (std::size_t i = 0; i < 9; ++i)
        rsiCase(14).feed(rsi, steps[i]);
    const Bytes rsiRecord = stateOf(rsi);
    VolatilitySystem vs(14, 3.0f);
    for (std::size_t i = 0; i < 9; ++i)
        volatilityCase(14, 3.0f).feed(vs, steps[i]);
    const Bytes vsRecord = stateOf(vs);
    struct Case
    {
        const char *what;
        Bytes record;
        bool rsi;
    } cases[] = {
        {"RSI position past the ring", patched(rsiRecord, 8, 13), true},
        {"RSI earlier position past the ring", patched(rsiRecord, 12, 0x7FFFFFFF), true},
        {"RSI period 0", patched(rsiRecord, 4, 0), true},
        {"RSI period above 1000", patched(rsiRecord, 4, 5000), true},
        {"RSI of another kind", patched(rsiRecord, 0, 1), true},
        {"volatility position past the ring", patched(vsRecord, 64, 14), false},
        {"volatility period beyond the ring", patched(vsRecord, 56, 0xFFFFFFFF), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BufferReader in(c.record);
        if (c.rsi) {
            RelativeStrengthIndex reader(14);
            EXPECT_FALSE(reader.ReadState(in, 5));
            // A refused read must leave the object equal to one that was just built.
            EXPECT_EQ(stateOf(reader), stateOf(RelativeStrengthIndex(14)));
        } else {
            VolatilitySystem reader(14, 3.0f);
            EXPECT_FALSE(reader.ReadState(in, 5));
            VolatilitySystem fresh(14, 3.0f);
            EXPECT_EQ(stateOf(reader), stateOf(fresh));
        }
    }
    DirectionalMovement dm(14);
    // The kind field of a directional movement record is changed to 3, a kind this reader does not
    // accept.
    const Bytes foreign = patched(stateOf(dm), 0, 3);
    BufferReader in(foreign);
    EXPECT_FALSE(dm.ReadState(in, 5));
}

// After a record replaced the parameters, Reset brings back those the object was built with, so that
// resetting after a changed setting equals building new objects.
TEST(CalculatorState, ResetRestoresTheBuiltParameters)
{
    {
        MovingAverage ma(14, 1.5f, 1);
        // The record was written with another multiplier and no bands, and the read takes both
        // over.
        const Bytes record = stateOf(MovingAverage(14, 2.0f, 0));
        BufferReader in(record);
        ASSERT_TRUE(ma.ReadState(in, 5));
        EXPECT_EQ(ma.bandMultiplier(), 2.0f);
        EXPECT_EQ(ma.bands(), 0);
        ma.Reset();
        EXPECT_EQ(ma.bandMultiplier(), 1.5f);
        EXPECT_EQ(ma.bands(), 1);
    }
    {
        Macd macd(9.0f);
        const Bytes record = stateOf(Macd(5.0f));
        BufferReader in(record);
        ASSERT_TRUE(macd.ReadState(in, 5));
        // Reading the record replaces the signal line's alpha with the alpha for period 5.
        EXPECT_EQ(macd.signalLine().alpha(), ExpMovingAverage::AlphaFor(5.0f));
        macd.Reset();
        EXPECT_EQ(macd.signalLine().alpha(), ExpMovingAverage::AlphaFor(9.0f));
    }
    {
        DirectionalMovement dm(14);
        const Bytes record = stateOf(DirectionalMovement(11));
        BufferReader in(record);
        ASSERT_TRUE(dm.ReadState(in, 5));
        EXPECT_EQ(dm.period(), 11u);
        dm.Reset();
        EXPECT_EQ(dm.period(), 14u);
    }
    {
        Parabolic parabolic(0.02f, 0.2f);
        const Bytes record = stateOf(Parabolic(0.03f, 0.3f));
        BufferReader in(record);
        ASSERT_TRUE(parabolic.ReadState(in, 5));
        EXPECT_EQ(parabolic.step(), 0.03f);
        parabolic.Reset();
        EXPECT_EQ(parabolic.step(), 0.02f);
        EXPECT_EQ(parabolic.maximum(), 0.2f);
        // Reset also sets the acceleration back to the step the object was built with.
        EXPECT_EQ(parabolic.acceleration(), 0.02f);
    }
    {
        VolatilitySystem vs(14, 3.0f);
        const Bytes record = stateOf(VolatilitySystem(7, 2.0f));
        BufferReader in(record);
        ASSERT_TRUE(vs.ReadState(in, 5));
        vs.Reset();
        // A period of 7 was read from the record; Reset goes back to 14 and 3.0.
        EXPECT_EQ(vs.period(), 14u);
        EXPECT_EQ(vs.factor(), 3.0f);
    }
}

} // namespace
} // namespace qb
