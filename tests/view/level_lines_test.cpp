// A Stop Loss or Start Gain line dropped on the graph: its level and date stored at once, a drop off
// the records storing nothing and putting the line back, and the failures that change nothing.
#include "view/level_lines.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "graph/trace.h"

namespace qb {
namespace {

class LevelLinesTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        addStock("ASX", "ABC", "ABC Ltd", 2, kDay);
        db().exec("UPDATE mainPFO SET STOPLOSS = 1.5, SLDATE = 36000, STARTGAIN = 3, SGDATE = "
                  "36001");
    }
    // Drops the line at the level and date and stores it for the stock.
    void drop(bool stopLoss, double date, float level, const std::string &stock = "ABCASX")
    {
        qGraphTraces &traces = graph.Traces();
        const qTrace *line = stopLoss ? traces.SetStopLoss(date, level)
                                      : traces.SetStartGain(date, level);
        StoreDroppedLevelLine(*dm, traces, *line, stock);
    }
    std::string stored() { return rows("SELECT STOPLOSS, SLDATE, STARTGAIN, SGDATE FROM mainPFO"); }
    std::string shown(bool stopLoss)
    {
        double date = 0;
        float level = 0;
        if (!(stopLoss ? graph.Traces().GetStopLoss(date, level)
                       : graph.Traces().GetStartGain(date, level)))
            return "none";
        return std::to_string(level) + " " + std::to_string(date);
    }

    static constexpr DayNumber kDay = 36950;
    test::RecordingHost host;
    TqGraph graph{GraphEnvironment{registry, notifier, {}, host}};
};

TEST_F(LevelLinesTest, ADropStoresTheLevelAndDateAtOnce)
{
    drop(true, kDay, 1.23456f);
    EXPECT_EQ(stored(), "1.2346,36950,3,36001;");
    EXPECT_EQ(shown(true), std::to_string(1.2346f) + " 36950.000000");
    drop(false, kDay - 1, 4.5f);
    EXPECT_EQ(stored(), "1.2346,36950,4.5,36949;");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LevelLinesTest, ADropOffTheRecordsPutsTheStoredLevelBack)
{
    drop(true, 0, 7);
    drop(false, 0, 0);
    EXPECT_EQ(stored(), "1.5,36000,3,36001;");
    EXPECT_EQ(shown(true), std::to_string(1.5f) + " 36000.000000");
    EXPECT_EQ(shown(false), std::to_string(3.0f) + " 36001.000000");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LevelLinesTest, AStockMissingFromTheListStoresNothing)
{
    drop(true, kDay, 2, "XYZASX");
    drop(false, kDay, 2, "XYZASX");
    EXPECT_EQ(stored(), "1.5,36000,3,36001;");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Unable to add Stoploss: Unable to locate tree description in database",
                  "Unable to add Startgain: Unable to locate tree description in database"}));
}

TEST_F(LevelLinesTest, ALineTheGraphNoLongerHasIsReported)
{
    // A Stop Loss line handed over when the graph holds only a Start Gain line.
    qTrace dropped = *graph.Traces().SetStartGain(kDay, 2);
    dropped.Description = "Stop Loss";
    StoreDroppedLevelLine(*dm, graph.Traces(), dropped, "ABCASX");
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Unable to save Stop Loss: Error Retrieving stoploss from graph"});
    EXPECT_EQ(stored(), "1.5,36000,3,36001;");
}

} // namespace
} // namespace qb
