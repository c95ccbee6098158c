// Money as a fixed-point amount: whole ten-thousandths in a signed 64-bit integer, as the class library's
// Currency type holds it. Every conversion from a floating-point number or from text rounds to the
// nearest ten-thousandth, ties to even; arithmetic that leaves the range throws ConvertError.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

class Currency
{
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        return Currency(tenThousandths);
    }
    // The nearest amount to `units`, ties to even; ConvertError for NaN or a value outside the range.
    static Currency fromDouble(double units);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / kScale; }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

    Currency operator-() const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    // An amount times a whole count (a quantity held times a price) is exact unless it leaves the range.
    friend Currency operator*(Currency a, std::int64_t count);

private:
    constexpr explicit Currency(std::int64_t raw)
        : raw_(raw)
    {}
    std::int64_t raw_ = 0;
};

// Plain decimal text: an optional sign, digits, optionally the decimal point and more digits (at least
// one digit in all). Digits past the fourth decimal round to the nearest, ties to even. Nothing else is
// accepted: no spaces, no thousands separators, no exponent. nullopt when the text is not such a number
// or leaves the range.
std::optional<Currency> parseCurrency(std::string_view text, char decimalPoint = '.');

// The exact amount as the shortest plain decimal text: "-1234.5", "0.0001", "20".
std::string currencyText(Currency amount, char decimalPoint = '.');

// A price fed as a float as the price tables store it: the nearest ten-thousandth, ties to even.
inline double storedPrice(float price)
{
    return Currency::fromDouble(price).toDouble();
}

} // namespace qb
