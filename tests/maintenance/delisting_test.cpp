// Delisting by date: which stocks move, their new keys, the delisted list made once, a key in use that
// the moving stock joins, and an unknown service.
#include <gtest/gtest.h>

#include "maintenance/delisting.h"
#include "maintenance_fixture_support.h"
#include "other_program.h"
#include "platform/database.h"

namespace qb::test {
namespace {

const DayNumber kCutOff = dayNumberFromDate(2024, 1, 10);

class DelistingTest : public MaintenanceFixture
{
protected:
    DelistingTest() { dm->ProgressListBox = &log; }
    void setUpdated(const std::string &key, DayNumber day)
    {
        Statement(db(), "UPDATE mainPFO SET UPDATED = ?1 WHERE ABBREVPFO = ?2")
            .bind(1, Value(day))
            .bind(2, Value(key))
            .run();
    }
    std::string delistedLists()
    {
        return rows("SELECT CODE, DESCRIP, SERVICE FROM PFOList WHERE CODE = '1ZNZSE'");
    }
};

TEST_F(DelistingTest, StaleAndNeverUpdatedStocksMoveIntoTheServicesDelistedList)
{
    addStock("NZSE", "NEV "); // never updated, a blank at its end
    const PriceFileRow day = priceDay(kCutOff - 1, 1, 1, 1, 1, 1);
    setUpdated(addListedStock("NZSE", "OLD", {day}), kCutOff - 1);
    setUpdated(addListedStock("NZSE", "NEW"), kCutOff);
    addStock("ASX", "OTH"); // another service
    addCommonRow("NZSE", "OLD", day);
    addList(30, "P001", -2, "Mine");
    addContent("P001", "OLDNZSE");
    addTransaction("OLDNZSE", "B", kCutOff - 5, 100, 1.0, 0, "P001");

    const Delisting result = DelistAppropriate(*dm, 1, kCutOff);
    ASSERT_EQ(result.moved.size(), 2u);
    EXPECT_EQ(result.moved[0].oldKey + ">" + result.moved[0].newKey, "OLDNZSE>OLD1ZNZSE");
    EXPECT_EQ(result.moved[1].oldKey + ">" + result.moved[1].newKey, "NEV NZSE>NEV1ZNZSE");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE FROM mainPFO ORDER BY ABBREVPFO"),
              "NEV1ZNZSE,1ZNZSE;NEWNZSE,NZSE;OLD1ZNZSE,1ZNZSE;OTHASX,ASX;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE FROM Stock"), "OLD1ZNZSE,1ZNZSE;");
    EXPECT_EQ(delistedLists(), "1ZNZSE,Delisted New Zealand Stock Exchange,0;");
    // Its transaction, portfolio line and own table go with it: its holding stays in sight.
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, AUXPFOCODE FROM Trans"), "OLD1ZNZSE,1ZNZSE,P001;");
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO, QUANTITY FROM PFO"), "P001,OLD1ZNZSE,100;");
    EXPECT_EQ(rows("SELECT QUANTITY FROM mainPFO WHERE ABBREVPFO = 'OLD1ZNZSE'"), "100;");
    EXPECT_EQ(ownRows("NZSE", "OLDNZSE"), "");
    EXPECT_EQ(ownRows("1ZNZSE", "OLD1ZNZSE"), "45300,1,1,1,1,1;");
    EXPECT_TRUE(notifier.messages().empty());

    // Again with day 0: only stocks never updated move, and the list is not made twice.
    addStock("NZSE", "LAT");
    const Delisting again = DelistAppropriate(*dm, 1, 0);
    ASSERT_EQ(again.moved.size(), 1u);
    EXPECT_EQ(again.moved[0].newKey, "LAT1ZNZSE");
    EXPECT_EQ(delistedLists(), "1ZNZSE,Delisted New Zealand Stock Exchange,0;");
}

// A code the delisted list holds already becomes one stock there, as a download's move makes it.
TEST_F(DelistingTest, AStockWhoseNewKeyIsInUseJoinsThatStock)
{
    addStock("NZSE", "DUP");
    addStock("1ZNZSE", "DUP");
    addStock("NZSE", "FRE");
    const Delisting result = DelistAppropriate(*dm, 1, 0);
    ASSERT_EQ(result.moved.size(), 2u);
    EXPECT_EQ(result.moved[0].oldKey + ">" + result.moved[0].newKey, "DUPNZSE>DUP1ZNZSE");
    EXPECT_TRUE(result.moved[0].merged);
    EXPECT_FALSE(result.moved[1].merged);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "DUP1ZNZSE;FRE1ZNZSE;");
    EXPECT_TRUE(result.stayed.empty());
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(DelistingTest, NothingMovesForAnUnknownServiceOrWithoutCandidates)
{
    addStock("NZSE", "AIR");
    setUpdated("AIRNZSE", kCutOff);
    EXPECT_TRUE(DelistAppropriate(*dm, 1, 0).moved.empty());
    EXPECT_EQ(delistedLists(), "");
    EXPECT_TRUE(DelistAppropriate(*dm, 9, kCutOff + 1).moved.empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"DelistAppropriate Error: Unable to find Service 9"});
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO"), "AIRNZSE;");
}

// The move takes the new key's lock too: while another program holds the delisted key, nothing of the
// stock changes, and the move goes on once that program lets go.
TEST_F(DelistingTest, TheMoveWaitsForTheHolderOfTheNewKey)
{
    addListedStock("NZSE", "OLD", {priceDay(kCutOff - 1, 1, 1, 1, 1, 1)});
    OtherProgram other(holdingStock(data, "OLD1ZNZSE"));
    ASSERT_TRUE(other.hear());
    std::string whileWaiting;
    MainThreadCall call(dm->mainThread(), [&] {
        whileWaiting = rows("SELECT ABBREVPFO FROM mainPFO") + ownRows("NZSE", "OLDNZSE");
        other.say();
    });
    const StockLockWaits waits;
    EXPECT_EQ(DelistAppropriate(*dm, 1, 0).moved.size(), 1u);
    EXPECT_EQ(waits.count(), 1);
    call.finish();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(whileWaiting, "OLDNZSE;45300,1,1,1,1,1;");
    EXPECT_EQ(ownRows("1ZNZSE", "OLD1ZNZSE"), "45300,1,1,1,1,1;");
}

} // namespace
} // namespace qb::test
