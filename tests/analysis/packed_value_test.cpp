// Packed indicator values: the worked examples as exact bit patterns, the decoders, and the exhaustive
// round trip of the directional-movement form.
#include "analysis/packed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace qb {
namespace {

TEST(PackedValue, ValuePairExamples)
{
    struct Case
    {
        float first, second;
        std::uint32_t packed;
        std::uint32_t decodedFirst, decodedSecond, step;
    } cases[] = {
        // first larger: L = 10.0, q = trunc(0.25 x 1023) = 255
        {10.0f, 2.5f, 0x412000FF, 0x41200000, 0x401F87E2, 0x3C20280A},
        // second larger (bit 11), first positive while L is negative: decoded sign put right
        {2.0f, -8.0f, 0xC10008FF, 0x3FFF3FD0, 0xC1000000, 0xBC002008},
        // a zero second keeps only L; (0, 0) is 0.0
        {7.3f, 0.0f, 0x40E99000, 0x40E99000, 0x00000000, 0x3BE9CA73},
        {0.0f, 0.0f, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
        // equal magnitudes keep the first as L; ratio 1 gives q = 1023; bit 10 for the negative second
        {5.0f, -5.0f, 0x40A007FF, 0x40A00000, 0xC0A00000, 0x3BA0280A},
        {-3.25f, 1.5f, 0xC05001D8, 0xC0500000, 0x3FBFEFFC, 0xBB50340D},
        {-0.5f, -40.0f, 0xC2200C0C, 0xBEF03C0F, 0xC2200000, 0xBD20280A},
        // L loses the low 12 bits of 123.456
        {123.456f, 0.123f, 0x42F6E001, 0x42F6E000, 0x3DF71DC7, 0x3DF71DC7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
        const float packed = PackValuePair(c.first, c.second);
        EXPECT_EQ(floatBits(packed), c.packed);
        float first = 99.0f, second = 99.0f;
        const float step = UnpackValuePair(packed, first, second);
        EXPECT_EQ(floatBits(first), c.decodedFirst);
        EXPECT_EQ(floatBits(second), c.decodedSecond);
        EXPECT_EQ(floatBits(step), c.step);
    }
}

TEST(PackedValue, NoValueDecodesAsMinusOneAndZero)
{
    float first, second;
    const float step = UnpackValuePair(kNoValue, first, second);
    EXPECT_EQ(first, -1.0f);
    EXPECT_EQ(second, 0.0f);
    EXPECT_EQ(floatBits(step), 0xBA802008u); // -1/1023
}

TEST(PackedValue, RatioIsCappedAndNaNSafe)
{
    // L = 1.0 with its low bits cleared, the second a hair below the first: the ratio rounds up to 1023.
    EXPECT_EQ(floatBits(PackValuePair(floatFromBits(0x3F800FFF), floatFromBits(0x3F800FFE)))
                  & 0x3FFu,
              1023u);
    EXPECT_EQ(floatBits(PackValuePair(1.0f, 1.0f)) & 0x3FFu, 1023u);
    // NaN and infinite inputs give some pattern, never undefined behaviour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PackValuePair(nan, 1.0f);
    PackValuePair(1.0f, nan);
    EXPECT_EQ(floatBits(PackValuePair(inf, 5.0f)) & 0xFFFu, 0u);
}

TEST(PackedValue, ExceedsReadsTheFirstValue)
{
    struct Case
    {
        float packed;
        int threshold;
        bool exceeds;
    } cases[] = {
        {PackValuePair(5000.0f, 100.0f), 4999, true}, // first is L
        {PackValuePair(5000.0f, 100.0f), 5000, false},
        {PackValuePair(100.0f, 5000.0f), 97, true},   // first is the smaller: q x step
        {PackValuePair(100.0f, 5000.0f), 98, false},  // 20 x (5000/1023) = 97.75...
        {PackValuePair(100.0f, -5000.0f), 90, false}, // no sign correction: q x a negative step
        {kNoValue, -1, false},
        {kNoValue, -2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PackedFloatExceeds(c.packed, c.threshold), c.exceeds) << c.threshold;
}

TEST(PackedValue, RsiForm)
{
    const float rsi = 63.123456f;
    for (int state = 18; state <= 24; ++state) {
        const float packed = PackRsiValue(rsi, state);
        EXPECT_EQ(RsiStateOf(packed), state);
        EXPECT_EQ(floatBits(StripRsiState(packed)), floatBits(rsi) & ~7u);
    }
    // A state outside 18..24 never reaches the RSI's bits.
    EXPECT_EQ(floatBits(PackRsiValue(rsi, 0)) & ~7u, floatBits(rsi) & ~7u);
    EXPECT_EQ(floatBits(StripLow4Bits(floatFromBits(0x4287FFFF))), 0x4287FFF0u);
}

TEST(PackedValue, DirectionalMovementExamples)
{
    struct Case
    {
        float adx, plusDI, minusDI;
        std::uint32_t packed;
        int decodedAdxTenths, decodedPlus, decodedMinus;
    } cases[] = {
        {0.97f, 30.5f, 12.51f, 0x44688852, 9, 30, 13},   // 930.13: an exact half rounds down
        {100.0f, 99.2f, 98.7f, 0x47C34FFF, 999, 99, 99}, // every cap
        {99.9f, 0.0f, 0.0f, 0x47C31E00, 999, 0, 0},      // float 99.9 lies above 99.9
        {0.0f, 0.0f, 0.0f, 0x00000000, 0, 0, 0},
        {45.67f, 0.5f, 0.51f, 0x47322003, 456, 0, 1},
        {12.34f, 98.5f, 98.5f, 0x4641BBEC, 123, 98, 98}, // 98.5 is below the cap: the half rounds down
        {kNoValue, 5.0f, 5.0f, 0xBF800000, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.adx << " " << c.plusDI << " " << c.minusDI);
        const float packed = PackDirectionalMovement(c.adx, c.plusDI, c.minusDI);
        EXPECT_EQ(floatBits(packed), c.packed);
        if (c.decodedAdxTenths < 0)
            continue;
        float adx;
        int plus, minus;
        UnpackDirectionalMovement(packed, adx, plus, minus);
        EXPECT_EQ(floatBits(adx), floatBits(static_cast<float>(c.decodedAdxTenths * 0.1)));
        EXPECT_EQ(plus, c.decodedPlus);
        EXPECT_EQ(minus, c.decodedMinus);
    }
}

TEST(PackedValue, DirectionalMovementRoundTripIsExact)
{
    // Every ADX step of 0.1 with every pair of direction lines decodes to exactly what was packed.
    int failures = 0;
    for (int tenths = 0; tenths <= 999; ++tenths) {
        const float adx = static_cast<float>((tenths + 0.5) / 10.0);
        for (int plus = 0; plus <= 99; ++plus) {
            for (int minus = 0; minus <= 99; ++minus) {
                const float packed = PackDirectionalMovement(adx, plus + 0.25f, minus - 0.25f);
                float decodedAdx;
                int decodedPlus, decodedMinus;
                UnpackDirectionalMovement(packed, decodedAdx, decodedPlus, decodedMinus);
                if (std::lround(decodedAdx * 10.0) != tenths || decodedPlus != plus
                    || decodedMinus != minus) {
                    if (++failures <= 5)
                        ADD_FAILURE() << tenths << " " << plus << " " << minus;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(PackedValue, DecimalProductsMatchExtendedPrecision)
{
    // The DM form multiplies small whole numbers by the double constants 0.01 and 0.1 and rounds to float;
    // the x87 extended product rounds to the same float for every value the form uses.
    for (int k = 0; k <= 99; ++k)
        EXPECT_EQ(static_cast<float>(k * 0.01), static_cast<float>(static_cast<long double>(k) * 0.01))
            << k;
    for (int k = 0; k <= 999; ++k)
        EXPECT_EQ(static_cast<float>(k * 0.1), static_cast<float>(static_cast<long double>(k) * 0.1))
            << k;
}

TEST(PackedValue, StateExtractorsAndFloatMinMax)
{
    EXPECT_EQ(GetGannBuySellHold(12.7f), 12);
    EXPECT_EQ(GetGannBuySellHold(45.0f), 13);
    EXPECT_EQ(GetGannBuySellHold(-1.0f), 31);
    EXPECT_EQ(GetGannBuySellHold(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(GetBits6To10(0x000007C0u), 31);
    EXPECT_EQ(GetBits6To10(0xFFFFF83Fu), 0);
    EXPECT_EQ(GetBits6To10(0x00000140u), 5);
    EXPECT_EQ(FloatMax(2.0f, 3.0f), 3.0f);
    EXPECT_EQ(FloatMax(3.0f, 2.0f), 3.0f);
    EXPECT_EQ(FloatMin(2.0f, 3.0f), 2.0f);
    EXPECT_EQ(FloatMin(3.0f, 2.0f), 2.0f);
    // Ties pick the second argument, which shows on signed zeros.
    EXPECT_TRUE(std::signbit(FloatMax(0.0f, -0.0f)));
    EXPECT_TRUE(std::signbit(FloatMin(0.0f, -0.0f)));
}

} // namespace
} // namespace qb
