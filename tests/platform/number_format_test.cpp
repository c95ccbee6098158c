// Fixed and general float-to-text against a table of cases: ties, tiny and huge values, fallbacks.
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qb {
namespace {

TEST(NumberFormat, Fixed)
{
    struct Case
    {
        double value;
        int precision, digits;
        const char *text;
    } cases[] = {
        {12.3456, 3, 3, "12.300"}, // precision first, then zeros filled in
        {12.3456, 7, 2, "12.35"},
        {1234.5, 4, 0, "1235"}, // exact tie rounds away from zero
        {-1.5, 7, 0, "-2"},
        {0.125, 7, 2, "0.13"},    // exact binary tie
        {2.675, 7, 2, "2.67"},    // 2.67499999... in binary
        {99.999, 3, 2, "100.00"}, // rounding carries into a new digit
        {-0.001, 7, 2, "0.00"},   // no negative zero
        {0.0, 8, 2, "0.00"},
        {1e-10, 7, 3, "0.000"},
        {0.005, 7, 2, "0.01"},
        {3.456f, 8, 2, "3.46"},
        {8640.0002, 8, 4, "8640.0002"},
        {123456789.0, 8, 2, "1.2345679E8"}, // whole part wider than the precision
        {12345678.0, 8, 2, "12345678.00"},
        {1e20, 7, 2, "1E20"},
        {999.9996, 7, 3, "1000.000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatFixed(c.value, c.precision, c.digits), c.text) << c.value;
    EXPECT_EQ(formatFixed(1.25, 7, 2, ','), "1,25");
}

TEST(NumberFormat, General)
{
    struct Case
    {
        double value;
        int precision;
        const char *text;
    } cases[] = {
        {123456789.0, 7, "1.234568E8"},
        {0.00005, 6, "5E-5"},
        {0.0001, 6, "0.0001"},
        {0.00012345, 6, "0.00012345"},
        {1.5, 6, "1.5"},
        {100.0, 6, "100"},
        {0.0, 6, "0"},
        {-0.0, 6, "0"},
        {123456.5, 6, "123457"},
        {1234567.0, 6, "1.23457E6"},
        {999999.5, 6, "1E6"},
        {0.1f, 7, "0.1"},
        {1.0 / 3.0, 15, "0.333333333333333"},
        {1e300, 6, "1E300"},
        {-2.5e-7, 6, "-2.5E-7"},
        {5e-324, 6, "4.94066E-324"},
        {std::numeric_limits<double>::max(), 15, "1.79769313486232E308"},
        {-42.0, 6, "-42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatGeneral(c.value, c.precision), c.text) << c.value;
    EXPECT_EQ(formatGeneral(INFINITY, 6), "INF");
    EXPECT_EQ(formatGeneral(-INFINITY, 6), "-INF");
    EXPECT_EQ(formatGeneral(NAN, 6), "NAN");
    EXPECT_EQ(formatInteger(-1234567890123), "-1234567890123");
}

} // namespace
} // namespace qb
