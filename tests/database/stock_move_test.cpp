// The move of a stock to its delisted list on its own: a file that cannot move leaves the stock as it
// was and says why (a later move, the obstacle gone, succeeds), a merge whose writes fail puts back
// what moved, the merged row keeps the day either row asked for again, a new key another program
// holds past the busy timeout leaves the stock where it was, and a stock another program moved first
// is said to be moved by it, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis/stock_files.h"
#include "database/data_module_moves.h"
#include "database/stock_fixture_support.h"
#include "database/stock_move.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/database.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const DelistedList kDelisted{"2ZASX", "Delisted Australia", "ASX"};

class StockMoveTest : public StockFixture
{
protected:
    StockMove move(const std::string &key)
    {
        StockMoveSite site = stockMoveSiteOf(*dm, [this](const std::string &line) {
            lines.push_back(line);
        });
        return moveToDelistedList(site, key, kDelisted);
    }
    // Every file of the two lists' directories with its bytes, and the rows that a move changes.
    std::string snapshot()
    {
        std::string text = rows("SELECT ABBREVPFO, PFOCODE, CALCD FROM mainPFO ORDER BY ABBREVPFO")
                           + rows("SELECT ABBREVPFO, PFOCODE FROM Trans")
                           + rows("SELECT PFO, ABBREVPFO FROM PFO")
                           + rows("SELECT CODE FROM PFOList WHERE SERVICE = 0");
        for (const char *list : {"ASX", "2ZASX"})
            if (fs::exists(data / list))
                for (const auto &entry : fs::recursive_directory_iterator(data / list)) {
                    text += "\n" + entry.path().lexically_relative(data).string();
                    if (entry.is_regular_file()) {
                        const std::vector<std::uint8_t> bytes = fileBytes(entry.path());
                        text += " "
                                + std::to_string(std::hash<std::string>{}(
                                    std::string(bytes.begin(), bytes.end())));
                    }
                }
        return text + rows("SELECT FROMKEY FROM StockMoves");
    }
    std::string pricedStock(const std::string &abbrev, std::size_t from, std::size_t count)
    {
        const std::string key = addPricedStock(abbrev, std::span(days).subspan(from, count));
        EXPECT_TRUE(recalculate(key));
        dm->Stock1.Close();
        addTransaction(key, "B", days[from].date, 100, 4.5);
        return key;
    }

    const std::vector<PriceFileRow> days = realHistory("asx/BHP.csv", 60);
    std::vector<std::string> lines;
};

TEST_F(StockMoveTest, AFileThatCannotMoveLeavesTheStockAsItWas)
{
    const std::string key = pricedStock("BHP", 0, 60);
    std::ofstream(filesOf(key).ndf) << "states being written";
    // The place of its last file to move is taken by a directory that is not empty.
    const fs::path obstacle = filesOf("BHP2ZASX", "2ZASX").ndf;
    fs::create_directories(obstacle / "inside");
    const std::string before = snapshot();

    const StockMove stayed = move(key);
    EXPECT_EQ(stayed.result, StockMove::Result::Stayed);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Transferring BHPASX to ZDELISTED");
    EXPECT_TRUE(lines[1].starts_with("Unable to move " + filesOf(key).ndf.string() + " to "
                                     + obstacle.string()))
        << lines[1];
    EXPECT_EQ(lines[2], "BHPASX stays in ASX: its files could not move to 2ZASX");

    // The obstacle gone, the next move takes it.
    fs::remove_all(obstacle);
    const std::vector<std::vector<Value>> table = tableRows(key);
    EXPECT_EQ(move(key).result, StockMove::Result::Moved);
    EXPECT_EQ(tableRows("BHP2ZASX", "2ZASX"), table);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans"), "BHP2ZASX;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(StockMoveTest, AMergeThatCannotWriteTheDelistedTablePutsBackWhatMoved)
{
    move(pricedStock("BHP", 0, 40));
    const std::string key = pricedStock("BHP", 30, 30);
    {
        Database delisted(filesOf("BHP2ZASX", "2ZASX").table);
        delisted.exec("CREATE TRIGGER refuse BEFORE INSERT ON data BEGIN SELECT RAISE(ABORT, "
                      "'refused'); END");
        delisted.exec("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON data BEGIN SELECT "
                      "RAISE(ABORT, 'refused'); END");
    }
    const std::string before = snapshot();
    lines.clear();
    EXPECT_EQ(move(key).result, StockMove::Result::Stayed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lines.back(), "BHPASX stays in ASX: its files could not move to 2ZASX");
}

// A new key that another program holds past the busy timeout: the stock stays as it was and the
// holder is named; once the holder lets go, the next move takes it.
TEST_F(StockMoveTest, AMoveGivesUpOnANewKeyAnotherProgramHolds)
{
    move(pricedStock("BHP", 0, 40));
    const std::string key = pricedStock("BHP", 30, 30);
    const std::string before = snapshot();
    {
        OtherProgram other(holdingStock(data, "BHP2ZASX"));
        ASSERT_TRUE(other.hear());
        const ShortBusyTimeout shortWait;
        lines.clear();
        EXPECT_EQ(move(key).result, StockMove::Result::Stayed);
        other.say();
    }
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("Unable to transfer BHPASX to BHP2ZASX: Exception type StockHeld "
                            "returned error message: The stock BHP2ZASX is held by another "
                            "program"),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(move(key).result, StockMove::Result::Merged);
}

// A code delisted before, listed again and delisted again: the row of the merged stock keeps what
// either row held. A level that the listing again set wins with its day, one it left empty keeps the
// delisted row's; PRICE and RECDATE are the merged table's last day's, so that the holding keeps its
// worth even when the listing again brought no day of its own (a suspension).
TEST_F(StockMoveTest, TheRowOfAMergedStockKeepsWhatEitherRowHeld)
{
    const double earlier = days[10].date, later = days[20].date;
    struct Case
    {
        const char *name;
        std::size_t againDays; // the listing again's days, from the 31st (none: a row alone)
        std::map<std::string, Value> againLevels, levelsAfter;
        std::size_t lastDay;     // of the merged table
        std::int64_t holding;    // of both
    };
    const std::map<std::string, Value> delistedLevels{{"STOPLOSS", Value(3.2)},
                                                      {"SLDATE", Value(earlier)},
                                                      {"STARTGAIN", Value(4.5)},
                                                      {"SGDATE", Value(earlier)}};
    const Case cases[] = {
        {"listed again without a day", 0, {}, delistedLevels, 39, 400},
        {"both rows with levels",
         30,
         {{"STOPLOSS", Value(5.0)}, {"SLDATE", Value(later)}, {"STARTGAIN", Value(0.0)}},
         {{"STOPLOSS", Value(5.0)},
          {"SLDATE", Value(later)},
          {"STARTGAIN", Value(4.5)},
          {"SGDATE", Value(earlier)}},
         59,
         200},
    };
    const auto set = [this](const std::string &key, const std::map<std::string, Value> &fields) {
        for (const auto &[field, value] : fields)
            Statement(db(), "UPDATE mainPFO SET " + field + " = ?1 WHERE ABBREVPFO = ?2")
                .bind(1, value)
                .bind(2, Value(key))
                .run();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Delisted with 40 days, a holding and levels, its row as a download left it.
        ASSERT_EQ(move(pricedStock("BHP", 0, 40)).result, StockMove::Result::Moved);
        set("BHP2ZASX", delistedLevels);
        set("BHP2ZASX", {{"PRICE", Value(days[39].close)}, {"RECDATE", Value(days[39].date)}});
        // Listed again (as a catalogue adds it: no price, no day) and bought again.
        std::string key = "BHPASX";
        if (c.againDays > 0) {
            key = pricedStock("BHP", 30, c.againDays);
        } else {
            addStock("ASX", "BHP");
            set(key, {{"PRICE", Value()}, {"RECDATE", Value()}});
            addTransaction(key, "B", days[35].date, 300, 3.1, 20);
        }
        set(key, c.againLevels);

        ASSERT_EQ(move(key).result, StockMove::Result::Merged);
        std::map<std::string, Value> after = c.levelsAfter;
        after.insert({{"PRICE", Value(days[c.lastDay].close)},
                      {"RECDATE", Value(days[c.lastDay].date)},
                      {"QUANTITY", Value(c.holding)},
                      {"CALCD", Value(true)}});
        for (const auto &[field, value] : after)
            EXPECT_EQ(mainPfoField("BHP2ZASX", field).toText(), value.toText()) << field;
        EXPECT_TRUE(notifier.messages().empty());
        db().exec("DELETE FROM mainPFO; DELETE FROM Trans");
        fs::remove_all(data / "2ZASX");
    }
}

// The merged row's DAY1 stays where either row was left to ask for days again, so that the next
// download asks for them: the listing again's RECDATE stood before its table's last day (a download
// left day 51 out, and the days after it came in through its pending list), or the delisted row's
// DAY1 was moved back before its RECDATE; also when the move dies once its rows moved, the delisted
// row gone, and the next start finishes it. Without either, DAY1 goes with RECDATE to the merged
// history's last day.
TEST_F(StockMoveTest, TheMergedRowKeepsTheDayEitherRowAskedForAgain)
{
    const struct
    {
        const char *name;
        std::size_t againReceived, delistedDay1; // day indexes: RECDATE of the listing again, DAY1
                                                 // of the delisted row
        bool dies;
        std::size_t day1After;
    } cases[] = {
        {"neither", 59, 39, false, 59},
        {"a day left out of the listing again", 50, 39, false, 50},
        {"the delisted row's DAY1 moved back", 59, 5, false, 5},
        {"the delisted row's DAY1 moved back, the move dying", 59, 5, true, 5},
    };
    const auto setDays = [this](const std::string &key, std::size_t received, std::size_t day1) {
        db().exec("UPDATE mainPFO SET RECDATE = " + std::to_string(days[received].date)
                  + ", DAY1 = " + std::to_string(days[day1].date) + " WHERE ABBREVPFO = '" + key
                  + "'");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(move(pricedStock("BHP", 0, 40)).result, StockMove::Result::Moved);
        setDays("BHP2ZASX", 39, c.delistedDay1);
        const std::string key = pricedStock("BHP", 30, 30);
        setDays(key, c.againReceived, c.againReceived);
        if (c.dies) {
            ASSERT_TRUE(dieAt("delisting: rows moved", 1, [&](TQuillbarrowDataModule &module) {
                StockMoveSite site = stockMoveSiteOf(module, [](const std::string &) {});
                moveToDelistedList(site, key, kDelisted);
            }));
            EXPECT_EQ(rows("SELECT COUNT(*) FROM StockMoves"), "0;"); // finished at the start
        } else {
            ASSERT_EQ(move(key).result, StockMove::Result::Merged);
        }
        EXPECT_EQ(rows("SELECT RECDATE, DAY1 FROM mainPFO WHERE ABBREVPFO = 'BHP2ZASX'"),
                  std::to_string(static_cast<int>(days[59].date)) + ","
                      + std::to_string(static_cast<int>(days[c.day1After].date)) + ";");
        db().exec("DELETE FROM mainPFO; DELETE FROM Trans");
        fs::remove_all(data / "2ZASX");
    }
}

OtherProgram *mover = nullptr;
void moveWhileThisOneWaits(std::string_view point)
{
    if (mover && point == "stock lock: waiting for its holder") {
        mover->say();
        mover->hear();
    }
}

// A stock that another program moves, before this move reads its row or while it waits for the
// stock's locks, is said to be moved by that program, once: this move neither fails nor merges, and
// what the other left (its days, saved states and rows) stays as it was.
TEST_F(StockMoveTest, AStockAnotherProgramMovedIsSaidToBeMovedByIt)
{
    for (const bool whileWaiting : {false, true}) {
        SCOPED_TRACE(whileWaiting ? "while this one waits" : "before");
        const std::string key = pricedStock("BHP", 0, 60);
        std::string after;
        {
            OtherProgram other(movingToDelistedList(data, dir / "registry.db", key, kDelisted));
            ASSERT_TRUE(other.hear());
            if (!whileWaiting) {
                other.say();
                ASSERT_TRUE(other.hear());
            }
            lines.clear();
            mover = &other;
            setFaultHook(moveWhileThisOneWaits);
            const StockMove move = this->move(key);
            setFaultHook(nullptr);
            mover = nullptr;
            EXPECT_EQ(move.result, StockMove::Result::MovedBefore);
            EXPECT_EQ(move.toKey, "BHP2ZASX");
            EXPECT_TRUE(move.problems.empty());
            EXPECT_EQ(other.wait(), 0);
        }
        EXPECT_EQ(lines,
                  (std::vector<std::string>{"Transferring BHPASX to ZDELISTED",
                                            "BHPASX was moved to BHP2ZASX by another program"}));
        EXPECT_EQ(rows("SELECT ABBREVPFO, CALCD FROM mainPFO"), "BHP2ZASX,1;");
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans"), "BHP2ZASX;");
        EXPECT_TRUE(fs::exists(filesOf("BHP2ZASX", "2ZASX").qb));
        EXPECT_EQ(tableRows("BHP2ZASX", "2ZASX").size(), days.size());
        EXPECT_TRUE(notifier.messages().empty());
        db().exec("DELETE FROM mainPFO; DELETE FROM Trans");
        fs::remove_all(data / "2ZASX");
    }
}

} // namespace
} // namespace qb::test
