// What the dialogs read from their entries: money, whole numbers and prices typed in the locale's
// form, each refused with the class library's conversion message when it is not one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/locale_format.h"

namespace qb {

// A plain decimal amount (blanks around it allowed), to the nearest ten-thousandth; ConvertError
// "'x' is not a valid floating point value" for anything else, also outside Currency's range.
Currency typedMoney(std::string_view text, const LocaleFormat &locale);
// A whole number that a 32-bit integer holds; ConvertError "'x' is not a valid integer value".
std::int32_t typedWholeNumber(std::string_view text);
// A number as a finite 32-bit float; ConvertError "'x' is not a valid floating point value".
float typedPrice(std::string_view text, const LocaleFormat &locale);

// The class library's fixed format of an amount in an entry: two decimals, eight significant digits.
std::string entryAmountText(double value, const LocaleFormat &locale);

} // namespace qb
