// The signal search's tests of one row, on values packed as the recalculation stores them: the worked
// moving-average and directional-movement examples, each technique's buy and sell sides, the volume
// filter, values without data and float bits that are no number, and the lights pattern.
#include "analysis/signal_tests.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "analysis/packed_value.h"

namespace qb {
namespace {

// Packs the signal letter into the low byte and the trend letter into the byte above it. A trend
// of 0 leaves only the letter, so code('B') and code('B', 0) are equal.
constexpr SignalCode code(char letter, char trend = 0)
{
    // Each letter is widened to SignalCode before the shift, so the trend letter lands in bits 8
    // to 15. For example, code('B', 'U') gives 0x42 | 0x5500 = 0x5542.
    return static_cast<SignalCode>(letter) | (static_cast<SignalCode>(trend) << 8);
}

// A row whose short-term volume average (5,000) passes a minimum of 1,000.
SignalRow liquidRow()
{
    // A default row has no values, which the tests below read as no data (see the short-term
    // request in the moving-average test).
    SignalRow row;
    // Only the short-term volume-average column is set. Its first value, 5000, is the one the
    // minimum-volume filter compares.
    row.values[kShortTerm][kVaColumn] = PackValuePair(5000.0f, 100.0f);
    return row;
}

SignalRequest request(SignalTechnique technique, bool buy, float percent, Term term = kShortTerm)
{
    // Fields in order are technique, buy side, term, percent and a minimum volume of 1000. That
    // minimum lies below the 5000 of liquidRow, so the filter passes unless a test changes it.
    return {technique, buy, term, percent, 1000};
}

struct Expected
{
    // data says whether the row held values the technique could test. hit says whether the signal
    // fired; every case here expects hit false whenever data is false.
    bool data, hit;
};

void expectOutcome(const SignalRow &row, const SignalRequest &r, Expected expected)
{
    // Runs testSignal once and checks both flags separately, so a failure shows which of the two
    // differs.
    const SignalOutcome outcome = testSignal(row, r);
    EXPECT_EQ(outcome.data, expected.data);
    EXPECT_EQ(outcome.hit, expected.hit);
}

TEST(SignalTests, MovingAverageSpreadThroughRealPacking)
{
    SignalRow row = liquidRow();
    row.price = 11;
    row.values[kLongTerm][kMa1Column] = PackValuePair(10.0f, 0.3f);
    row.values[kLongTerm][kMa2Column] = PackValuePair(10.4f, 0.3f); // decodes as 10.3984375
    // Both long-term averages carry a buy letter and a rising trend, and the price of 11 is above
    // both, so only the percent decides the buy.
    row.codes[kLongTerm][kMa1Column] = code('H', 'U');
    row.codes[kLongTerm][kMa2Column] = code('B', 'U');
    // 0.3984375 / 10.3984375 x 100 = 3.8317 %
    const struct
    {
        float percent;
        bool hit;
    } cases[] = {{5, true}, {3.84f, true}, {3.8f, false}, {3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        expectOutcome(row,
                      request(SignalTechnique::MovingAverage, true, c.percent, kLongTerm),
                      {true, c.hit});
    }
    // The short term reads its own (empty) columns; a sell needs falling averages and a lower price.
    expectOutcome(row, request(SignalTechnique::MovingAverage, true, 5), {false, false});
    // A sell on the same row has data, because the long-term columns are filled, but the letters
    // and the price still point up, so it does not hit.
    expectOutcome(row, request(SignalTechnique::MovingAverage, false, 5, kLongTerm), {true, false});
    row.codes[kLongTerm][kMa1Column] = code('S', 'D');
    row.codes[kLongTerm][kMa2Column] = code('S', 'D');
    // With falling letters on both averages and the price of 9 below both, the sell hits at 5 %.
    row.price = 9;
    expectOutcome(row, request(SignalTechnique::MovingAverage, false, 5, kLongTerm), {true, true});
    row.price = 10.2f; // between the averages
    expectOutcome(row, request(SignalTechnique::MovingAverage, false, 5, kLongTerm), {true, false});
}

// ADX must be strictly above 25: exactly 25 fails even with 100 %, and 25.1 passes. The two lines
// must also lie within the percent of each other.
TEST(SignalTests, DirectionalMovementNeedsAdxAboveTwentyFiveAndCloseLines)
{
    SignalRow row = liquidRow();
    row.codes[kShortTerm][kDmColumn] = code('B');
    // The first argument is the value the test name calls ADX; raising only it from 25 to 25.1 is
    // what turns the result.
    row.values[kShortTerm][kDmColumn] = PackDirectionalMovement(25.0f, 25.0f, 20.0f);
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, true, 100), {true, false});

    row.values[kShortTerm][kDmColumn] = PackDirectionalMovement(25.1f, 25.0f, 20.0f);
    // abs(20 - 25) / 25 = 20 % in real division
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, true, 25), {true, true});
    // A 20 % spread against a 20 % request hits, so equality counts as within.
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, true, 20), {true, true});
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, true, 10), {true, false});
    // The letter is 'B', so a sell misses even though the numbers pass; changing only the letter
    // to 'S' makes the same sell hit.
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, false, 25), {true, false});
    row.codes[kShortTerm][kDmColumn] = code('S');
    expectOutcome(row, request(SignalTechnique::DirectionalMovement, false, 25), {true, true});
}

TEST(SignalTests, BollingerBandsCompareTheUpperBandToBuyAndTheLowerToSell)
{
    SignalRow row = liquidRow();
    // The upper band of the second average is 10.2 plus about 0.5, roughly 10.7. The lower band of
    // the first is 10 - 0.4985 = 9.5015.
    row.values[kShortTerm][kMa1Column] = PackValuePair(10.0f, 0.5f); // band width decodes as 0.4985
    row.values[kShortTerm][kMa2Column] = PackValuePair(10.2f, 0.5f);
    row.codes[kShortTerm][kMa1Column] = code('B', 'U');
    row.codes[kShortTerm][kMa2Column] = code('B', 'U');
    const SignalRequest buy = request(SignalTechnique::BollingerBands, true, 5);
    // 10.8 is above the upper band of about 10.7, so the buy hits.
    row.price = 10.8f;
    expectOutcome(row, buy, {true, true});
    row.price = 10.6f; // above both averages, not above the upper band of the second
    expectOutcome(row, buy, {true, false});

    row.codes[kShortTerm][kMa1Column] = code('S', 'D');
    row.codes[kShortTerm][kMa2Column] = code('S', 'D');
    const SignalRequest sell = request(SignalTechnique::BollingerBands, false, 5);
    // 9.4 is below the lower band of 9.5015, so the sell hits.
    row.price = 9.4f;
    expectOutcome(row, sell, {true, true});
    row.price = 9.6f; // below both averages, not below the lower band of the first
    expectOutcome(row, sell, {true, false});
}

TEST(SignalTests, ExponentialAveragesUseTheirOwnColumns)
{
    SignalRow row = liquidRow();
    row.price = 11;
    // The second packed value is 0 here; the buy still hits, so this technique does not need it to
    // pass.
    row.values[kShortTerm][kEMa1Column] = PackValuePair(10.0f, 0);
    row.values[kShortTerm][kEMa2Column] = PackValuePair(10.2f, 0);
    row.codes[kShortTerm][kEMa1Column] = code('B', 'U');
    row.codes[kShortTerm][kEMa2Column] = code('B', 'U');
    expectOutcome(row, request(SignalTechnique::ExpMovingAverage, true, 5), {true, true});
    // The moving-average technique reads the MA columns, which this row leaves empty, so it
    // reports no data rather than a miss.
    expectOutcome(row, request(SignalTechnique::MovingAverage, true, 5), {false, false});
}

TEST(SignalTests, MacdAgainstItsSignalLine)
{
    SignalRow row = liquidRow();
    row.values[kLongTerm][kMacdColumn] = PackValuePair(1.0f, 0.96f); // 4 % apart
    const struct
    {
        bool buy;
        float percent;
        Expected expected;
    } cases[] = {{true, 5, {true, true}}, {true, 3, {true, false}}, {false, 5, {false, false}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buy << " " << c.percent);
        expectOutcome(row, request(SignalTechnique::Macd, c.buy, c.percent, kLongTerm), c.expected);
    }
    // With the MACD 0.03 below its signal line (about 3 % of 0.97), a sell within 5 % hits.
    row.values[kLongTerm][kMacdColumn] = PackValuePair(-1.0f, -0.97f); // below a rising signal line
    expectOutcome(row, request(SignalTechnique::Macd, false, 5, kLongTerm), {true, true});
    // -1.0 is no value yet, in buy and sell alike
    row.values[kLongTerm][kMacdColumn] = kNoValue;
    // Both sides report no data for the unset value, even with a 100 % tolerance.
    expectOutcome(row, request(SignalTechnique::Macd, false, 100, kLongTerm), {false, false});
    expectOutcome(row, request(SignalTechnique::Macd, true, 100, kLongTerm), {false, false});
}

TEST(SignalTests, StopsOfTheParabolicAndVolatilitySystems)
{
    // The same cases run against the parabolic and volatility columns, so both stop techniques are
    // held to one rule.
    for (const auto &[technique, column] :
         {std::pair{SignalTechnique::ParabolicSystem, kPsColumn},
          std::pair{SignalTechnique::VolatilitySystem, kVsColumn}}) {
        SCOPED_TRACE(static_cast<int>(technique));
        SignalRow row = liquidRow();
        row.price = 10;
        row.values[kShortTerm][column] = 9.8f; // 2 % below the price
        row.codes[kShortTerm][column] = code('B');
        // The 2 % gap hits at 2.1 % and misses at 1.9 %. A sell misses because the letter is 'B'.
        expectOutcome(row, request(technique, true, 2.1f), {true, true});
        expectOutcome(row, request(technique, true, 1.9f), {true, false});
        expectOutcome(row, request(technique, false, 2.1f), {true, false});
        row.values[kShortTerm][column] = kNoValue;
        // An unset stop gives no data even with a 1000 % tolerance.
        expectOutcome(row, request(technique, true, 1000), {false, false});
    }
}

TEST(SignalTests, RelativeStrengthNearItsLinesWithTheSignalLetter)
{
    // e = 5 % of 70 = 3.5 points: a buy from 30 up to 33.5, a sell from 66.5 up to 70.
    const struct
    {
        float rsi;
        char letter;
        bool buy;
        bool hit;
    } cases[] = {
        {30.0f, 'B', true, true},
        {33.4f, 'B', true, true},
        {33.6f, 'B', true, false},
        {29.9f, 'B', true, false},
        {32.0f, 'H', true, false},
        {32.0f, 'S', true, false},
        {70.0f, 'S', false, true},
        {66.6f, 'S', false, true},
        {66.4f, 'S', false, false},
        {70.1f, 'S', false, false},
        {68.0f, 'B', false, false},
    };
    // Each case builds a fresh row, so letters from one case never carry into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rsi << " " << c.letter << " " << c.buy);
        SignalRow row = liquidRow();
        row.values[kShortTerm][kRsiColumn] = PackRsiValue(c.rsi, 18);
        row.codes[kShortTerm][kRsiColumn] = code(c.letter);
        // Misses come from two sources: the wrong letter (an 'H', or an 'S' on a buy), or a value
        // outside the band, such as 29.9 below the line or 70.1 above it.
        expectOutcome(row, request(SignalTechnique::RelativeStrength, c.buy, 5), {true, c.hit});
    }
}

TEST(SignalTests, VolumeAverageByItsLetterAlone)
{
    SignalRow row = liquidRow();
    row.codes[kLongTerm][kVaColumn] = code('S');
    // The percent is 0, yet the 'S' letter alone makes the sell hit and the buy miss.
    expectOutcome(row, request(SignalTechnique::VolumeAverage, false, 0, kLongTerm), {true, true});
    expectOutcome(row, request(SignalTechnique::VolumeAverage, true, 0, kLongTerm), {true, false});
    // Break-out on the short term has no values in this row, so it reports no data.
    expectOutcome(row, request(SignalTechnique::BreakOut, false, 100), {false, false});
}

TEST(SignalTests, NothingIsTestedAtOrBelowTheMinimumVolume)
{
    SignalRow row = liquidRow();
    row.codes[kShortTerm][kVaColumn] = code('B');
    SignalRequest r = request(SignalTechnique::VolumeAverage, true, 10);
    // The filter is strict: an average of 5000 passes a minimum of 4999 but not a minimum of 5000.
    r.minimumVolume = 4999;
    expectOutcome(row, r, {true, true});
    r.minimumVolume = 5000;
    // Failing the filter gives no data, not just a miss.
    expectOutcome(row, r, {false, false});
    // the short-term average decides in a long-term search too
    r.term = kLongTerm;
    // The long-term letter is set, so the no-data result can only come from the short-term average
    // failing the filter.
    row.codes[kLongTerm][kVaColumn] = code('B');
    expectOutcome(row, r, {false, false});
}

TEST(SignalTests, FloatBitsThatAreNoNumberOrHugeNeverHit)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         floatFromBits(0xFFFFFFFF),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max()};
    for (const float value : bad) {
        // Each bad value is tried against a normal price and against a NaN price.
        for (const float price : {10.0f, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(testing::Message() << std::hex << floatBits(value) << " " << price);
            SignalRow row = liquidRow();
            row.price = price;
            for (std::size_t column = 0; column < kSignalColumnCount; ++column) {
                // The volume-average column is left alone so the filter still passes and each
                // technique reaches the bad value.
                if (column == kVaColumn)
                    continue;
                row.values[kShortTerm][column] = value;
                row.codes[kShortTerm][column] = code('B', 'U');
            }
            // Every technique except volume average is tried on both sides at two tolerances, and
            // none may hit.
            for (std::int32_t t = 0; t < kSignalTechniqueCount; ++t) {
                if (t == static_cast<std::int32_t>(SignalTechnique::VolumeAverage))
                    continue;
                for (const bool buy : {true, false})
                    for (const float percent : {10.0f, 50.0f})
                        EXPECT_FALSE(
                            testSignal(row, request(static_cast<SignalTechnique>(t), buy, percent))
                                .hit)
                            << t << (buy ? " buy " : " sell ") << percent;
            }
        }
        SignalRow volume;
        // A separate row tests the filter column itself. NaN compares false with 1000, and the
        // negative infinity and the lowest float are below it, so those three never hit.
        volume.values[kShortTerm][kVaColumn] = value;
        volume.codes[kShortTerm][kVaColumn] = code('B');
        const bool above = value > 1000.0f; // +inf and the largest float are above any minimum
        EXPECT_EQ(testSignal(volume, request(SignalTechnique::VolumeAverage, true, 10)).hit, above);
    }
}

TEST(SignalTests, LightsPattern)
{
    // The pattern's short-term positions follow the columns: 'B' at positions 0, 2, 5 and 7 for
    // directional movement, EMA 2, parabolic and volume average. The last position is the
    // long-term MACD.
    SignalRow row = liquidRow();
    // buy letters on short-term directional movement, EMA 2, parabolic and volume average
    for (SignalColumn c : {kDmColumn, kEMa2Column, kPsColumn, kVaColumn})
        row.codes[kShortTerm][c] = code('B', 'U');
    // The long-term MACD carries 'S', so a 'B' in the pattern's last position fails to match.
    row.codes[kLongTerm][kMacdColumn] = code('S');
    const struct
    {
        std::string pattern;
        std::int32_t minimumVolume;
        bool match;
    } cases[] = {
        {"B-B--B-B--------------", 1000, true},
        {"B-B--B-B--------------", 5000, false}, // volume filter
        {"B-B--B-B-------------B", 1000, false}, // long-term MACD reads 'S'
        {"B-B--B-B-------------S", 1000, true},
        {"B-B--B-B----------BB--", 1000, true}, // break-out positions are not compared
        {"BB", 1000, false},                    // short-term EMA 1 has no letter
        {"B-B", 1000, true},                    // the missing positions are '-'
        {"----------------------", 1000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        // A '-' accepts any letter, including none. The all-dash pattern matches, and a short
        // pattern behaves as if padded with dashes.
        EXPECT_EQ(matchesLights(row, c.pattern, c.minimumVolume), c.match);
    }
}

} // namespace
} // namespace qb
