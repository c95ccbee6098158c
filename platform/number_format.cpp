// Decimal rounding on an 18-digit expansion of the value, then fixed or scientific layout.
#include "platform/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qb {
namespace {

// value = 0.d1d2d3... x 10^exponent; digits without trailing zeros; empty digits mean zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Half the int maximum, so exponent + maxDecimals in toDecimal cannot overflow.
constexpr int kAllDecimals = std::numeric_limits<int>::max() / 2;

// The value with at most `maxSignificant` significant digits and at most `maxDecimals` decimals.
Decimal toDecimal(double value, int maxSignificant, int maxDecimals)
{
    Decimal d;
    d.negative = std::signbit(value);
    char text[40];
    std::snprintf(text, sizeof text, "%.17e", std::fabs(value)); // d.ddddddddddddddddde+XX: 18 digits
    std::string all;
    all.push_back(text[0]);
    // Skips the point at index 1, so `all` holds the 18 digits with no separator.
    all.append(text + 2, 17);
    // The text is d.ddd x 10^e, and the 0.ddd form needs e + 1, so 123.456 gets exponent 3.
    d.exponent = std::atoi(text + 20) + 1;
    if (all[0] == '0')
        return {d.negative, "", 0};

    // Digits kept: 123.456 with 4 significant digits and 2 decimals keeps min(4, 3 + 2) = 4, and
    // '1234' rounds to '1235' on the next digit '5'.
    const int keep = std::min(maxSignificant, d.exponent + maxDecimals);
    // 0.0004 with 2 decimals has exponent -3, so keep is -1 and the value becomes zero.
    if (keep < 0)
        return {d.negative, "", 0};
    std::string kept = all.substr(0, static_cast<std::size_t>(std::min<int>(keep, 18)));
    // Only the first dropped digit decides; with keep 0 the empty prefix can still round up, so
    // 0.006 with 2 decimals becomes 0.01.
    if (keep < 18 && all[static_cast<std::size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<std::size_t>(i)];
        } else {
            // All nines: 9.96 to 2 significant digits gives '100' with exponent 2, which is 10
            // once trailing zeros go.
            kept.insert(kept.begin(), '1');
            ++d.exponent;
        }
    }
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty())
        return {d.negative, "", 0};
    d.digits = std::move(kept);
    return d;
}

std::string special(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

char digitAt(const Decimal &d, int i)
{
    // Positions outside the digits read as '0', which pads wide whole parts and leading or
    // trailing decimals.
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)]
                                                           : '0';
}

std::string scientific(const Decimal &d, char point)
{
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back(point);
        out.append(d.digits, 1, std::string::npos);
    }
    out += 'E';
    // to_string writes no '+' and no padding: digits '1234568' with exponent 9 give 1.234568E8.
    out += std::to_string(d.exponent - 1);
    return out;
}

// Plain notation with exactly `decimals` decimals (all significant digits when decimals < 0).
std::string plain(const Decimal &d, int decimals, char point)
{
    std::string out = d.negative ? "-" : "";
    if (d.exponent <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < d.exponent; ++i)
            out += digitAt(d, i);
    }
    const int shown = decimals >= 0 ? decimals
                                    : std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
    if (shown > 0) {
        out += point;
        // Indices below zero give leading zeros: digits '5' with exponent -2 give 0.005.
        for (int i = 0; i < shown; ++i)
            out += digitAt(d, d.exponent + i);
    }
    return out;
}

} // namespace

std::string formatGeneral(double value, int precision, char decimalPoint)
{
    if (!std::isfinite(value))
        return special(value);
    precision = std::clamp(precision, 1, 18);
    Decimal d = toDecimal(value, precision, kAllDecimals);
    if (d.digits.empty())
        return "0";
    // 0.0001 has exponent -3 and stays plain; 0.00005 has exponent -4 and becomes 5E-5.
    if (d.exponent > precision || d.exponent < -3)
        return scientific(d, decimalPoint);
    return plain(d, -1, decimalPoint);
}

std::string formatFixed(double value, int precision, int digits, char decimalPoint)
{
    if (!std::isfinite(value))
        return special(value);
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    Decimal d = toDecimal(value, precision, digits);
    if (d.exponent > precision)
        return formatGeneral(value, precision, decimalPoint);
    // A value rounded to zero prints without a minus: -0.001 with 2 digits gives 0.00.
    if (d.digits.empty())
        d.negative = false;
    return plain(d, digits, decimalPoint);
}

std::string formatInteger(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace qb
