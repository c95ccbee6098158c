// Reading typed entries.
#include "view/typed_entries.h"

#include <cmath>
#include <limits>

#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {

namespace {

// Both typedMoney and typedPrice throw this message, and it quotes the text exactly as it was
// typed.
ConvertError notAFloat(std::string_view text)
{
    return ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Strips spaces only, not tabs. Only typedMoney uses it, so typedWholeNumber and typedPrice parse
// their text as given.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

Currency typedMoney(std::string_view text, const LocaleFormat &locale)
{
    const std::optional<Currency> amount = parseCurrency(trimmed(text), locale.decimalSeparator);
    if (!amount)
        throw notAFloat(text);
    return *amount;
}

std::int32_t typedWholeNumber(std::string_view text)
{
    const std::optional<long long> number = parseInteger(text);
    // Range check after parsing: 3000000000 fits a long long but exceeds 2147483647, so it gets
    // the same refusal as non-numeric text.
    if (!number || *number < std::numeric_limits<std::int32_t>::min()
        || *number > std::numeric_limits<std::int32_t>::max())
        throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::int32_t>(*number);
}

float typedPrice(std::string_view text, const LocaleFormat &locale)
{
    const std::optional<double> number = parseNumber(text, locale);
    // Finiteness is tested after narrowing to float: 1e39 is a finite double but becomes infinity
    // as a float, so it is refused.
    if (!number || !std::isfinite(static_cast<float>(*number)))
        throw notAFloat(text);
    return static_cast<float>(*number);
}

std::string entryAmountText(double value, const LocaleFormat &locale)
{
    return formatFixed(value, 8, 2, locale.decimalSeparator);
}

} // namespace qb
