// The background worker's coordination through the data module, with a worker body the test controls:
// stops that do nothing, a stale end notice, a start while the last worker is still ending (it waits,
// so two never run at once), shutting down while the worker waits on the main thread; the copy back of
// the recalculation worker's stock list; the first-time message.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "database/data_module.h"
#include "database/schema.h"
#include "platform/errors.h"
#include "platform/progress_sink.h"
#include "platform/query.h"
#include "temp_dir.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

// Workers that run until they are stopped or the test lets them finish; counts how many run at once.
class TestWorkers : public DataModuleHooks
{
public:
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &dm) override
    {
        if (!workerBody)
            return nullptr;
        ++made;
        return [this, &dm](std::stop_token stop, std::uint64_t generation) {
            const int now = ++active;
            int seen = maxActive.load();
            while (seen < now && !maxActive.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(mutex);
                started.insert(generation);
            }
            workerBody(stop, generation, dm);
            --active;
        };
    }
    bool hasStarted(std::uint64_t generation)
    {
        std::lock_guard lock(mutex);
        return started.count(generation) > 0;
    }
    void ReloadTree(TQuillbarrowDataModule &) override { views.push_back("reload tree"); }
    void ReDisplayTreeView(TQuillbarrowDataModule &) override { views.push_back("redisplay"); }

    std::function<void(std::stop_token, std::uint64_t, TQuillbarrowDataModule &)> workerBody;
    std::atomic<int> made{0}, active{0}, maxActive{0};
    std::mutex mutex;
    std::set<std::uint64_t> started;
    std::vector<std::string> views;
};

class BackgroundLoadTest : public ::testing::Test
{
protected:
    BackgroundLoadTest()
    {
        std::filesystem::create_directories(data);
        dm = std::make_unique<TQuillbarrowDataModule>(
            DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, &workers});
    }
    // Serves the main thread's queue (end notices included) until the condition holds.
    void serveUntil(const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            mainThread.drain();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(done());
    }

    test::TempDir dir;
    std::filesystem::path data = dir / "data";
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    FixedClock clock{45000};
    MainThread mainThread;
    TestWorkers workers;
    std::unique_ptr<TQuillbarrowDataModule> dm;
};

// Runs until stopped, or until finish holds its generation.
struct Finish
{
    std::atomic<std::uint64_t> generation{0};
    void operator()(std::stop_token stop, std::uint64_t generation_) const
    {
        while (!stop.stop_requested() && generation.load() != generation_)
            std::this_thread::sleep_for(1ms);
    }
};

TEST_F(BackgroundLoadTest, StopsWithoutAWorkerOrTwiceDoNothing)
{
    dm->StopBackGroundLoad();
    dm->StopBackGroundLoadAndWait();
    EXPECT_FALSE(dm->bBackgroundLoading());
    dm->StartBackGroundLoad(); // no worker body: nothing starts
    EXPECT_FALSE(dm->bBackgroundLoading());

    Finish finish;
    workers.workerBody = [&](std::stop_token stop,
                             std::uint64_t generation,
                             TQuillbarrowDataModule &) { finish(stop, generation); };
    dm->StartBackGroundLoad();
    EXPECT_TRUE(dm->bBackgroundLoading());
    dm->StopBackGroundLoad();
    EXPECT_FALSE(dm->bBackgroundLoading()); // at once, although the worker may still run
    dm->StopBackGroundLoad();
    EXPECT_FALSE(dm->bBackgroundLoading());
    dm->StopBackGroundLoadAndWait();
    EXPECT_EQ(workers.active.load(), 0);
    mainThread.drain(); // the end notice changes nothing now
    EXPECT_FALSE(dm->bBackgroundLoading());
    EXPECT_EQ(workers.made.load(), 1);
}

TEST_F(BackgroundLoadTest, AWorkerThatEndsByItselfClearsTheFlag)
{
    Finish finish;
    workers.workerBody = [&](std::stop_token stop,
                             std::uint64_t generation,
                             TQuillbarrowDataModule &) { finish(stop, generation); };
    dm->StartBackGroundLoad();
    finish.generation = 1;
    serveUntil([&] { return !dm->bBackgroundLoading(); });
}

TEST_F(BackgroundLoadTest, AStartWhileTheLastWorkerEndsWaitsForItAndStaleNoticesChangeNothing)
{
    Finish finish;
    std::atomic<bool> holdFirst{true};
    workers.workerBody =
        [&](std::stop_token stop, std::uint64_t generation, TQuillbarrowDataModule &) {
            if (generation == 1)
                while (holdFirst)
                    std::this_thread::sleep_for(1ms); // slow to see its stop
            finish(stop, generation);
        };
    dm->StartBackGroundLoad();
    dm->StopBackGroundLoad();
    dm->StartBackGroundLoad(); // the first is still ending: this start waits
    EXPECT_TRUE(dm->bBackgroundLoading());
    std::this_thread::sleep_for(20ms);
    mainThread.drain();
    EXPECT_FALSE(workers.hasStarted(2));
    holdFirst = false;
    serveUntil([&] { return workers.hasStarted(2); });
    EXPECT_TRUE(dm->bBackgroundLoading());

    dm->BackGroundLoadStopped(1); // the first worker's notice once more: stale
    EXPECT_TRUE(dm->bBackgroundLoading());
    finish.generation = 2;
    serveUntil([&] { return !dm->bBackgroundLoading(); });
    EXPECT_EQ(workers.maxActive.load(), 1);
}

TEST_F(BackgroundLoadTest, AStartWhileAWorkerRunsRestartsItWithoutOverlap)
{
    Finish finish;
    workers.workerBody = [&](std::stop_token stop,
                             std::uint64_t generation,
                             TQuillbarrowDataModule &) { finish(stop, generation); };
    dm->StartBackGroundLoad();
    serveUntil([&] { return workers.hasStarted(1); });
    dm->StartBackGroundLoad(); // without a stop first: the running worker is asked to end
    serveUntil([&] { return workers.hasStarted(2); });
    EXPECT_EQ(workers.maxActive.load(), 1);
    EXPECT_TRUE(dm->bBackgroundLoading());
    dm->StopBackGroundLoadAndWait();
    EXPECT_FALSE(dm->bBackgroundLoading());
}

TEST_F(BackgroundLoadTest, ShuttingDownWhileTheWorkerWaitsOnTheMainThreadDoesNotDeadlock)
{
    dm->QuillbarrowDataModuleCreate();
    dm->MainPFOTable.Append();
    dm->MainPFOTable.FieldByName("ABBREVPFO").setString("BHPASX");
    dm->MainPFOTable.Post();
    std::atomic<int> calls{0};
    workers.workerBody = [&](std::stop_token stop, std::uint64_t, TQuillbarrowDataModule &module) {
        while (!stop.stop_requested()) {
            module.mainThread().runBlocking([&] { module.IsCalcd("BHPASX"); });
            ++calls;
        }
    };
    dm->StartBackGroundLoad();
    serveUntil([&] { return calls.load() >= 3; });
    dm->QuillbarrowDataModuleDestroy(); // waits for the worker while serving its calls
    EXPECT_EQ(workers.active.load(), 0);
    EXPECT_FALSE(dm->bBackgroundLoading());

    // Destroying the data module while a worker blocks in a call to the main thread.
    calls = 0;
    dm->StartBackGroundLoad();
    serveUntil([&] { return calls.load() >= 1; });
    dm.reset();
    EXPECT_EQ(workers.active.load(), 0);
    mainThread.drain(); // a notice posted for the module that is gone is dropped
}

TEST_F(BackgroundLoadTest, AnExceptionThatEscapesTheWorkerIsReportedAndLogged)
{
    workers.workerBody = [](std::stop_token, std::uint64_t, TQuillbarrowDataModule &) {
        throw FileError("Unable to read activerec.fil");
    };
    dm->StartBackGroundLoad();
    serveUntil([&] { return !dm->bBackgroundLoading(); });
    mainThread.drain();
    const std::string text = "Exception type FileError returned error message: Unable to read "
                             "activerec.fil";
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Background Load Error");
    EXPECT_EQ(notifier.messages()[0].text, text);
    std::ifstream log(data / kBackgroundLogFile, std::ios::binary);
    const std::string logged{std::istreambuf_iterator<char>(log), {}};
    EXPECT_EQ(logged, datedLine(clock, {}, text) + "\r\n");
}

TEST_F(BackgroundLoadTest, TheRecalculationWorkersListIsCopiedBackOnlyInTheColumnsItOwns)
{
    dm->QuillbarrowDataModuleCreate();
    Database &db = *dm->QuillbarrowDb;
    db.exec("INSERT INTO mainPFO(ABBREVPFO, PFOCODE, PRICE, STOPLOSS, CALCD, iRsiShort, fMacdLong, "
            "RECDATE, DAY1) VALUES "
            "('AAAASX', 'ASX', 1.5, 1.0, 0, 0, 0, 45000, 44000), ('BBBASX', 'ASX', 2.5, 2.0, 0, 0, "
            "0, 45000, 44000)");
    copyTable(db, kMainPfoTable, kLoadMainPfoTable);
    // The worker's results for AAA; meanwhile the user changed AAA's stop-loss and price in mainPFO.
    db.exec("UPDATE LoadmainPFO SET CALCD = 1, iRsiShort = 66, fMacdLong = 0.5, RECDATE = 45100, "
            "DAY1 = 44100, "
            "PRICE = 9.9, STOPLOSS = 9.9 WHERE ABBREVPFO = 'AAAASX'; DELETE FROM LoadmainPFO WHERE "
            "ABBREVPFO = 'BBBASX'");
    db.exec("UPDATE mainPFO SET STOPLOSS = 1.25, PRICE = 1.75 WHERE ABBREVPFO = 'AAAASX'");
    dm->MainPFOTable.setIndexName("");
    dm->PFOListTable.setIndexName("");

    dm->ResynchTables(false, true, dm->notifier());
    EXPECT_TRUE(notifier.messages().empty());
    Query q(db,
            "SELECT ABBREVPFO, CALCD, iRsiShort, fMacdLong, RECDATE, DAY1, PRICE, STOPLOSS FROM "
            "mainPFO ORDER BY ABBREVPFO");
    q.Open();
    EXPECT_EQ(q.FieldByName("CALCD").toInteger(), 1);
    EXPECT_EQ(q.FieldByName("iRsiShort").toInteger(), 66);
    EXPECT_EQ(q.FieldByName("fMacdLong").toFloat(), 0.5);
    EXPECT_EQ(q.FieldByName("RECDATE").toFloat(), 45100);
    EXPECT_EQ(q.FieldByName("DAY1").toFloat(), 44100);
    EXPECT_EQ(q.FieldByName("PRICE").toFloat(), 1.75);
    EXPECT_EQ(q.FieldByName("STOPLOSS").toFloat(), 1.25);
    q.Next();
    EXPECT_EQ(q.FieldByName("ABBREVPFO").toText(),
              "BBBASX"); // not in the worker's copy: kept as it was
    EXPECT_EQ(q.FieldByName("RECDATE").toFloat(), 45000);
    EXPECT_TRUE(dm->MainPFOTable.Active());
    EXPECT_EQ(dm->MainPFOTable.indexName(), "");
    EXPECT_EQ(dm->PFOListTable.indexName(), "PFOListCode");
    EXPECT_TRUE(workers.views.empty());

    dm->ResynchTables(true, true, dm->notifier());
    EXPECT_EQ(workers.views, (std::vector<std::string>{"reload tree", "redisplay"}));

    dropTable(db, kLoadMainPfoTable);
    dm->ResynchTables(false, true, dm->notifier());
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "QuillbarrowDataModule::ResynchTables BatchMove");
    EXPECT_EQ(rowCount(db, kMainPfoTable), 2);
    EXPECT_TRUE(dm->MainPFOTable.Active());
    EXPECT_TRUE(dm->PFOListTable.Active());
}

TEST_F(BackgroundLoadTest, TheFirstTimeMessage)
{
    dm->DisplayFirstTimeMess();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(notifier.messages()[0].caption,
              "Select an Exchange or Portfolio to view a list of Stocks");
    EXPECT_EQ(notifier.messages()[0].text,
              "You now have a list of stocks for each exchange. To gather data for each stock or "
              "group of stocks "
              "connect to the Quillbarrow server using File|Internet Download...");
}

} // namespace
} // namespace qb
