// Per-stock locks: while one thread brings a stock's price table and state files up to date, no other
// thread does. A thread may take a stock's lock again while it holds it. The main thread waits for a
// lock while serving MainThread::runBlocking calls, so a worker that holds a lock and calls into the
// main thread cannot deadlock against it.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qb {

class MainThread;

class StockLocks
{
public:
    explicit StockLocks(MainThread &mainThread)
        : main_(mainThread)
    {}
    StockLocks(const StockLocks &) = delete;
    StockLocks &operator=(const StockLocks &) = delete;

    // Held until it goes out of scope.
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

    // Waits until no other thread holds the stock's lock and takes it.
    [[nodiscard]] Held lock(const std::string &abbrevPfo);
    // True while a thread other than the calling one holds the stock's lock.
    bool heldByAnother(const std::string &abbrevPfo);

private:
    struct Owner
    {
        std::thread::id thread;
        int depth = 0;
    };
    bool tryTake(const std::string &key);
    void release(const std::string &key);

    MainThread &main_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, Owner> held_;
};

} // namespace qb
