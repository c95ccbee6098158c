// New other investments and one day's prices entered by hand: the checks in their order, the row in
// the named stock's own table, the stock's last price, and its recalculation.
#include "view/hand_entered_prices.h"

#include <gtest/gtest.h>

#include <bit>

#include "analysis/stock_files.h"
#include "database/module_fixture_support.h"
#include "platform/database.h"
#include "platform/table.h"

namespace qb {
namespace {

// Wraps AddOtherInvestment so each call reuses one abbrevPfo field, which after a successful add
// holds the key the stock was stored under.
class OtherInvestmentTest : public test::ModuleFixture
{
protected:
    std::optional<Refusal> add(const std::string &abbreviation, const std::string &description)
    {
        return AddOtherInvestment(*dm, abbreviation, description, abbrevPfo);
    }
    std::string abbrevPfo;
};

TEST_F(OtherInvestmentTest, AddsTheStockUnderItsListCode)
{
    EXPECT_EQ(add("Gold", "Gold coins"), std::nullopt);
    // The key is the abbreviation followed by the list code OINV.
    EXPECT_EQ(abbrevPfo, "GoldOINV");
    // The uniqueness check is case-sensitive, so GOLD is a different key from Gold and is
    // accepted.
    EXPECT_EQ(add("GOLD", "Bars"), std::nullopt); // letter case makes another key
    EXPECT_EQ(add("ABCDEFGHIJ", "Long"), std::nullopt);
    // An abbreviation longer than eight characters is cut to eight before the code is added:
    // ABCDEFGHIJ becomes ABCDEFGH, and the key becomes ABCDEFGHOINV.
    EXPECT_EQ(abbrevPfo, "ABCDEFGHOINV");
    // In ORDER BY, GOLDOINV sorts before GoldOINV because 'O' sorts before 'o'. PRICE stays NULL
    // because no day has been entered yet.
    EXPECT_EQ(
        rows("SELECT ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE FROM mainPFO ORDER BY ABBREVPFO"),
        "ABCDEFGHOINV,OINV,ABCDEFGH,Long,NULL;GOLDOINV,OINV,GOLD,Bars,NULL;GoldOINV,OINV,Gold,"
        "Gold coins,NULL;");
}

TEST_F(OtherInvestmentTest, RefusesWhatCannotBeAKey)
{
    // Gold must already exist so that the second case hits the duplicate check.
    ASSERT_EQ(add("Gold", "Gold coins"), std::nullopt);
    const std::string unique = "Please enter a unique abbreviation";
    const std::string oneWord = "Please enter an abbreviation without blanks, \"/\" or \"\\\"";
    // An empty abbreviation gets the unique-abbreviation text rather than a text of its own. A tab
    // counts as a blank in the same way as a space.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"", "x", unique},
        {"Gold", "Other coins", unique},
        {"Go ld", "x", oneWord},
        {"a/b", "x", oneWord},
        {"a\\b", "x", oneWord},
        {"a\tb", "x", oneWord},
        {"Silver", "", "Please enter a description"},
    };
    for (const auto &[abbreviation, description, text] : cases)
        EXPECT_EQ(add(abbreviation, description), (Refusal{"Error Loading New Investment", text}))
            << abbreviation;
    // None of the refused adds wrote a row, so only the first Gold row is counted.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "1;");
}

// Each test starts with list OINV (kind -4) holding the stocks Gold and Silver.
class DayPricesTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        addList(90, "OINV", -4);
        addStock("OINV", "Gold", "Gold coins");
        addStock("OINV", "Silver", "Silver coins");
    }
    std::optional<Refusal> add(DayPriceEntries entries, const std::string &abbrev = "Gold")
    {
        return AddDayPrices(*dm, abbrev + "OINV", entries);
    }
    std::filesystem::path file(const std::string &key, const char *extension)
    {
        // The optional path is dereferenced without a check, so these keys must always resolve to
        // a file path.
        return *stockFilePath(data, "OINV", key, extension);
    }
    // STKDATE and CLOSE of every row of the stock's own table.
    std::vector<std::pair<double, double>> days(const std::string &key)
    {
        std::vector<std::pair<double, double>> out;
        // A stock that never had a day entered has no table file. It gives an empty list instead
        // of opening a missing file.
        if (!std::filesystem::exists(file(key, ".db")))
            return out;
        Table table;
        table.setFile(file(key, ".db"));
        table.Open();
        for (; !table.Eof(); table.Next())
            out.emplace_back(table.FieldByName("STKDATE").asFloat(),
                             table.FieldByName("CLOSE").asFloat());
        return out;
    }
    // The default entries are consistent: the low 2.2 is below the open 2.3, which is below the
    // high 2.4. This lets each case below break exactly one rule.
    static DayPriceEntries entries(const char *date, const char *close = "2.345")
    {
        return {date, "2.3", "2.2", "2.4", close, "1000"};
    }
};

TEST_F(DayPricesTest, ChecksTheEntriesInOrder)
{
    const DayPriceEntries good = entries("1/2/2024");
    // Copies the good entries and replaces one field through a member pointer, so each case fails
    // a single check.
    auto with = [&](std::string DayPriceEntries::*field, const char *text) {
        DayPriceEntries e = good;
        e.*field = text;
        return e;
    };
    // The cases follow the order of the checks: date, open, low, high, close, volume. 31/2/2024 is
    // refused because dates are read day first and February has no 31st. 1e39 is beyond float
    // range, "2,3" uses a comma, 1.5 is not whole, and 3000000000 is above 2147483647.
    const std::pair<DayPriceEntries, Refusal> cases[] = {
        {with(&DayPriceEntries::date, ""), {"Error Loading New Data", "Please enter a unique date"}},
        {with(&DayPriceEntries::date, "31/2/2024"),
         {"Date Read Error",
          "Exception type ConvertError returned error message: '31/2/2024' is not a valid date"}},
        {with(&DayPriceEntries::open, "x"),
         {"Error Loading New Price Data", "Please enter an Open price"}},
        {with(&DayPriceEntries::low, "1e39"),
         {"Error Loading New Price Data", "Please enter a Low price"}},
        {with(&DayPriceEntries::high, ""),
         {"Error Loading New Price Data", "Please enter a High price"}},
        {with(&DayPriceEntries::close, "2,3"),
         {"Error Loading New Price Data", "Please enter a Close price"}},
        {with(&DayPriceEntries::volume, "1.5"),
         {"Error Loading New Price Data", "Please enter the number of shares traded"}},
        {with(&DayPriceEntries::volume, "3000000000"),
         {"Error Loading New Price Data", "Please enter the number of shares traded"}},
    };
    for (const auto &[e, refusal] : cases)
        EXPECT_EQ(add(e), refusal) << refusal.text;
    // The date is checked before the stock: one without a row has no list, one whose row has no
    // abbreviation none either.
    EXPECT_EQ(AddDayPrices(*dm, "NoneOINV", with(&DayPriceEntries::date, "")),
              (Refusal{"Error Loading New Data", "Please enter a unique date"}));
    // A key with no mainPFO row is refused only after the date has passed its check.
    EXPECT_EQ(AddDayPrices(*dm, "NoneOINV", good),
              (Refusal{"Error Loading New Prices", "No Portfolio specified"}));
    // A stock with an empty abbreviation has the bare key OINV.
    addStock("OINV", "");
    EXPECT_EQ(AddDayPrices(*dm, "OINV", good),
              (Refusal{"Error Loading New Prices", "No Abbrev specified"}));
    EXPECT_TRUE(days("GoldOINV").empty());
    EXPECT_FALSE(std::filesystem::exists(file("NoneOINV", ".db")));
}

TEST_F(DayPricesTest, RefusesADayThatCannotHaveBeenTraded)
{
    // These entries pass the field-by-field checks but describe a day that could not have
    // happened. Each refusal appends its fault to this prefix.
    const std::string refused = "Please correct the entries: ";
    const std::pair<DayPriceEntries, std::string> cases[] = {
        {{"1/2/2024", "2.3", "2.5", "2.4", "2.4", "1000"}, "the low is above the high"},
        {{"1/2/2024", "1e30", "2.2", "2.4", "2.3", "1000"},
         "a price is negative, not a number or too large"},
        {{"1/2/2024", "-1", "-1", "-1", "-1", "1000"},
         "a price is negative, not a number or too large"},
        {{"1/2/2024", "2.3", "2.2", "2.4", "2.3", "-5"},
         "the volume is negative or not a 32-bit whole number"},
        {{"1/2/1850", "2.3", "2.2", "2.4", "2.3", "1000"}, "the date is not between 1900 and 2100"},
    };
    // Records Gold's row so the test can show that no refused add touched it.
    const std::string stock = rows("SELECT * FROM mainPFO WHERE ABBREV = 'Gold'");
    for (const auto &[e, fault] : cases)
        EXPECT_EQ(add(e), (Refusal{"Error Loading New Price Data", refused + fault})) << fault;
    EXPECT_TRUE(days("GoldOINV").empty());
    EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREV = 'Gold'"), stock);
}

TEST_F(DayPricesTest, AddsTheDayAsTyped)
{
    // A time of day is dropped; the prices are stored to the nearest ten-thousandth, as every other
    // way into a price table stores them.
    ASSERT_EQ(add({"1/2/2024 10:00", "1.2", "1.19996", "2.4", "2.345", "1000"}), std::nullopt);
    // The date 1/2/2024 is 1 February, read day first.
    const DayNumber first = dayNumberFromDate(2024, 2, 1);
    ASSERT_EQ(days("GoldOINV"), (std::vector<std::pair<double, double>>{{first, 2.345}}));
    Database table(file("GoldOINV", ".db"));
    // The typed low 1.19996 rounds to 1.2 at four decimal places.
    EXPECT_EQ(test::queryRows(table, "SELECT OPEN, LOW, HIGH FROM data"), "1.2,1.2,2.4;");
    // PRICE takes the close of the only day, and CALCD becomes 1 once the stock has been
    // recalculated.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE, CALCD FROM mainPFO WHERE ABBREV = 'Gold'"),
              Value(first).toText() + ",2.345,1;");
    EXPECT_TRUE(std::filesystem::exists(file("GoldOINV", ".qb")));

    // Entering a day that is already stored is refused, under a different title than an empty date
    // gets.
    EXPECT_EQ(add(entries("1/2/2024", "9")),
              (Refusal{"Error Loading New Prices", "Please enter a unique date"}));
    // An older day is added and recalculated, but the last price stays the latest day's.
    ASSERT_EQ(add(entries("31/1/2024", "7")), std::nullopt);
    // The earlier day is stored beside the first one, giving two rows.
    EXPECT_EQ(days("GoldOINV").size(), 2u);
    EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO WHERE ABBREV = 'Gold'"),
              Value(first).toText() + ",2.345;");
    EXPECT_TRUE(messages().empty());
}

TEST_F(DayPricesTest, ADayFarAheadIsLastCenturys)
{
    // Today is 5 March 2024 at noon: 3650 days ahead is 3 March 2034 at noon.
    for (const char *text : {"5/6/87", "6/6/2087", "5/6/2030", "3/3/2034 10:00", "4/3/2034 10:00"})
        ASSERT_EQ(add(entries(text)), std::nullopt) << text;
    std::vector<double> stored;
    for (const auto &[day, close] : days("GoldOINV"))
        stored.push_back(day);
    // The days come back in date order. 2087 is more than 3650 days ahead, so it becomes 1987.
    // 4/3/2034 10:00 passes the limit of 3 March noon and becomes 1934. 3/3/2034 10:00 falls just
    // inside the limit and keeps its year.
    EXPECT_EQ(stored,
              (std::vector<double>{dayNumberFromDate(1934, 3, 4),
                                   dayNumberFromDate(1987, 6, 5),
                                   dayNumberFromDate(1987, 6, 6),
                                   dayNumberFromDate(2030, 6, 5),
                                   dayNumberFromDate(2034, 3, 3)}));
}

TEST_F(DayPricesTest, GoesIntoTheNamedStocksTableWhereverStock1Stands)
{
    // Silver's table is opened as stock 1 first; the entry must still land in Gold's table.
    ASSERT_TRUE(dm->OpenStock1(file("SilverOINV", ".db").string()));
    ASSERT_EQ(add(entries("1/2/2024")), std::nullopt);
    EXPECT_EQ(days("GoldOINV").size(), 1u);
    EXPECT_TRUE(days("SilverOINV").empty());
}

} // namespace
} // namespace qb
