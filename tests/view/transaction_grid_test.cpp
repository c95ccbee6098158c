// The Financial grid's rules by INDEX: which column each type may edit, an edit's stored amounts and
// holdings, refused texts that change nothing, and two transactions of one date kept apart.
#include "view/transaction_grid.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "platform/database.h"

namespace qb {
namespace {

TEST(ColumnEditRefusal, EachColumnOnEachType)
{
    const std::string calculated = " is calculated value. Modify Quantity, UnitPrice or Commission";
    struct Case
    {
        const char *field, *type;
        std::optional<std::string> refusal;
    } cases[] = {
        {"Boughtfor", "B", "Boughtfor" + calculated},
        {"SOLDFOR", "S", "SOLDFOR" + calculated},
        {"TrnDate", "X", std::nullopt},
        {"Dividend", "D", std::nullopt},
        {"dividend", "B", "Dividend data can only be edited on a dividend transaction"},
        {"Quantity", "S", std::nullopt},
        {"Quantity", "I", "Quantity can only be edited on a buy or a sell transaction"},
        {"UnitPrice", "I", std::nullopt},
        {"UnitPrice", "D", "Dividend data can only be edited the dividend column"},
        {"Comm", "B", std::nullopt},
        {"Comm", "D", "Commission can only be edited on a buy or a sell transaction"},
        {"ImpCredit", "S", "Imputation Credits can only be edited in dividend transactions"},
        {"TaxDeducted", "b", "Tax deducted can only be edited in dividend transactions"},
        {"TaxDeducted", "D", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columnEditRefusal(c.field, c.type), c.refusal) << c.field << " " << c.type;
}

class TransactionGridTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        addStock("ASX", "ABC", "ABC Ltd", 2, dayNumberFromDate(2001, 3, 5));
        // Two transactions of one date, told apart only by their INDEX.
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "B", kDay, 100, 1.50, 30);
        addTransaction("ABCASX", "S", kDay + 1, 50, 3, 10);
        addTransaction("ABCASX", "D", kDay + 2, 0, 12);
        addTransaction("ABCASX", "I", kDay + 3, 0, 40);
        dm->ReconcileStockTransactions("ABCASX");
    }
    std::optional<std::string> edit(std::int64_t index, const char *field, const char *text)
    {
        return editTransactionField(*dm, index, field, text, 2024);
    }
    // TRNDATE, QUANTITY, BOUGHTFOR, SOLDFOR, EFFB4TAX of the transaction.
    std::string transaction(std::int64_t index)
    {
        return rows(
            "SELECT TRNDATE, QUANTITY, BOUGHTFOR, SOLDFOR, EFFB4TAX FROM Trans WHERE \"INDEX\" = "
            + std::to_string(index));
    }
    std::string holding()
    {
        return rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR, DIVIDEND FROM mainPFO");
    }
    std::string everything() { return rows("SELECT * FROM Trans") + holding(); }
    static constexpr DayNumber kDay = 36900;
};

TEST_F(TransactionGridTest, EditsStoreTheirAmountsAndTheHolding)
{
    ASSERT_EQ(edit(2, "Quantity", "200"), std::nullopt);
    // Only the edited buy of the two changes: 200 at 1.50 with 30 commission.
    EXPECT_EQ(transaction(2), "36900,200,330,0,-330;");
    EXPECT_EQ(transaction(1), "36900,100,180,0,-180;");
    EXPECT_EQ(holding(), "250,550,140,12;"); // 300 bought, 50 sold

    struct Case
    {
        std::int64_t index;
        const char *field, *text, *row;
    } cases[] = {
        {3, "UnitPrice", "4", "36901,50,0,190,190;"},
        {4, "Dividend", "15.5", "36902,NULL,0,0,15.5;"},
        {5, "UnitPrice", "42", "36903,0,42,0,-42;"},
        {1, "TrnDate", "1/1/2001", "36892,100,180,0,-180;"},
        {4, "ImpCredit", "3", "36902,NULL,0,0,15.5;"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(edit(c.index, c.field, c.text), std::nullopt) << c.field;
        EXPECT_EQ(transaction(c.index), c.row) << c.field;
    }
    EXPECT_EQ(holding(), "250,552,190,15.5;");
}

TEST_F(TransactionGridTest, RefusedTextsChangeNothing)
{
    const std::string before = everything();
    struct Case
    {
        std::int64_t index;
        const char *field, *text, *refusal;
    } cases[] = {
        {1, "Quantity", "abc", "'abc' is not a valid integer value"},
        {1, "Quantity", "1.5", "'1.5' is not a valid integer value"},
        {1, "Quantity", "3000000000", "'3000000000' is not a valid integer value"},
        {1, "Comm", "1,5", "'1,5' is not a valid floating point value"},
        {1, "TrnDate", "31/02/2001", "'31/02/2001' is not a valid date"},
        {1,
         "Boughtfor",
         "5",
         "Boughtfor is calculated value. Modify Quantity, UnitPrice or Commission"},
        {4, "Quantity", "5", "Quantity can only be edited on a buy or a sell transaction"},
        {99, "Quantity", "5", "Unable to locate this transaction"},
        // Values the Trans table cannot hold.
        {1, "Quantity", "-5", "the quantity is negative"},
        {3, "UnitPrice", "-3", "the unit price is negative"},
        {5, "UnitPrice", "-40", "the unit price is negative"},
        {1, "TrnDate", "31/12/1899", "the date is not between 1900 and 2100"},
        {4, "TrnDate", "01/01/2101", "the date is not between 1900 and 2100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edit(c.index, c.field, c.text), c.refusal) << c.field << " " << c.text;
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(messages().empty());
}

// The rule looks at the whole row as the edit leaves it: a row stored before the rule with a negative
// quantity takes no other edit until its quantity is mended. A dividend may go negative (a reversal).
TEST_F(TransactionGridTest, AnOldRowBreakingTheRuleTakesItsMendFirst)
{
    db().exec("UPDATE Trans SET QUANTITY = -100 WHERE \"INDEX\" = 1");
    const std::string before = everything();
    EXPECT_EQ(edit(1, "Comm", "20"), "the quantity is negative");
    EXPECT_EQ(edit(1, "TrnDate", "06/01/2001"), "the quantity is negative");
    EXPECT_EQ(everything(), before);
    ASSERT_EQ(edit(1, "Quantity", "100"), std::nullopt);
    ASSERT_EQ(edit(1, "Comm", "20"), std::nullopt);
    EXPECT_EQ(transaction(1), "36900,100,170,0,-170;");

    ASSERT_EQ(edit(4, "Dividend", "-12"), std::nullopt);
    EXPECT_EQ(rows("SELECT DIVIDEND, EFFB4TAX FROM Trans WHERE \"INDEX\" = 4"), "-12,-12;");
}

TEST_F(TransactionGridTest, DeleteRemovesTheRowShownOfTwoOnOneDate)
{
    EXPECT_TRUE(deleteTransaction(*dm, 2));
    EXPECT_FALSE(deleteTransaction(*dm, 2));
    EXPECT_EQ(rows("SELECT \"INDEX\" FROM Trans ORDER BY \"INDEX\""), "1;3;4;5;");
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR FROM mainPFO"), "50,220;");
}

} // namespace
} // namespace qb
