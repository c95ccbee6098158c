// Packers and decoders of the packed indicator values, on the raw bits of the float.
#include "analysis/packed_value.h"

#include <climits>
#include <cmath>

namespace qb {

namespace {

// Bits 0-9 hold the smaller value's share of the larger in 1023 steps, bit 10 the smaller's sign
// and bit 11 whether the second value is the larger; the high 20 bits are the larger value's
// float.
constexpr std::uint32_t kLow12Bits = 0xFFFu;
constexpr std::uint32_t kSecondIsLarger = 1u << 11;
constexpr std::uint32_t kSmallerIsNegative = 1u << 10;
constexpr std::uint32_t kRatioBits = 0x3FFu;

// q = min(1023, trunc(abs(r))); NaN gives 0.
std::uint32_t ratioSteps(float r)
{
    const float a = std::fabs(r);
    if (a >= 1023.0f)
        return 1023;
    return a > 0.0f ? static_cast<std::uint32_t>(a) : 0;
}

// trunc(x), plus 1 when the fraction is above 0.5: an exact half rounds down.
int roundHalfDown(float x)
{
    // Example: 2.5 gives 2 and 2.6 gives 3; for -2.7 the fraction is -0.7, so it gives -2.
    const int whole = truncToInt(x);
    return whole + static_cast<int>(x - static_cast<float>(whole) > 0.5f);
}

} // namespace

int truncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Example: with first 10 and second 2, 10 is the larger and keeps its bits, r = 2 / 10 x 1023 =
// 204.6 is stored as 204, and that decodes to 204 x 10 / 1023 ≈ 1.99. Equal magnitudes count the
// first as the larger, and a larger of 0 stores no ratio.
float PackValuePair(float first, float second)
{
    const bool secondIsLarger = std::fabs(static_cast<double>(second))
                                > std::fabs(static_cast<double>(first));
    const float larger = secondIsLarger ? second : first;
    const float smaller = secondIsLarger ? first : second;
    std::uint32_t bits = floatBits(larger) & ~kLow12Bits;
    const float l = floatFromBits(bits);
    if (l != 0.0f) {
        float r = smaller / l;
        r = r * 1023.0f;
        bits |= ratioSteps(r);
    }
    if (smaller < 0.0f)
        bits |= kSmallerIsNegative;
    if (secondIsLarger)
        bits |= kSecondIsLarger;
    return floatFromBits(bits);
}

float UnpackValuePair(float packed, float &first, float &second)
{
    const std::uint32_t bits = floatBits(packed);
    const float l = floatFromBits(bits & ~kLow12Bits);
    const float step = l / 1023.0f;
    const bool negative = (bits & kSmallerIsNegative) != 0;
    float smaller = static_cast<float>(bits & kRatioBits) * step;
    // The count times step carries the larger value's sign, so it is flipped whenever the flag
    // disagrees with that sign.
    if ((l >= 0.0f && negative) || (l < 0.0f && !negative))
        smaller = 0.0f - smaller;
    if (bits & kSecondIsLarger) {
        first = smaller;
        second = l;
    } else {
        first = l;
        second = smaller;
    }
    return step;
}

bool PackedFloatExceeds(float packed, int threshold)
{
    const std::uint32_t bits = floatBits(packed);
    const float l = floatFromBits(bits & ~kLow12Bits);
    // This is the first value: the larger itself, or, when the second was larger, the ratio count
    // times the step with no sign applied.
    const float value = (bits & kSecondIsLarger)
                            ? static_cast<float>(bits & kRatioBits) * (l / 1023.0f)
                            : l;
    return static_cast<float>(threshold) < value;
}

float PackRsiValue(float rsi, int state)
{
    // Only states 18 to 25 fit in the low 3 bits and come back unchanged from RsiStateOf; the RSI
    // gives up its own low 3 bits.
    return floatFromBits((floatBits(rsi) & ~7u) | (static_cast<std::uint32_t>(state - 18) & 7u));
}

float StripRsiState(float packed)
{
    return floatFromBits(floatBits(packed) & ~7u);
}

int RsiStateOf(float packed)
{
    return static_cast<int>(floatBits(packed) & 7u) + 18;
}

float StripLow4Bits(float packed)
{
    return floatFromBits(floatBits(packed) & ~0xFu);
}

// ADX 25.37, +DI 30.6 and -DI 12.5 give 25300 + 31 + 0.12 = 25331.12: ADX tenths in the hundreds,
// +DI in the units and -DI in the hundredths.
float PackDirectionalMovement(float adx, float plusDI, float minusDI)
{
    if (adx == kNoValue)
        return kNoValue;
    // ADX x 10 is exact in double (a float times 10 needs at most 28 bits), as in extended precision.
    const std::int64_t a = static_cast<double>(adx) > 99.9
                               ? 99900
                               : static_cast<std::int64_t>(truncToInt(adx * 10.0)) * 100;
    float acc = static_cast<float>(a);
    const int p = plusDI > 98.5f ? 99 : roundHalfDown(plusDI);
    acc = static_cast<float>(p) + acc;
    const float m = minusDI > 98.5f ? 0.99f : static_cast<float>(roundHalfDown(minusDI) * 0.01);
    acc = m + acc;
    return acc;
}

void UnpackDirectionalMovement(float value, float &adx, int &plusDI, int &minusDI)
{
    // Undoes the packing: 25331.12 gives a = 25331, minusDI = 2533112 - 2533100 = 12, ADX = 253 x
    // 0.1 = 25.3 and plusDI = 31.
    const int a = truncToInt(value);
    minusDI = truncToInt(std::round(static_cast<double>(value) * 100.0)
                         - static_cast<double>(a) * 100.0);
    adx = static_cast<float>((a / 100) * 0.1);
    plusDI = a - (a / 100) * 100;
}

int GetGannBuySellHold(float value)
{
    return truncToInt(value) & 31;
}

// These are five bits starting at bit 6, so the result is 0 to 31.
int GetBits6To10(std::uint32_t rawBits)
{
    return static_cast<int>((rawBits >> 6) & 31u);
}

} // namespace qb
