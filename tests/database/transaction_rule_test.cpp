// The rule of the Trans table: the days, types, quantities, unit prices and stocks a transaction may
// have, and the empty stock list that holds back no stock.
#include "database/transaction_rule.h"

#include <gtest/gtest.h>

#include "module_fixture_support.h"

namespace qb {
namespace {

// Listing BHP on ASX is what lets the cases use "BHPASX" as a known stock, while "NONEASX" stays
// unlisted.
class TransactionRuleTest : public test::ModuleFixture
{
protected:
    void SetUp() override { addStock("ASX", "BHP", "BHP Billiton", 3.5); }
};

// transactionRefusal gives no value when the transaction is accepted, and otherwise the message of
// the rule it breaks.
TEST_F(TransactionRuleTest, RefusesWhatTheTableCannotHold)
{
    const DayNumber day = dayNumberFromDate(2021, 6, 30);
    const std::optional<std::string> none;
    const std::string stock = "BHPASX", badDate = "the date is not between 1900 and 2100";
    // A quantity or price written {} is left absent, and a day, a stock and a type alone are still
    // accepted.
    struct Case
    {
        const char *what;
        TransactionToStore transaction;
        std::optional<std::string> refusal;
    } cases[] = {
        {"a buy", {day, stock, "B", 100, 2.5}, none},
        {"nothing but a day and a stock", {day, stock, "B", {}, {}}, none},
        {"zero quantity and price", {day, stock, "B", 0, 0.0}, none},
        {"the first day", {dayNumberFromDate(1900, 1, 1), stock, "B", 1, 1.0}, none},
        {"the last day", {dayNumberFromDate(2100, 12, 31), stock, "B", 1, 1.0}, none},
        {"the day before", {dayNumberFromDate(1899, 12, 31), stock, "B", 1, 1.0}, badDate},
        {"the day after", {dayNumberFromDate(2101, 1, 1), stock, "B", 1, 1.0}, badDate},
        {"year 1", {dayNumberFromDate(1, 1, 1), stock, "B", 1, 1.0}, badDate},
        {"a time of day", {day + 0.5, stock, "B", 1, 1.0}, badDate},
        {"a negative quantity", {day, stock, "B", -1, 1.0}, "the quantity is negative"},
        {"a negative unit price", {day, stock, "B", 1, -0.0001}, "the unit price is negative"},
        {"a sale", {day, stock, "S", 1, 1.0}, none},
        {"a dividend", {day, stock, "D", {}, {}}, none},
        {"an instalment", {day, stock, "I", {}, 0.5}, none},
        {"an unknown type",
         {day, stock, "X", 1, 1.0},
         "the transaction type \"X\" is not B, S, D or I"},
        {"no type", {day, stock, "", 1, 1.0}, "the transaction type \"\" is not B, S, D or I"},
        {"a type in lower case",
         {day, stock, "b", 1, 1.0},
         "the transaction type \"b\" is not B, S, D or I"},
        {"a stock not listed",
         {day, "NONEASX", "B", 1, 1.0},
         "the stock NONEASX is not in the stock list"},
        {"the date first", {0, "NONEASX", "B", -1, -1.0}, badDate},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transactionRefusal(db(), c.transaction), c.refusal) << c.what;

    // With no stock listed (the tables were deleted), every stock is taken; the rest still holds.
    db().exec("DELETE FROM mainPFO");
    // Once mainPFO is emptied, the unlisted stock is accepted, but a negative quantity is still
    // refused.
    EXPECT_EQ(transactionRefusal(db(), {day, "NONEASX", "B", 1, 1.0}), none);
    EXPECT_EQ(transactionRefusal(db(), {day, "NONEASX", "B", -1, 1.0}), "the quantity is negative");
}

} // namespace
} // namespace qb
