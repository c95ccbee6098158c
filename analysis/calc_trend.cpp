// Signal letters of the calculators' states and the short number text of their names.
#include "analysis/calc_trend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace qb {

namespace {

// Packs a signal letter into the low byte and a trend letter into the second, as SignalCode
// describes: trend('B', 'U') is 66 + 85 × 256 = 21826.
constexpr SignalCode trend(char signal, char direction)
{
    return static_cast<SignalCode>(signal) | (static_cast<SignalCode>(direction) << 8);
}

// Indexed by state code, 25 entries for states 0 to 24. Entries 3 to 8 follow bandState's states:
// 3 (above the band, rising) is 'B' with 'U', 6 (below it, not rising) is 'S' with 'D', 7 and 8
// (inside it) are 'H'.
constexpr SignalCode kSignalCodes[] = {'H',
                                       'B',
                                       'S',
                                       trend('B', 'U'),
                                       trend('B', 'D'),
                                       trend('S', 'U'),
                                       trend('S', 'D'),
                                       trend('H', 'U'),
                                       trend('H', 'D'),
                                       'B',
                                       'S',
                                       'H',
                                       'B',
                                       'B',
                                       'S',
                                       'S',
                                       'B',
                                       'S',
                                       'H',
                                       'H',
                                       'H',
                                       'B',
                                       'H',
                                       'H',
                                       'S'};

} // namespace

SignalCode signalCodeOf(std::int32_t state)
{
    // A state below 0 or past the table's end gets ' ' instead of a read outside the table.
    if (state < 0 || state >= static_cast<std::int32_t>(std::size(kSignalCodes)))
        return ' ';
    return kSignalCodes[state];
}

std::string shortNumberText(double value)
{
    if (!std::isfinite(value))
        return "0";
    // d.dddde[+-]xx: the five significant digits and the exponent.
    char scientific[32];
    // The magnitude only, since the sign is written as '_' below. For 12.0 this gives
    // "1.2000e+01": digits 1, 2, 0, 0 and exponent 1, so point is 2.
    std::snprintf(scientific, sizeof scientific, "%.4e", std::fabs(value));
    const char digits[4] = {scientific[0], scientific[2], scientific[3], scientific[4]};
    const int point = std::atoi(scientific + 7) + 1; // digits before the decimal point

    std::string text = value < 0 ? "_" : "";
    bool pointPlaced = false;
    // The six-character limit counts the '_' and the point. 0.02 ("2.0000e-02", point -1) writes
    // ".0" before its first digit and stops at ".02000".
    for (int i = 0; i < 4 && text.size() < 6; ++i) {
        if (i == 0 && point < 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-point), '0');
            pointPlaced = true;
        } else if (i == point) {
            text += '.';
            pointPlaced = true;
        }
        text += digits[i];
    }
    // Zeros are trimmed only once a point is in the text, so 1200 (point 4, no point written)
    // keeps "1200", while 12.0 goes from "12.00" to "12." and zero from "0.000" to "0.".
    if (pointPlaced) {
        while (text.back() == '0')
            text.pop_back();
    }
    // 0.02's ".02" becomes "0.02".
    if (text.front() == '.')
        text.insert(text.begin(), '0');
    return text;
}

} // namespace qb
