// A recalculation or an update that dies between two of its write steps (as under a kill or a crash)
// leaves files that the next update completes: the stock ends as one uninterrupted run leaves it
// (table, state files, summary, CALCD). Each case runs the operation in a child process that ends
// itself at one fault point.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "platform/fault_point.h"

namespace qb {
namespace {

// The point the child dies at: its name and which time it is reached (from 1).
std::string_view crashPoint;
int crashAtHit = 0;
int hits = 0;

void crashHere(std::string_view point)
{
    if (point == crashPoint && ++hits == crashAtHit)
        ::_exit(0);
}

class InterruptedWritesTest : public test::StockFixture
{
protected:
    // Runs `operation` on a data module of its own in a child process that dies at the point; the data
    // module of the test is closed meanwhile and opened again after. False when the child did not die
    // there.
    template<typename Operation>
    bool dieAt(std::string_view point, int hit, Operation operation)
    {
        dm.reset();
        const pid_t child = ::fork();
        if (child == 0) {
            crashPoint = point;
            crashAtHit = hit;
            setFaultHook(crashHere);
            Registry ownRegistry(dir / "registry.db");
            RecordingNotifier messages;
            TQuillbarrowDataModule module(
                DataModuleEnvironment{data, messages, clock, ownRegistry, mainThread});
            operation(module);
            ::_exit(3); // the point was never reached
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        restart();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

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
    const Point points[] = {{"recalculation: CALCD cleared", 1},
                            {"recalculation: rows written", 1},
                            {"replace: written, not renamed", 1},
                            {"state files: .qb written", 1},
                            {"replace: written, not renamed", 2},
                            {"recalculation: state files written", 1}};
    int n = 0;
    for (const bool pending : {false, true}) {
        ASSERT_TRUE(SaveAdvancedSelection(registry, TechniqueParameters{}));
        const std::string reference = addPricedStock(std::string("R") + std::to_string(n++), days);
        ASSERT_TRUE(SaveAdvancedSelection(registry, changed));
        ASSERT_TRUE(recalculate(reference));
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

} // namespace
} // namespace qb
