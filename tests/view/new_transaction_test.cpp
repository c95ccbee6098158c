// Entering a transaction: the columns and amounts of each type, refused entries, the portfolio the
// transaction belongs to, and the holdings worked out again.
#include "view/new_transaction.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "view/portfolio_lists.h"

namespace qb {
namespace {

// These are the columns read back after each entry, ending with AUXPFOCODE, which stays empty
// unless a portfolio is named; rows() joins a row's values with commas and ends each row with a
// semicolon.
constexpr const char *kColumns = "SELECT TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, QUANTITY, "
                                 "UNITPRICE, COMM, BOUGHTFOR, SOLDFOR, DIVIDEND, IMPCREDIT, "
                                 "TAXDEDUCTED, EFFB4TAX, AUXPFOCODE FROM Trans";

class NewTransactionTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        addList(2, "P001", -2, "Mine");
        addStock("ASX", "BHP", "BHP Billiton", 3.5);
        // Records each portfolio code the lists report as changed, so tests can see whether
        // entering a transaction touched a portfolio.
        lists.setChanges({[this](const std::string &code) { changes.push_back(code); }, {}});
    }
    // Enters a BHPASX transaction on kDay with the three entry texts and collects each progress
    // line; the default empty portfolio code attaches the entry to no portfolio.
    std::optional<TransactionAmounts> enter(
        TransType type, const char *e2, const char *e3, const char *e4, const char *portfolio = "")
    {
        return EnterTransaction(*dm,
                                lists,
                                {"BHPASX", type, kDay, e2, e3, e4, portfolio},
                                [this](std::string_view line) { progress.emplace_back(line); });
    }

    static constexpr DayNumber kDay = 45300;
    PortfolioLists lists{*dm};
    std::vector<std::string> changes;
    std::vector<std::string> progress;
};

TEST_F(NewTransactionTest, EachTypeWritesItsColumnsAndAmounts)
{
    struct Case
    {
        TransType type;
        const char *e2, *e3, *e4;
        std::string row; // QUANTITY .. EFFB4TAX
    };
    // Buy: 2500 × 3.456 + 10 commission gives BOUGHTFOR 8650.0002, with EFFB4TAX its negative.
    // Sell: 1000 × 1.23 − 30 gives SOLDFOR 1200. A dividend stores its three texts as DIVIDEND,
    // IMPCREDIT and TAXDEDUCTED. An instalment is a single amount, stored as UNITPRICE and
    // BOUGHTFOR.
    const Case cases[] = {
        {TransType::Buy,
         "2500",
         "3.456",
         "10",
         "2500,3.456,10,8650.0002,NULL,NULL,NULL,NULL,-8650.0002"},
        {TransType::Sell, "1000", "1.23", "30", "1000,1.23,30,NULL,1200,NULL,NULL,NULL,1200"},
        {TransType::Dividend, "100", "42.86", "0", "NULL,NULL,NULL,NULL,NULL,100,42.86,0,100"},
        {TransType::Instalment, "0.5", "", "", "NULL,0.5,NULL,0.5,NULL,NULL,NULL,NULL,-0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        db().exec("DELETE FROM Trans");
        ASSERT_TRUE(enter(c.type, c.e2, c.e3, c.e4));
        // TRANSTYPE is stored as the single character whose code is the enum's value.
        const std::string type(1, static_cast<char>(c.type));
        EXPECT_EQ(rows(kColumns), "45300,ASX,BHP,BHPASX," + type + "," + c.row + ",;");
    }
    // No entry reported a message, and since no portfolio was named, no portfolio change was told.
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_TRUE(changes.empty());

    // A value beyond the range of money stores no amount; the row is still written.
    db().exec("DELETE FROM Trans");
    // Here 2000000000 × 999999999 is the amount out of range, and 0 is what the amount columns
    // read back while the quantity is kept.
    ASSERT_TRUE(enter(TransType::Buy, "2000000000", "999999999", "0"));
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, EFFB4TAX FROM Trans"), "2000000000,0,0;");
}

// An entry of the wrong kind, and a transaction the Trans table cannot hold, write nothing and add the
// stock to no portfolio; a negative dividend (a reversal) is taken.
TEST_F(NewTransactionTest, AnEntryOfTheWrongKindOrATransactionRefusedWritesNothing)
{
    const std::string badDate = "the date is not between 1900 and 2100";
    struct Case
    {
        TransType type;
        const char *e2, *e3, *e4;
        std::string error;
        DayNumber date = kDay;
    };
    // The quantity must be a whole number within 32 bits, so 3000000000 fails. Money texts use the
    // default '.' separator, so '1,5' fails. An empty third or fourth text fails even for a
    // dividend. Signs are checked after conversion, and the days just outside 1900 to 2100 are
    // refused.
    const Case cases[] = {
        {TransType::Buy, "10.5", "1", "0", "'10.5' is not a valid integer value"},
        {TransType::Buy, "abc", "1", "0", "'abc' is not a valid integer value"},
        {TransType::Sell, "3000000000", "1", "0", "'3000000000' is not a valid integer value"},
        {TransType::Buy, "10", "1", "", "'' is not a valid floating point value"},
        {TransType::Buy, "10", "1,5", "0", "'1,5' is not a valid floating point value"},
        {TransType::Dividend, "100", "0", "", "'' is not a valid floating point value"},
        {TransType::Instalment, "x", "", "", "'x' is not a valid floating point value"},
        {TransType::Buy, "-5", "1", "0", "the quantity is negative"},
        {TransType::Sell, "5", "-1", "0", "the unit price is negative"},
        {TransType::Instalment, "-0.5", "", "", "the unit price is negative"},
        {TransType::Buy, "5", "1", "0", badDate, dayNumberFromDate(1899, 12, 31)},
        {TransType::Dividend, "100", "0", "0", badDate, dayNumberFromDate(2101, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        notifier.clear();
        // Each case names P001, so a refused entry must also leave P001 without the stock.
        EXPECT_FALSE(
            EnterTransaction(*dm, lists, {"BHPASX", c.type, c.date, c.e2, c.e3, c.e4, "P001"}));
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      "Transaction Error: Exception type ConvertError returned error message: "
                      + c.error}));
    }
    // Neither Trans nor the portfolio contents gained a row from any refused case.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "0;");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PFO"), "0;");

    notifier.clear();
    // Of these entries only the dividend takes a negative value: -12.5 is stored and carried into
    // EFFB4TAX unchanged, with no message.
    ASSERT_TRUE(enter(TransType::Dividend, "-12.5", "0", "0"));
    EXPECT_EQ(rows("SELECT DIVIDEND, EFFB4TAX FROM Trans"), "-12.5,-12.5;");
    EXPECT_TRUE(messages().empty());
}

TEST_F(NewTransactionTest, ThePortfolioGetsTheStockOnceAndTheHoldingsFollow)
{
    // Both entries name P001; the second finds the stock already held, so only one change is told
    // and PFO keeps one row.
    ASSERT_TRUE(enter(TransType::Buy, "2500", "3.456", "10", "P001"));
    ASSERT_TRUE(enter(TransType::Sell, "1000", "4", "0", "P001"));
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO, QUANTITY FROM PFO"), "P001,BHPASX,1500;");
    EXPECT_EQ(rows("SELECT AUXPFOCODE FROM Trans"), "P001;P001;");
    // mainPFO holds the totals: 2500 − 1000 leaves 1500 units, and the sale of 1000 × 4 with no
    // commission gives SOLDFOR 4000.
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO"), "1500,8650.0002,4000;");
    EXPECT_EQ(changes, (std::vector<std::string>{"P001"}));
    // Each entry reports the same two progress lines, so two entries give four.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Recalculating Financial Values...",
                                        "Loading Tree...",
                                        "Recalculating Financial Values...",
                                        "Loading Tree..."}));
}

TEST_F(NewTransactionTest, MoneyIsReadInTheLocaleAndAnUnknownStockRefused)
{
    // Releases the fixture's module, then builds one on the same data, notifier, clock, registry
    // and main thread with ',' as the decimal separator; the lists object below is made against
    // this new module.
    dm.reset();
    dm = std::make_unique<TQuillbarrowDataModule>(
        DataModuleEnvironment{data, notifier, clock, registry, mainThread, LocaleFormat{','}});
    PortfolioLists commaLists(*dm);
    ASSERT_TRUE(EnterTransaction(*dm,
                                 commaLists,
                                 {"BHPASX", TransType::Buy, kDay, "2500", "3,456", "10,5", ""}));
    // '3,456' reads as 3.456 and '10,5' as 10.5, so BOUGHTFOR is 2500 × 3.456 + 10.5 = 8650.5002,
    // with the same extra 0.0002 seen in the default locale.
    EXPECT_EQ(rows("SELECT UNITPRICE, COMM, BOUGHTFOR FROM Trans"), "3.456,10.5,8650.5002;");

    // An unknown stock whose texts all convert fails as a DatabaseError rather than a
    // ConvertError.
    EXPECT_FALSE(
        EnterTransaction(*dm, commaLists, {"XYZASX", TransType::Buy, kDay, "1", "1", "1", ""}));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Transaction Error: Exception type DatabaseError returned error message: Unable "
                  "to locate XYZASX"}));
}

} // namespace
} // namespace qb
