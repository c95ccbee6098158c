// The stocks' locks between programs: a stock another program holds is had only once that program lets
// it go, the main thread serving calls while it waits; a wait gives up after the busy timeout, naming
// the stock and its holder; a lock file that cannot be made is an error.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "analysis/stock_lock.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/errors.h"
#include "platform/main_thread.h"
#include "temp_dir.h"

namespace qb {
namespace {

constexpr const char *kStock = "BHPASX";

TEST(StockLocksTest, AStockAnotherProgramHoldsIsHadOnceItLetsGoAndTheMainThreadServesMeanwhile)
{
    const test::TempDir dir;
    test::OtherProgram other(test::holdingStock(dir.path(), kStock));
    ASSERT_TRUE(other.hear());

    MainThread mainThread;
    StockLocks locks(mainThread, dir.path());
    // A worker's call into the main thread: served only while the main thread waits for the stock,
    // and it tells the other program to let go.
    bool servedWhileWaiting = false;
    test::MainThreadCall call(mainThread, [&] {
        servedWhileWaiting = true;
        other.say();
    });
    {
        const test::StockLockWaits waits;
        const StockLocks::Held held = locks.lock(kStock);
        EXPECT_EQ(waits.count(), 1);
        EXPECT_TRUE(servedWhileWaiting);
    }
    call.finish();
    EXPECT_EQ(other.wait(), 0);
}

// What a wait for the stock ended with: the message of the StockHeld it threw ("" when it took the
// stock).
std::string waitFor(StockLocks &locks)
{
    try {
        const StockLocks::Held held = locks.lock(kStock);
        return "";
    } catch (const StockHeld &e) {
        return e.what();
    }
}

// A wait on the main thread or on another, for another program or for another thread of this one,
// ends after the busy timeout, naming the stock and its holder; once the holder lets go the stock is
// had at once (a waiter that gave up left nothing behind).
TEST(StockLocksTest, AWaitGivesUpAfterTheBusyTimeoutNamingTheStockAndItsHolder)
{
    const test::ShortBusyTimeout shortWait;
    const std::string byProgram = "The stock BHPASX is held by another program (waited 20 ms)";
    const std::string byThread
        = "The stock BHPASX is held by another part of this program (waited 20 ms)";
    struct Case
    {
        const char *name;
        bool waiterOnMainThread;
        bool holderAnotherProgram;
        const std::string &said;
    } cases[] = {
        {"main thread, another program", true, true, byProgram},
        {"another thread, another program", false, true, byProgram},
        {"main thread, another thread", true, false, byThread},
        {"another thread, the main thread", false, false, byThread},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        MainThread mainThread;
        StockLocks locks(mainThread, dir.path());
        std::optional<test::OtherProgram> other;
        std::optional<StockLocks::Held> mine; // the main thread's hold
        std::promise<void> letGo;             // to the holding thread
        std::jthread holding;
        if (c.holderAnotherProgram) {
            other.emplace(test::holdingStock(dir.path(), kStock));
            ASSERT_TRUE(other->hear());
        } else if (c.waiterOnMainThread) {
            std::promise<void> taken;
            holding = std::jthread([&, future = letGo.get_future()] {
                const StockLocks::Held held = locks.lock(kStock);
                taken.set_value();
                future.wait();
            });
            taken.get_future().wait();
        } else {
            mine.emplace(locks.lock(kStock));
        }
        std::string said;
        if (c.waiterOnMainThread)
            said = waitFor(locks);
        else
            std::jthread([&] { said = waitFor(locks); }).join();
        EXPECT_EQ(said, c.said);

        if (other) {
            other->say();
            EXPECT_EQ(other->wait(), 0);
        }
        letGo.set_value();
        if (holding.joinable())
            holding.join();
        mine.reset();
        EXPECT_EQ(waitFor(locks), "");
    }
}

TEST(StockLocksTest, ALockFileThatCannotBeMadeIsAnErrorAndLeavesTheStockFree)
{
    const test::TempDir dir;
    std::ofstream(dir / kStockLockDirectory) << "not a directory";
    MainThread mainThread;
    StockLocks locks(mainThread, dir.path());
    EXPECT_THROW(static_cast<void>(locks.lock(kStock)), FileError);
    std::filesystem::remove(dir / kStockLockDirectory);
    const StockLocks::Held held = locks.lock(kStock);
    EXPECT_TRUE(std::filesystem::exists(dir / kStockLockDirectory / "BHPASX.lck"));
}

} // namespace
} // namespace qb
