// Delisting by date: which stocks move, their new keys, the delisted list made once, a key in use that
// the moving stock joins, an unknown service, and a stock a download updates while its move waits or
// just before it is recorded.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "maintenance/delisting.h"
#include "maintenance_fixture_support.h"
#include "other_program.h"
#include "platform/database.h"
#include "platform/fault_point.h"
#include "platform/registry.h"
#include "received/decoder_support.h"
#include "received/reply_decoder.h"

namespace qb::test {
namespace {

const DayNumber kCutOff = dayNumberFromDate(2024, 1, 10);

// What the test does where this program reaches the point (the first time).
std::string_view stepInPoint;
std::function<void()> atThePoint;
void stepInAtThePoint(std::string_view point)
{
    if (point == stepInPoint && atThePoint)
        std::exchange(atThePoint, nullptr)();
}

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
    // The body of another program with a data module of its own that holds the key's lock (none:
    // no lock), says so, and once it hears decodes the reply as its download does (the clock's day is
    // the download's), says so and lets go; 0 when the reply was decoded to its end without a box.
    std::function<int(OtherProgram &)> downloadingWhileHolding(std::string key,
                                                               std::vector<std::uint8_t> reply)
    {
        return [this, key, reply](OtherProgram &self) {
            Registry ownRegistry(dir / "registry.db");
            RecordingNotifier boxes;
            MainThread ownMainThread;
            TQuillbarrowDataModule module(
                DataModuleEnvironment{data, boxes, clock, ownRegistry, ownMainThread});
            std::optional<StockLocks::Held> held;
            if (!key.empty())
                held.emplace(module.stockLocks().lock(key));
            self.say();
            if (!self.hear())
                return 2;
            RecordingHost host;
            ReplyDecoder decoder(module, host);
            decoder.sReceivedFileName = (data / "20240305120000.rvb").string();
            decoder.CreateTechniques();
            const std::span<const std::uint8_t> whole(reply);
            const bool stopped = decodeBlocks(decoder, std::span(&whole, 1));
            self.say();
            return stopped || !boxes.messages().empty() ? 3 : 0;
        };
    }
    // AIR (with a day, a "Stock" row, a portfolio line and a transaction) and DEAD, both never
    // updated, are delisted by day 0; where the delisting reaches the point the first time, another
    // program holding the key's lock (none: no lock) decodes a reply that lists AIR. AIR stays as the
    // download left it, marked updated on the download's day, without a box and not counted as moved;
    // DEAD, which the reply does not list, still moves.
    void expectAStockTheDownloadListsStays(std::string_view point, const std::string &heldKey)
    {
        const PriceFileRow day = priceDay(kCutOff - 1, 1, 1, 1, 1, 1);
        const std::string air = addListedStock("NZSE", "AIR", {day});
        addCommonRow("NZSE", "AIR", day);
        addList(30, "P001", -2, "Mine");
        addContent("P001", air);
        addTransaction(air, "B", kCutOff - 5, 100, 1.0, 0, "P001");
        addListedStock("NZSE", "DEAD");
        const auto stored = [&] {
            return rows("SELECT * FROM mainPFO WHERE ABBREV = 'AIR'") + rows("SELECT * FROM Trans")
                   + rows("SELECT * FROM PFO") + commonRows() + ownRows("NZSE", air)
                   + ownRows("1ZNZSE", "AIR1ZNZSE");
        };
        replies::ReplyBuilder reply;
        reply.header(5, 1)
            .service("NZSE",
                     1,
                     "New Zealand Stock Exchange",
                     groupNames(),
                     static_cast<float>(clock.today()))
            .stock("AIR", "Air New Zealand", 1)
            .endStockList()
            .endCatalogue()
            .endPrices();
        OtherProgram download(downloadingWhileHolding(heldKey, reply.bytes()));
        ASSERT_TRUE(download.hear());
        std::string downloaded;
        stepInPoint = point;
        atThePoint = [&] {
            download.say();
            download.hear();
            downloaded = stored();
        };
        setFaultHook(stepInAtThePoint);
        const Delisting result = DelistAppropriate(*dm, 1, 0);
        setFaultHook(nullptr);
        EXPECT_EQ(download.wait(), 0);

        EXPECT_EQ(mainPfoField(air, "UPDATED").toFloat(), clock.today());
        EXPECT_EQ(stored(), downloaded);
        ASSERT_EQ(result.updatedMeanwhile.size(), 1u);
        EXPECT_EQ(result.updatedMeanwhile[0].oldKey, air);
        ASSERT_EQ(result.moved.size(), 1u);
        EXPECT_EQ(result.moved[0].oldKey + ">" + result.moved[0].newKey, "DEADNZSE>DEAD1ZNZSE");
        EXPECT_TRUE(result.stayed.empty());
        EXPECT_TRUE(notifier.messages().empty());
        EXPECT_EQ(progressTexts(log, clock),
                  (std::vector<std::string>{
                      "Transferring AIRNZSE to ZDELISTED",
                      "AIRNZSE stays in NZSE: it was updated on 20240305 after it was chosen",
                      "Transferring DEADNZSE to ZDELISTED"}));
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

// A download that lists a chosen stock while the delisting waits for the stock's lock.
TEST_F(DelistingTest, AStockADownloadListsWhileItsMoveWaitsStays)
{
    expectAStockTheDownloadListsStays("stock lock: waiting for its holder", "AIR1ZNZSE");
}

// A download that lists a chosen stock once the delisting holds its locks and has looked at its row
// again, just before the move is recorded: the catalogue marks the stock updated without its locks.
TEST_F(DelistingTest, AStockADownloadListsJustBeforeItsMoveIsRecordedStays)
{
    expectAStockTheDownloadListsStays("delisting: recording the move", "");
}

} // namespace
} // namespace qb::test
