// Fixed-point money: rounding conversions, checked arithmetic, exact decimal text.
#include "platform/currency.h"

#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace qb {
namespace {

[[noreturn]] void throwOverflow()
{
    throw ConvertError("Currency value out of range");
}

} // namespace

Currency Currency::fromDouble(double units)
{
    // The product is rounded once to double, then to the nearest whole number with ties to even (the
    // default rounding mode), as the class library converts a float to Currency.
    const double scaled = std::nearbyint(units * static_cast<double>(kScale));
    // 2^63 is exactly representable; every double below it in magnitude fits the integer.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(scaled >= -kLimit && scaled < kLimit))
        throwOverflow();
    return Currency(static_cast<std::int64_t>(scaled));
}

Currency Currency::operator-() const
{
    if (raw_ == std::numeric_limits<std::int64_t>::min())
        throwOverflow();
    return Currency(-raw_);
}

Currency &Currency::operator+=(Currency other)
{
    if (__builtin_add_overflow(raw_, other.raw_, &raw_))
        throwOverflow();
    return *this;
}

Currency &Currency::operator-=(Currency other)
{
    if (__builtin_sub_overflow(raw_, other.raw_, &raw_))
        throwOverflow();
    return *this;
}

Currency operator*(Currency a, std::int64_t count)
{
    std::int64_t product;
    if (__builtin_mul_overflow(a.raw_, count, &product))
        throwOverflow();
    return Currency(product);
}

std::optional<Currency> parseCurrency(std::string_view text, char decimalPoint)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';

    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::int64_t magnitude = 0; // in ten-thousandths
    auto append = [&magnitude](int digit) {
        return !__builtin_mul_overflow(magnitude, 10, &magnitude)
               && !__builtin_add_overflow(magnitude, digit, &magnitude);
    };

    std::size_t digits = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos, ++digits)
        if (!append(text[pos] - '0'))
            return std::nullopt;
    int decimals = 0;
    int roundingDigit = 0;       // the fifth decimal
    bool beyondRounding = false; // any non-zero digit after it
    if (pos < text.size() && text[pos] == decimalPoint) {
        for (++pos; pos < text.size() && isDigit(text[pos]); ++pos, ++digits, ++decimals) {
            const int digit = text[pos] - '0';
            if (decimals < 4) {
                if (!append(digit))
                    return std::nullopt;
            } else if (decimals == 4) {
                roundingDigit = digit;
            } else if (digit != 0) {
                beyondRounding = true;
            }
        }
    }
    if (digits == 0 || pos != text.size())
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        if (!append(0))
            return std::nullopt;

    const bool roundUp = roundingDigit > 5
                         || (roundingDigit == 5 && (beyondRounding || magnitude % 2 != 0));
    if (roundUp && __builtin_add_overflow(magnitude, 1, &magnitude))
        return std::nullopt;
    return Currency::fromRaw(negative ? -magnitude : magnitude);
}

std::string currencyText(Currency amount, char decimalPoint)
{
    const std::int64_t raw = amount.raw();
    // Work on the unsigned magnitude so that the most negative amount has one too.
    const std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw)
                                            : static_cast<std::uint64_t>(raw);
    std::string text = raw < 0 ? "-" : "";
    text += std::to_string(magnitude / Currency::kScale);
    std::uint64_t fraction = magnitude % Currency::kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction + Currency::kScale)
                                 .substr(1); // four digits, zeros kept
        while (digits.back() == '0')
            digits.pop_back();
        text += decimalPoint;
        text += digits;
    }
    return text;
}

} // namespace qb
