// Packed indicator values: one 4-byte float that carries two numbers, a value and a state, or the three
// directional-movement numbers as decimal digits. Every indicator column and summary value is one.
// All packing works on the raw bits of the float.
#pragma once

#include <bit>
#include <cstdint>

namespace qb {

// -1.0: the calculator has no value yet.
inline constexpr float kNoValue = -1.0f;

inline std::uint32_t floatBits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
inline float floatFromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Value pair: bits 31-12 the larger-magnitude value with its low 12 bits cleared (L); bit 11 set when the
// second value is the strictly larger; bit 10 set when the smaller value is negative; bits 9-0 the
// smaller value's ratio to L in 1023ths.
float PackValuePair(float first, float second);
// Decodes a value pair into first and second; returns the quantisation step L / 1023.
float UnpackValuePair(float packed, float &first, float &second);
// The volume search's test: the pair's first value (the average volume) is above the threshold.
bool PackedFloatExceeds(float packed, int threshold);

// RSI with its state (18..24) in the low three bits.
float PackRsiValue(float rsi, int state);
// The RSI value without its state bits, and the state the bits hold.
float StripRsiState(float packed);
int RsiStateOf(float packed);
// Raw bits 3-0 cleared (the graph draws such values).
float StripLow4Bits(float packed);

// Directional movement as decimals: trunc(ADX x 10) x 100 + round(+DI) + round(-DI) / 100, with
// -1.0 while ADX is -1.0. An exact half rounds down; ADX above 99.9 and a direction line above 98.5
// are capped.
float PackDirectionalMovement(float adx, float plusDI, float minusDI);
// ADX in steps of 0.1, +DI and -DI as whole numbers; -DI is rounded from the hundredths so that every
// packed value decodes to exactly the numbers packed.
void UnpackDirectionalMovement(float value, float &adx, int &plusDI, int &minusDI);

// Gann state of a break-out column: trunc(value) AND 31.
int GetGannBuySellHold(float value);
// Break-out state: (raw bits >> 6) AND 31.
int GetBits6To10(std::uint32_t rawBits);

inline float FloatMax(float a, float b)
{
    return a > b ? a : b;
}
inline float FloatMin(float a, float b)
{
    return a >= b ? b : a;
}

// trunc() to an int that stays defined for every float: NaN gives 0, values beyond the int range the
// nearest end of the range.
int truncToInt(double value);

} // namespace qb
