// The stocks' locks between programs: a stock another program holds is had only once that program lets
// it go, the main thread serving calls while it waits; a lock file that cannot be made is an error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analysis/stock_lock.h"
#include "other_program.h"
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
