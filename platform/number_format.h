// Float-to-text in the class library's fixed and general formats, which every displayed or exported
// number of the program uses.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// Fixed: the value rounded to `precision` significant digits and `digits` decimals (half away from zero
// on its decimal expansion), written with exactly `digits` decimals; when its whole part has more than
// `precision` digits it is written in the general format instead. '.' is the decimal point unless given.
std::string formatFixed(double value, int precision, int digits, char decimalPoint = '.');

// General: the shortest plain text with up to `precision` significant digits, trailing zeros dropped;
// scientific ("1.234568E8", "5E-5": no '+', no leading zeros in the exponent) when the whole part has
// more than `precision` digits or the value is below 0.0001 in magnitude.
std::string formatGeneral(double value, int precision, char decimalPoint = '.');

std::string formatInteger(std::int64_t value);

} // namespace qb
