// Per-stock locks.
#include "analysis/stock_lock.h"

#include <algorithm>
#include <optional>

#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/main_thread.h"
#include "platform/safe_name.h"

namespace qb {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a waiter looks again for a lock that another program holds (nothing tells it when that
// program lets go).
constexpr std::chrono::milliseconds kRecheck{10};

[[noreturn]] void throwHeld(const std::string &key,
                            bool inThisProgram,
                            std::chrono::milliseconds waited)
{
    throw StockHeld(heldText("stock " + key,
                             inThisProgram ? "another part of this program" : "another program",
                             waited));
}

// The file's lock, once no other program holds it, or none at the deadline.
std::optional<FileLock> lockFileBy(const std::filesystem::path &file,
                                   SteadyClock::time_point deadline)
{
    return FileLock::lockBy(file,
                            FileLock::Kind::Exclusive,
                            true,
                            deadline,
                            "stock lock: waiting for another program");
}

} // namespace

std::filesystem::path StockLocks::lockFile(const std::string &key)
{
    const std::optional<std::string> name = safeFileName(key + ".lck");
    if (!name)
        throw FileError("No lock file can be named for the stock \"" + key + "\"");
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error)
        throw FileError("Unable to make " + directory_.string() + ": " + error.message());
    return directory_ / *name;
}

bool StockLocks::tryTake(const std::string &key)
{
    std::lock_guard guard(mutex_);
    if (const auto it = held_.find(key); it != held_.end()) {
        if (it->second.thread != std::this_thread::get_id())
            return false;
        ++it->second.depth;
        return true;
    }
    std::optional<FileLock> file = FileLock::tryLock(lockFile(key), FileLock::Kind::Exclusive, true);
    if (!file)
        return false;
    held_.emplace(key, Owner{std::this_thread::get_id(), 1, std::move(*file)});
    return true;
}

void StockLocks::waitAndTake(const std::string &key)
{
    const std::chrono::milliseconds bound = Database::busyTimeout();
    if (main_.isMainThread()) {
        faultPoint("stock lock: waiting for its holder");
        serveAndTake(key, bound);
    } else {
        waitHereAndTake(key, bound);
    }
}

void StockLocks::serveAndTake(const std::string &key, std::chrono::milliseconds bound)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + bound;
    bool taken = false; // the condition may be asked again after it held
    main_
        .serveUntil([&] { return taken || (taken = tryTake(key)) || SteadyClock::now() >= deadline; },
                    kRecheck);
    if (!taken)
        throwHeld(key, heldByAnother(key), bound);
}

void StockLocks::waitHereAndTake(const std::string &key, std::chrono::milliseconds bound)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + bound;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock guard(mutex_);
    const auto freeHere = [&] {
        const auto it = held_.find(key);
        return it == held_.end() || it->second.thread == self;
    };
    // Whether this program's holder kept it is settled before the wait is told: what steps in at the
    // wait's point may let the stock go at once.
    const bool heldHere = !freeHere();
    guard.unlock();
    faultPoint("stock lock: waiting for its holder");
    guard.lock();
    if (!released_.wait_until(guard, deadline, freeHere))
        throwHeld(key, true, bound);
    if (const auto it = held_.find(key); it != held_.end()) {
        ++it->second.depth;
        return;
    }
    // The other threads of this program wait for this one from here on, while it waits for the other
    // programs.
    const std::filesystem::path file = lockFile(key);
    held_.emplace(key, Owner{self, 1, {}});
    guard.unlock();
    const auto giveUp = [&] {
        guard.lock();
        held_.erase(key);
        guard.unlock();
        released_.notify_all();
        main_.notify();
    };
    std::optional<FileLock> taken;
    try {
        if (heldHere)
            faultPoint("stock lock: let go within this program");
        taken = lockFileBy(file, deadline);
    } catch (...) {
        giveUp();
        throw;
    }
    if (!taken) {
        giveUp();
        throwHeld(key, false, bound);
    }
    guard.lock();
    held_.at(key).file = std::move(*taken);
}

StockLocks::Held StockLocks::lock(const std::string &abbrevPfo)
{
    if (!tryTake(abbrevPfo))
        waitAndTake(abbrevPfo);
    return Held(*this, abbrevPfo);
}

bool StockLocks::heldByAnother(const std::string &abbrevPfo)
{
    std::lock_guard guard(mutex_);
    const auto it = held_.find(abbrevPfo);
    return it != held_.end() && it->second.thread != std::this_thread::get_id();
}

void StockLocks::release(const std::string &key)
{
    {
        std::lock_guard guard(mutex_);
        const auto it = held_.find(key);
        // The last release closes the lock file: other programs may have the stock from then on.
        if (it != held_.end() && --it->second.depth == 0)
            held_.erase(it);
    }
    released_.notify_all();
    main_.notify();
}

TwoStockLocks lockInKeyOrder(StockLocks &locks, const std::string &a, const std::string &b)
{
    const bool aFirst = a < b;
    StockLocks::Held first = locks.lock(aFirst ? a : b);
    return {std::move(first), locks.lock(aFirst ? b : a)};
}

} // namespace qb
