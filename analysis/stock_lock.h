// Per-stock locks: while one thread of one program brings a stock's price table, state files and
// summary up to date, no other thread of this program or of another one does. A stock's lock is held
// within the process and, for as long as a thread of it holds the stock, as an advisory lock on the
// stock's file in "<data directory>/stock-locks", which every program on that data directory takes
// too. A thread may take a stock's lock again while it holds it.
//
// Waiting: a wait for a stock lasts at most as long as a wait for a busy database (the busy timeout,
// Database::busyTimeout); then it ends with StockHeld, which names the stock and says whether another
// program or another thread of this one holds it, and whoever waited keeps the stock's work for later.
// The main thread waits while serving MainThread::runBlocking calls, so that a worker that holds a lock
// and calls into the main thread cannot deadlock against it. Another thread waits for the holder in
// this program first, then for another program's. Nothing tells a waiter when another program lets
// go: it looks again every 10 ms.
//
// The order of locks: a thread that holds several stocks' locks took them in key order. A stock's lock
// comes before the main database's write lock: no one waits for a stock while holding that write
// lock, nor holds it while waiting for a thread that may be waiting for a stock, since the stock's
// holder (here or in another program) may need the write lock to finish. The queue's lock is never
// held together with a stock's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_lock.h"

namespace qb {

class MainThread;

// The directory of the stocks' lock files, in the data directory (a name no list's code can take).
inline constexpr const char *kStockLockDirectory = "stock-locks";

class StockLocks
{
public:
    StockLocks(MainThread &mainThread, const std::filesystem::path &dataDirectory)
        : main_(mainThread)
        , directory_(dataDirectory / kStockLockDirectory)
    {}
    StockLocks(const StockLocks &) = delete;
    StockLocks &operator=(const StockLocks &) = delete;

    // Held until it goes out of scope (on any thread).
    class Held
    {
    public:
        Held(StockLocks &locks, std::string key)
            : locks_(&locks)
            , key_(std::move(key))
        {}
        Held(Held &&other) noexcept
            : locks_(other.locks_)
            , key_(std::move(other.key_))
        {
            other.locks_ = nullptr;
        }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        Held &operator=(Held &&) = delete;
        ~Held()
        {
            if (locks_)
                locks_->release(key_);
        }

    private:
        StockLocks *locks_;
        std::string key_;
    };

    // Waits until no other thread or program holds the stock's lock and takes it. Throws StockHeld
    // when the wait reaches its bound, FileError when the stock's lock file cannot be made or locked.
    [[nodiscard]] Held lock(const std::string &abbrevPfo);
    // True while a thread of this program other than the calling one holds the stock's lock.
    bool heldByAnother(const std::string &abbrevPfo);

private:
    struct Owner
    {
        std::thread::id thread;
        int depth = 0;
        FileLock file; // held from the first taking on; not yet while that thread waits for it
    };
    // Takes the lock when no other thread or program keeps it from being had at once.
    bool tryTake(const std::string &key);
    void waitAndTake(const std::string &key);
    // The main thread's wait, serving calls; another thread's, for this program's holder, then for
    // another program's. Each gives up after the bound with StockHeld.
    void serveAndTake(const std::string &key, std::chrono::milliseconds bound);
    void waitHereAndTake(const std::string &key, std::chrono::milliseconds bound);
    std::filesystem::path lockFile(const std::string &key);
    void release(const std::string &key);

    MainThread &main_;
    std::filesystem::path directory_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, Owner> held_; // the stocks a thread holds or waits for the file lock of
};

// Two stocks' locks, taken in key order as every taker of two stocks takes them, so that two such
// takers never wait on each other.
struct TwoStockLocks
{
    StockLocks::Held first, second;
};
[[nodiscard]] TwoStockLocks lockInKeyOrder(StockLocks &locks,
                                           const std::string &a,
                                           const std::string &b);

} // namespace qb
