// The lines of the received prices' CSV files.
#include "received/price_csv.h"

#include <cmath>
#include <cstdlib>

#include "platform/day_number.h"
#include "platform/number_format.h"

namespace qb {

namespace {

constexpr int kSignificantDigits = 7;
constexpr int kExponentDigits = 4;

// "1.234568E8" as "1.234568E0008"; "5E-6" as "5E-0006".
std::string widenExponent(const std::string &text)
{
    const std::size_t e = text.find('E');
    if (e == std::string::npos)
        return text;
    std::string head = text.substr(0, e + 1);
    std::string digits = text.substr(e + 1);
    if (!digits.empty() && digits.front() == '-') {
        head += '-';
        digits.erase(0, 1);
    }
    if (digits.size() < kExponentDigits)
        digits.insert(0, kExponentDigits - digits.size(), '0');
    return head + digits;
}

// A value of magnitude below 0.0001 that the general format writes as "d.dddE-5": moved into plain
// notation ("0.0000ddd").
std::string plainFromScientific(const std::string &text)
{
    const std::size_t e = text.find('E');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
}

} // namespace

std::string formatCsvPrice(double value)
{
    const std::string general = formatGeneral(value, kSignificantDigits);
    const double magnitude = std::fabs(value);
    // The general format turns to scientific below 0.0001; these files do so only below 0.00001.
    if (magnitude >= 0.00001 && magnitude < 0.0001 && general.find('E') != std::string::npos)
        return plainFromScientific(general);
    return widenExponent(general);
}

std::string csvPriceLine(const std::string &abbrev, const DayRecord &day)
{
    return abbrev + "," + yyyymmdd(day.date) + "," + formatCsvPrice(day.open) + ","
           + formatCsvPrice(day.low) + "," + formatCsvPrice(day.high) + ","
           + formatCsvPrice(day.close) + "," + std::to_string(day.volume) + "\r\n";
}

} // namespace qb
