// Per-stock locks.
#include "analysis/stock_lock.h"

#include "platform/main_thread.h"

namespace qb {

bool StockLocks::tryTake(const std::string &key)
{
    std::lock_guard guard(mutex_);
    Owner &owner = held_[key];
    if (owner.depth > 0 && owner.thread != std::this_thread::get_id())
        return false;
    owner.thread = std::this_thread::get_id();
    ++owner.depth;
    return true;
}

StockLocks::Held StockLocks::lock(const std::string &abbrevPfo)
{
    if (main_.isMainThread()) {
        bool taken = false; // the condition may be asked again after it held
        main_.serveUntil([&] { return taken || (taken = tryTake(abbrevPfo)); });
    } else {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [&] {
            const auto it = held_.find(abbrevPfo);
            return it == held_.end() || it->second.depth == 0
                   || it->second.thread == std::this_thread::get_id();
        });
        Owner &owner = held_[abbrevPfo];
        owner.thread = std::this_thread::get_id();
        ++owner.depth;
    }
    return Held(*this, abbrevPfo);
}

bool StockLocks::heldByAnother(const std::string &abbrevPfo)
{
    std::lock_guard guard(mutex_);
    const auto it = held_.find(abbrevPfo);
    return it != held_.end() && it->second.depth > 0
           && it->second.thread != std::this_thread::get_id();
}

void StockLocks::release(const std::string &key)
{
    {
        std::lock_guard guard(mutex_);
        const auto it = held_.find(key);
        if (it != held_.end() && --it->second.depth == 0)
            held_.erase(it);
    }
    released_.notify_all();
    main_.notify();
}

} // namespace qb
