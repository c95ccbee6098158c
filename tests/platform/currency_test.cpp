// Fixed-point money: ties to even from floats and text, exact text, range errors.
#include "platform/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace qb {
namespace {

// These are the raw ends of the range, for the overflow and text cases below.
constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRaw = std::numeric_limits<std::int64_t>::min();

// Raw is units times 10000. An exact half of a raw step goes to the even neighbour. A product only
// near a half rounds to the nearest.
TEST(Currency, FromDoubleRoundsToNearestTiesToEven)
{
    struct Case
    {
        double units;
        std::int64_t raw;
    } cases[] = {
        {12.34, 123400},
        {0.00025, 2}, // x 10000 is exactly 2.5: down to even
        {0.00035, 4}, // exactly 3.5: up to even
        {-0.00025, -2},
        {2.00015, 20002}, // exactly 20001.5
        {1.00005, 10001}, // 10000.500000000002 after the product: not a tie
        {1e-9, 0},
        {-1000.0, -10000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Currency::fromDouble(c.units).raw(), c.raw) << c.units;
    EXPECT_EQ(Currency::fromRaw(123456).toDouble(), 12.3456);
}

// 1e15 units would be 1e19 raw, past the int64 maximum of about 9.22e18. kMaxRaw/2+1 is 2^62, and
// doubling it gives 2^63. Negating the minimum also overflows, since its magnitude is one more
// than the maximum.
TEST(Currency, OutOfRangeThrows)
{
    EXPECT_THROW(Currency::fromDouble(std::nan("")), ConvertError);
    EXPECT_THROW(Currency::fromDouble(1e15), ConvertError);
    EXPECT_THROW(Currency::fromDouble(-std::numeric_limits<double>::infinity()), ConvertError);
    EXPECT_THROW(Currency::fromRaw(kMaxRaw) + Currency::fromRaw(1), ConvertError);
    EXPECT_THROW(Currency::fromRaw(kMinRaw) - Currency::fromRaw(1), ConvertError);
    EXPECT_THROW(-Currency::fromRaw(kMinRaw), ConvertError);
    EXPECT_THROW(Currency::fromRaw(kMaxRaw / 2 + 1) * 2, ConvertError);
}

// 12345*-3 is -37035, and 24690-5 is 24685.
TEST(Currency, Arithmetic)
{
    const Currency price = Currency::fromRaw(12345); // 1.2345
    EXPECT_EQ((price * 1000).raw(), 12345000);
    EXPECT_EQ((price * -3).raw(), -37035);
    EXPECT_EQ((price + price - Currency::fromRaw(5)).raw(), 24685);
    EXPECT_LT(-price, Currency());
}

// Text is rounded from its exact decimal digits, not through a double. "0.00015" is raw 1.5 and
// goes to 2. "-0.00005" is -0.5 and goes to 0.
TEST(Currency, ParsesDecimalTextExactly)
{
    struct Case
    {
        const char *text;
        std::int64_t raw;
    } cases[] = {
        {"12.34", 123400},
        {"-0.0001", -1},
        {"+7", 70000},
        {"1.", 10000},
        {".5", 5000},
        {"0.00015", 2}, // tie at the fifth decimal: to even
        {"0.00025", 2},
        {"0.000250001", 3}, // above the tie
        {"-0.00005", 0},
        {"0.1234499999", 1234},
        {"922337203685477.5807", kMaxRaw},
    };
    for (const Case &c : cases) {
        const auto amount = parseCurrency(c.text);
        ASSERT_TRUE(amount) << c.text;
        EXPECT_EQ(amount->raw(), c.raw) << c.text;
    }
    // The second argument sets the decimal separator. By default "1,5" is refused.
    EXPECT_EQ(parseCurrency("1,25", ',')->raw(), 12500);
    // "922337203685477.58075" would be raw 9223372036854775807.5. That is a tie, which goes to the
    // even 2^63 and overflows.
    for (const char *bad : {"",
                            "-",
                            ".",
                            "1e5",
                            "1,5",
                            " 1",
                            "1 ",
                            "1.2.3",
                            "0x10",
                            "922337203685477.5808",
                            "922337203685477.58075",
                            "99999999999999999999"})
        EXPECT_FALSE(parseCurrency(bad)) << bad;
}

// Trailing zeros are dropped, and so is the point when nothing follows it.
TEST(Currency, TextIsExactAndShortest)
{
    struct Case
    {
        std::int64_t raw;
        const char *text;
    } cases[] = {
        {0, "0"},
        {5, "0.0005"},
        {-12345, "-1.2345"},
        {200000, "20"},
        {15000, "1.5"},
        {kMinRaw, "-922337203685477.5808"},
        {kMaxRaw, "922337203685477.5807"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(currencyText(Currency::fromRaw(c.raw)), c.text);
        // The minimum's magnitude, 922337203685477.5808, is one past the largest positive amount,
        // which parseCurrency refuses above. That case is not parsed back.
        if (c.raw != kMinRaw) {
            EXPECT_EQ(parseCurrency(c.text)->raw(), c.raw) << c.text;
        }
    }
    // The separator argument also sets the character written for the point.
    EXPECT_EQ(currencyText(Currency::fromRaw(-15000), ','), "-1,5");
}

} // namespace
} // namespace qb
