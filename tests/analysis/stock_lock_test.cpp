// The stocks' locks between programs: a stock another program holds is had only once that program lets
// it go, the main thread serving calls while it waits; a program that waits for a stock while it holds
// a database's write lock lets that lock go meanwhile; a lock file that cannot be made is an error.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/stock_lock.h"
#include "other_program.h"
#include "platform/database.h"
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

TEST(StockLocksTest, AProgramWaitingForAStockLetsItsWriteLockGoMeanwhile)
{
    const test::TempDir dir;
    const std::filesystem::path file = dir / "main.db";
    Database(file).exec("CREATE TABLE steps (step TEXT)");
    // The other program writes in a transaction, then waits for the stock on a worker thread of its
    // own; once it has the stock it writes again in the same transaction and commits.
    test::OtherProgram other([&](test::OtherProgram &self) {
        MainThread otherMain;
        StockLocks otherLocks(otherMain, dir.path());
        self.hear(); // this program holds the stock
        Database db(file);
        Transaction writing(db);
        db.exec("INSERT INTO steps VALUES ('before')");
        self.say();
        std::thread worker([&] {
            const StockLocks::Held stock = otherLocks.lock(kStock, db);
            db.exec("INSERT INTO steps VALUES ('after')");
        });
        worker.join();
        writing.commit();
        return 0;
    });
    // Taken once the other program runs: a program made while it is held would share it.
    MainThread mainThread;
    StockLocks locks(mainThread, dir.path());
    std::optional<StockLocks::Held> held(locks.lock(kStock));
    other.say();
    ASSERT_TRUE(other.hear());
    std::vector<std::string> steps;
    {
        // Had only once the waiting program let its write lock go: its first step is there, its
        // second not yet, since this program still holds the stock.
        Database db(file);
        Transaction writing(db);
        Statement read(db, "SELECT step FROM steps ORDER BY rowid");
        while (read.step())
            steps.push_back(read.column(0).toText());
        writing.commit();
    }
    EXPECT_EQ(steps, std::vector<std::string>{"before"});
    held.reset();
    EXPECT_EQ(other.wait(), 0);
    Database db(file);
    Statement read(db, "SELECT step FROM steps ORDER BY rowid");
    steps.clear();
    while (read.step())
        steps.push_back(read.column(0).toText());
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after"}));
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
