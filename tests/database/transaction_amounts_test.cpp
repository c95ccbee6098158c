// Transaction amounts: the single-precision product of quantity and price, and what each type stores.
#include "database/transaction_amounts.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace qb {
namespace {

// Each case's quantity, price, commission and dividend go through transactionAmounts, and the case
// passes only when the currencyText of boughtFor, soldFor and effB4Tax matches its strings;
// effB4Tax is negative for money paid out and positive for money received.
TEST(TransactionAmountsTest, EachTypeStoresItsAmountAndCashEffect)
{
    struct Case
    {
        TransType type;
        std::int64_t quantity;
        const char *price;
        const char *commission;
        const char *dividend;
        const char *boughtFor;
        const char *soldFor;
        const char *effB4Tax;
    };
    // In the first buy, 2500 × 3.456 comes to 8640.0002 in single precision rather than 8640, and
    // the commission of 10 brings boughtFor to 8650.0002; in the second, 1000 × 1.5 + 30 = 1530.
    const std::vector<Case> cases = {
        {TransType::Buy,
         2500,
         "3.456",
         "10",
         "0",
         "8650.0002",
         "0",
         "-8650.0002"}, // 8640.0002: single precision
        {TransType::Buy, 1000, "1.5", "30", "0", "1530", "0", "-1530"},
        {TransType::Sell, 1000, "1.23", "30", "0", "0", "1200", "1200"},
        {TransType::Sell, 400, "2", "25", "0", "0", "775", "775"},
        {TransType::Dividend, 0, "0", "0", "100", "0", "0", "100"},
        {TransType::Instalment, 0, "0.5", "7", "0", "0.5", "0", "-0.5"}, // the commission plays no part
    };
    for (const Case &c : cases) {
        const TransactionAmounts a = transactionAmounts(c.type,
                                                        c.quantity,
                                                        *parseCurrency(c.price),
                                                        *parseCurrency(c.commission),
                                                        *parseCurrency(c.dividend));
        // The type is streamed as a character, followed by the price, so the failure message shows
        // which case failed.
        EXPECT_EQ(currencyText(a.boughtFor), c.boughtFor) << static_cast<char>(c.type) << c.price;
        EXPECT_EQ(currencyText(a.soldFor), c.soldFor) << static_cast<char>(c.type) << c.price;
        EXPECT_EQ(currencyText(a.effB4Tax), c.effB4Tax) << static_cast<char>(c.type) << c.price;
    }
}

// A quantity of two billion times a very large raw price is beyond what a currency value can hold,
// so tradeValue throws ConvertError.
TEST(TransactionAmountsTest, AValueOutOfRangeIsAnError)
{
    EXPECT_THROW(tradeValue(2'000'000'000, Currency::fromRaw(INT64_C(900'000'000'000'000'000))),
                 ConvertError);
}

} // namespace
} // namespace qb
