// Deleting one day of a stock's prices: the stock's own table and the common price table, the marks
// for recalculation, and RECDATE and PRICE after the last day goes.
#include "view/stock_day_deletion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "database/stock_fixture_support.h"

namespace qb {
namespace {

// Stock AAA starts with three days. mainPFO is marked calculated and holds the last day's RECDATE
// and PRICE. The common Stock table has a row for that day, and a states file exists, so each test
// can see what a deletion clears.
class StockDayDeletionTest : public test::StockFixture
{
protected:
    void SetUp() override
    {
        const std::vector<PriceFileRow> days = {{"AAA", 45001, 1, 1, 1, 1.5, 10},
                                                {"AAA", 45002, 2, 2, 2, 2.5, 20},
                                                {"AAA", 45005, 3, 3, 3, 3.5, 30}};
        key = addPricedStock("AAA", days);
        db().exec("UPDATE mainPFO SET CALCD = 1, RECDATE = 45005, PRICE = 3.5");
        db().exec("INSERT INTO Stock (ABBREVPFO, STKDATE, CLOSE) VALUES ('AAAASX', 45005, 3.5)");
        std::ofstream(filesOf(key).qb) << "states";
    }

    // Lists the stock table's first column, the day, as whole numbers each ended by ';'.
    std::string dates()
    {
        std::string out;
        for (const auto &row : tableRows(key))
            out += std::to_string(static_cast<int>(row[0].toFloat())) + ";";
        return out;
    }

    std::string key;
};

TEST_F(StockDayDeletionTest, LastDayGoesFromBothTablesAndTheStockTakesThePreviousDay)
{
    // Removing the last day also removes its Stock row and the states file. CALCD is cleared, and
    // RECDATE and PRICE fall back to the previous day, 45002 at 2.5.
    EXPECT_EQ(DeleteStockDay(*dm, key, 45005), StockDayDeletion::Deleted);
    EXPECT_EQ(dates(), "45001;45002;");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Stock"), "0;");
    EXPECT_EQ(rows("SELECT CALCD, RECDATE, PRICE FROM mainPFO"), "0,45002,2.5;");
    EXPECT_FALSE(std::filesystem::exists(filesOf(key).qb));
}

TEST_F(StockDayDeletionTest, EarlierDayLeavesTheLastDayAsItWas)
{
    // CALCD is still cleared, but RECDATE and PRICE stay on 45005 because the last day remains.
    EXPECT_EQ(DeleteStockDay(*dm, key, 45001), StockDayDeletion::Deleted);
    EXPECT_EQ(dates(), "45002;45005;");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Stock"), "1;");
    EXPECT_EQ(rows("SELECT CALCD, RECDATE, PRICE FROM mainPFO"), "0,45005,3.5;");
}

TEST_F(StockDayDeletionTest, MissingDayChangesNothing)
{
    // An absent day and an unknown key both report NoSuchDay and leave the marks, rows and states
    // file as they were.
    EXPECT_EQ(DeleteStockDay(*dm, key, 45003), StockDayDeletion::NoSuchDay);
    EXPECT_EQ(DeleteStockDay(*dm, "ZZZASX", 45005), StockDayDeletion::NoSuchDay);
    EXPECT_EQ(dates(), "45001;45002;45005;");
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO"), "1;");
    EXPECT_TRUE(std::filesystem::exists(filesOf(key).qb));
}

} // namespace
} // namespace qb
