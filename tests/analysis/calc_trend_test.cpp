// The calculators' common parts: signal letters of every state and the short number text of names.
#include "analysis/calc_trend.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(CalcTrend, SignalCodeOfEveryState)
{
    const char *letters = "HBSBBSSHHBSHBBSSBSHHHBHHS"; // states 0..24
    // The three leading NULs pad indices 0 to 2 so that trends[state] lines up with the state
    // number; only states 3 to 8 ever read it.
    const char *trends = "\0\0\0UDUDUD";               // states 3..8 carry a trend letter
    for (int state = 0; state <= 24; ++state) {
        // The expected code has the signal letter in the low byte and, for states 3 to 8 only, the
        // trend letter shifted into the second byte.
        const SignalCode expected = letters[state]
                                    | (state >= 3 && state <= 8 ? trends[state] << 8 : 0);
        EXPECT_EQ(signalCodeOf(state), expected) << state;
    }
    // Two states written out literally, so that a slip shared by both tables cannot hide.
    EXPECT_EQ(signalCodeOf(3), 'B' | 'U' << 8);
    EXPECT_EQ(signalCodeOf(8), 'H' | 'D' << 8);
    // Any state outside 0..24, whether negative or far too large, gives a single space.
    for (int state : {25, 26, 1000, -1, -100})
        EXPECT_EQ(signalCodeOf(state), ' ') << state;
}

TEST(CalcTrend, ShortNumberText)
{
    struct Case
    {
        double value;
        const char *text;
    } cases[] = {
        {0.1, "0.1"},
        {0.02, "0.02"},
        {1.0, "1."},
        {12.0, "12."},
        {0.153846, "0.1538"},
        {0.2, "0.2"},
        {2.5, "2.5"},
        {0.0012345, "0.00123"},
        {-0.5, "_.5"},
        {-3.25, "_3.25"},
        {12345.0, "1234"},
        {99.99, "99.99"},
        {1.99999, "2."},
        {0.5, "0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortNumberText(c.value), c.text) << c.value;
}

} // namespace
} // namespace qb
