// The main-thread dispatcher and worker controller: calls from workers, stop while a worker waits on
// the main thread, exceptions carried back, one worker at a time.
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace qb {
namespace {

TEST(MainThread, RunsInlineOnTheMainThread)
{
    MainThread main;
    bool ran = false;
    main.runBlocking([&] { ran = main.isMainThread(); });
    EXPECT_TRUE(ran);
}

TEST(MainThread, StopAndWaitServesAWorkerBlockedInRunBlocking)
{
    MainThread main;
    WorkerController worker(main);
    std::atomic<int> calls{0};
    bool ranOnMain = true;
    ASSERT_TRUE(worker.start([&](std::stop_token stop, std::uint64_t) {
        // Keeps calling into the main thread until asked to stop, and once more after: the end notice.
        while (!stop.stop_requested()) {
            main.runBlocking([&] {
                ranOnMain = ranOnMain && main.isMainThread();
                ++calls;
            });
        }
        main.runBlocking([&] { ++calls; });
    }));
    while (calls.load() < 3)
        main.drain();
    worker.stopAndWait(); // must not deadlock although the worker waits on the main thread
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(ranOnMain);
    const int after = calls.load();
    main.drain();
    EXPECT_EQ(calls.load(), after);
}

TEST(MainThread, AnExceptionThatEscapesAWorkerIsReported)
{
    MainThread main;
    std::vector<std::string> reports; // written by the worker, read after it has been waited for
    WorkerController worker(main, [&](const std::string &text) { reports.push_back(text); });
    worker.start([](std::stop_token, std::uint64_t) { throw FileError("disk gone"); });
    worker.stopAndWait();
    EXPECT_EQ(reports,
              std::vector<std::string>{
                  "Exception type FileError returned error message: disk gone"});
    // The controller lives on: the next worker starts.
    EXPECT_TRUE(worker.start([](std::stop_token, std::uint64_t) {}));
}

TEST(MainThread, ExceptionsReachTheCallingWorker)
{
    MainThread main;
    WorkerController worker(main);
    std::string caught;
    worker.start([&](std::stop_token, std::uint64_t) {
        try {
            main.runBlocking([] { throw std::runtime_error("table busy"); });
        } catch (const std::exception &e) {
            caught = e.what();
        }
    });
    worker.stopAndWait();
    EXPECT_EQ(caught, "table busy");
}

TEST(MainThread, OneWorkerAtATimeWithGenerations)
{
    MainThread main;
    WorkerController worker(main);
    EXPECT_EQ(worker.generation(), 0u);
    worker.stopAndWait(); // nothing to stop
    std::atomic<bool> release{false};
    std::uint64_t seen = 0;
    ASSERT_TRUE(worker.start([&](std::stop_token stop, std::uint64_t generation) {
        seen = generation;
        while (!release && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    EXPECT_TRUE(worker.running());
    EXPECT_FALSE(worker.start([](std::stop_token, std::uint64_t) {}));
    release = true;
    worker.stopAndWait();
    worker.stopAndWait(); // twice is harmless
    EXPECT_EQ(seen, 1u);
    EXPECT_TRUE(worker.start([&](std::stop_token, std::uint64_t generation) { seen = generation; }));
    worker.stopAndWait();
    EXPECT_EQ(seen, 2u);
}

TEST(MainThread, PostedCallsAndEndNoticesRunAtTheNextDrain)
{
    MainThread main;
    std::vector<std::string> order;
    main.post([&] { order.push_back("posted"); });
    main.post([] { throw std::runtime_error("nobody to tell"); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(main.drain(), 2);
    EXPECT_EQ(order, std::vector<std::string>{"posted"});

    WorkerController worker(main);
    std::uint64_t ended = 0;
    bool stillRunning = true;
    ASSERT_TRUE(worker.start([](std::stop_token, std::uint64_t) {},
                             [&](std::uint64_t generation) {
                                 ended = generation;
                                 stillRunning = worker.running();
                             }));
    main.serveUntil([&] { return ended != 0; });
    EXPECT_EQ(ended, 1u);
    EXPECT_FALSE(stillRunning); // the notice comes when a new worker may start
}

TEST(MainThread, DestroyingTheControllerWaitsForItsWorker)
{
    MainThread main;
    std::atomic<bool> ended{false};
    {
        WorkerController worker(main);
        worker.start([&](std::stop_token stop, std::uint64_t) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            main.runBlocking([] {});
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace qb
