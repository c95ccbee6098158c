// A recalculation or an update that dies between two of its write steps (as under a kill or a crash)
// leaves files that the next update completes: the stock ends as one uninterrupted run leaves it
// (table, state files, summary, CALCD). Each case runs the operation in a child process that ends
// itself at one fault point.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "database/settings_records.h"
#include "database/stock_fixture_support.h"

namespace qb {
namespace {

using InterruptedWritesTest = test::StockFixture;

struct Point
{
    const char *name;
    int hit;
};

TEST_F(InterruptedWritesTest, AnUpdateThatDiesBetweenItsStepsIsCompletedByTheNext)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::string reference = addPricedStock("R", days);
    ASSERT_TRUE(recalculate(reference));
    const Point points[] = {{"update: rows written", 1},
                            {"replace: written, not renamed", 1},
                            {"state files: .qb written", 1},
                            {"replace: written, not renamed", 2},
                            {"update: state files written", 1}};
    int n = 0;
    for (const Point &point : points) {
        SCOPED_TRACE(testing::Message() << point.name << " #" << point.hit);
        const std::string key = addPricedStock(std::string("S") + std::to_string(n++),
                                               std::span(days).first(250));
        ASSERT_TRUE(recalculate(key));
        receive(key, std::span(days).subspan(250), 127, key + ".rvb");
        const std::string qb = filesOf(key).qb.string();
        ASSERT_TRUE(dieAt(point.name, point.hit, [&](TQuillbarrowDataModule &module) {
            module.AddToStock1IfReqd(key, qb);
        }));
        notifier.clear();
        EXPECT_NE(update(key), UpdatePath::Failed);
        EXPECT_TRUE(notifier.messages().empty());
        expectSameAs(reference, key);
    }
}

TEST_F(InterruptedWritesTest, ARecalculationThatDiesBetweenItsStepsIsCompletedByTheNextUpdate)
{
    // Every column and summary value changes with the parameters: a recalculation of all stocks after
    // new settings, killed on one stock, whose old summary was marked calculated.
    const std::vector<PriceFileRow> days = test::realHistory("asx/RIO.csv", 300);
    TechniqueParameters changed;
    changed.movingAverage1[kShortTerm].period = 9;
    changed.relativeStrength[kLongTerm].period = 20;
    const std::vector<Point> everyRun = {{"recalculation: CALCD cleared", 1},
                                         {"recalculation: rows written", 1},
                                         {"replace: written, not renamed", 1},
                                         {"state files: .qb written", 1},
                                         {"replace: written, not renamed", 2},
                                         {"recalculation: state files written", 1}};
    // With nothing pending, the one UPDATE that writes the columns commits on its own.
    const std::vector<Point> nothingPending = {{"recalculation: digest dropped", 1},
                                               {"recalculation: columns written", 1}};
    int n = 0;
    for (const bool pending : {false, true}) {
        ASSERT_TRUE(SaveAdvancedSelection(registry, TechniqueParameters{}));
        const std::string reference = addPricedStock(std::string("R") + std::to_string(n++), days);
        ASSERT_TRUE(SaveAdvancedSelection(registry, changed));
        ASSERT_TRUE(recalculate(reference));
        std::vector<Point> points = everyRun;
        if (!pending)
            points.insert(points.begin() + 1, nothingPending.begin(), nothingPending.end());
        for (const Point &point : points) {
            SCOPED_TRACE(testing::Message() << (pending ? "days pending, " : "new settings, ")
                                            << point.name << " #" << point.hit);
            ASSERT_TRUE(SaveAdvancedSelection(registry, TechniqueParameters{}));
            const std::string key = addPricedStock(std::string("S") + std::to_string(n++),
                                                   std::span(days).first(pending ? 250 : 300));
            ASSERT_TRUE(recalculate(key));
            if (pending)
                receive(key, std::span(days).subspan(250), 127, key + ".rvb");
            ASSERT_EQ(mainPfoField(key, "CALCD").toInteger(), pending ? 0 : 1);
            ASSERT_TRUE(SaveAdvancedSelection(registry, changed));
            const std::string qb = filesOf(key).qb.string();
            ASSERT_TRUE(dieAt(point.name, point.hit, [&](TQuillbarrowDataModule &module) {
                module.RecalculateStock1(key, qb);
            }));
            notifier.clear();
            EXPECT_NE(update(key), UpdatePath::Failed);
            EXPECT_TRUE(notifier.messages().empty());
            expectSameAs(reference, key);
        }
    }
}

// A pending list that stops early (cut inside its last entry), set aside by a recalculation or an
// update that dies at any of its write steps: the next open leaves the days read before the stop in the
// table and the stock's received day moved back to the last of them, so that the days after the stop
// are asked for again, whichever step the work reached.
TEST_F(InterruptedWritesTest, AListSetAsideHasItsDaysAskedForAgainWhereverTheWorkDies)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 90);
    const std::span<const PriceFileRow> taken = std::span(days).first(80);
    const std::string reference = addPricedStock("R", taken);
    ASSERT_TRUE(recalculate(reference));
    struct Way
    {
        const char *name;
        bool update;
        std::vector<Point> points;
    } ways[] = {
        {"recalculation",
         false,
         {{"recalculation: CALCD cleared", 1},
          {"recalculation: rows written", 1},
          {"replace: written, not renamed", 1},
          {"state files: .qb written", 1},
          {"replace: written, not renamed", 2},
          {"recalculation: state files written", 1}}},
        {"update",
         true,
         {{"update: days read", 1},
          {"update: rows written", 1},
          {"replace: written, not renamed", 1},
          {"state files: .qb written", 1},
          {"replace: written, not renamed", 2},
          {"update: state files written", 1}}},
    };
    int n = 0;
    for (const Way &way : ways)
        for (const Point &point : way.points) {
            SCOPED_TRACE(testing::Message() << way.name << ", " << point.name << " #" << point.hit);
            const std::string key = addPricedStock(std::string("S") + std::to_string(n++),
                                                   std::span(days).first(60));
            ASSERT_TRUE(recalculate(key));
            receive(key, std::span(days).subspan(60), 10, key + ".rvb");
            const StockFiles files = filesOf(key);
            std::filesystem::resize_file(files.tdf, std::filesystem::file_size(files.tdf) - 3);
            setReceivedDay(key, days.back().date);
            const std::string qb = files.qb.string();
            ASSERT_TRUE(dieAt(point.name, point.hit, [&](TQuillbarrowDataModule &module) {
                if (way.update)
                    module.AddToStock1IfReqd(key, qb);
                else
                    module.RecalculateStock1(key, qb);
            }));

            EXPECT_NE(update(key), UpdatePath::Failed);
            expectSameAs(reference, key);
            EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), taken.back().date);
            EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), taken.back().date);
        }
}

// The settings are changed back after a recalculation under new ones died. The states saved under the
// old settings must not pass for a table whose columns the new ones may have written, even where its
// last row reads the same under both: here the closes are quarters (every running sum exact) and the
// last weeks flat, so that a short moving average of 9 or of 14 days ends on the same value.
TEST_F(InterruptedWritesTest, StatesSavedBeforeADeadRecalculationDoNotPassForItsTable)
{
    std::vector<PriceFileRow> days = test::realHistory("asx/RIO.csv", 160);
    for (std::size_t i = 0; i < days.size(); ++i) {
        PriceFileRow &day = days[i];
        day.close = i < 120 ? 40.0 + 0.25 * static_cast<double>((i * 5) % 11) : 41.0;
        day.open = day.close;
        day.low = day.close - (i < 120 ? 0.5 : 0.0);
        day.high = day.close + (i < 120 ? 0.75 : 0.0);
        day.volume = 10000;
    }
    TechniqueParameters changed;
    changed.movingAverage1[kShortTerm].period = 9;
    const std::string reference = addPricedStock("R", days);
    ASSERT_TRUE(recalculate(reference));
    int n = 0;
    for (const char *point : {"recalculation: digest dropped",
                              "recalculation: columns written",
                              "recalculation: rows written"}) {
        SCOPED_TRACE(point);
        const std::string key = addPricedStock(std::string("S") + std::to_string(n++), days);
        ASSERT_TRUE(recalculate(key));
        ASSERT_TRUE(SaveAdvancedSelection(registry, changed));
        const std::string qb = filesOf(key).qb.string();
        ASSERT_TRUE(dieAt(point, 1, [&](TQuillbarrowDataModule &module) {
            module.RecalculateStock1(key, qb);
        }));
        ASSERT_TRUE(SaveAdvancedSelection(registry, TechniqueParameters{}));
        notifier.clear();
        EXPECT_EQ(update(key), UpdatePath::ReplayStatesUnusable);
        EXPECT_TRUE(notifier.messages().empty());
        expectSameAs(reference, key);
    }
}

} // namespace
} // namespace qb
