// The stop-loss dialog's entry text and store.
#include "view/stop_loss.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

// Each test starts with one stock, BHPASX.
class StopLossTest : public test::ModuleFixture
{
protected:
    void SetUp() override { addStock("ASX", "BHP", "BHP Billiton"); }
    std::string stored() { return rows("SELECT STOPLOSS, SLDATE FROM mainPFO"); }
    // Gives a day in the text form the stored() rows show.
    static std::string day(int y, int m, int d)
    {
        return Value(dayNumberFromDate(y, m, d)).toText();
    }
};

TEST_F(StopLossTest, StoresTheLevelDatedSixtyDaysBefore)
{
    // The stored date is 60 days before today, with the time dropped. 10 March 2023 goes back 28
    // days to 10 February and 31 more to 10 January, reaching 9 January on the 60th day.
    clock.set(dayNumberFromDate(2023, 3, 10) + 0.75);
    EXPECT_TRUE(StoreStopLoss(*dm, "BHPASX", "1.25"));
    EXPECT_EQ(stored(), "1.25," + day(2023, 1, 9) + ";");
    clock.set(dayNumberFromDate(2024, 3, 10) + 0.25); // a leap year between
    // Surrounding spaces are ignored. In 2024, February's 29 days make the date 10 January.
    EXPECT_TRUE(StoreStopLoss(*dm, "BHPASX", " 2.5 "));
    EXPECT_EQ(stored(), "2.5," + day(2024, 1, 10) + ";");
    // An empty entry stores NULL as the level but still writes the date.
    EXPECT_TRUE(StoreStopLoss(*dm, "BHPASX", ""));
    EXPECT_EQ(stored(), "NULL," + day(2024, 1, 10) + ";");
    EXPECT_TRUE(messages().empty());
}

TEST_F(StopLossTest, NoAmountChangesNothing)
{
    ASSERT_TRUE(StoreStopLoss(*dm, "BHPASX", "1.25"));
    const std::string before = stored();
    // The clock moves on, so a refused store would show a changed SLDATE.
    clock.advance(5);
    // Under the default locale, a comma and an exponent are refused like text. Each refusal adds
    // one message.
    for (const char *text : {"abc", "1.2.3", "1,25", "1e3"})
        EXPECT_FALSE(StoreStopLoss(*dm, "BHPASX", text)) << text;
    EXPECT_EQ(stored(), before);
    ASSERT_EQ(messages().size(), 4u);
    EXPECT_EQ(messages()[0],
              "Error Creating Stop Loss: Exception type ConvertError returned error message: 'abc' "
              "is not a valid floating point value");
}

TEST_F(StopLossTest, EntryShowsTheLevelWithTwoDecimals)
{
    // A stored level that is empty shows as "0.00".
    EXPECT_EQ(stopLossEntryText(*dm, "BHPASX"), "0.00"); // empty
    const std::pair<double, const char *> cases[]
        = {{1.25, "1.25"},
           {0.125, "0.13"},
           {12345678.9, "12345679.00"}, // eight significant digits
           {123456789, "1.2345679E8"}}; // more than eight before the point
    for (const auto &[level, text] : cases) {
        db().exec("UPDATE mainPFO SET STOPLOSS = " + Value(level).toText());
        EXPECT_EQ(stopLossEntryText(*dm, "BHPASX"), text) << level;
    }
    // An unknown key shows an empty entry.
    EXPECT_EQ(stopLossEntryText(*dm, "XYZASX"), "");
}

} // namespace
} // namespace qb
