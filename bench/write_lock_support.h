// How long the main database's write lock is held: a file layer under SQLite, made the default once
// for the benchmark's process, that notes when any connection takes and gives back the exclusive WAL
// write lock of a "Quillbarrow.db". It sees every writer, whatever opened its transaction.
#pragma once

#include <chrono>
#include <vector>

namespace qb::bench {

using LockClock = std::chrono::steady_clock;

struct LockHold
{
    LockClock::time_point from, to;
};

// What the write lock's holds of a run add up to.
struct LockHolds
{
    std::size_t count = 0;
    double total = 0;    // seconds held in all
    double longest = 0;  // seconds of the longest single hold
    // Seconds of the longest stretch in which another writer never had the lock free for as long as
    // `gap`: holds closer than that count as one (a waiting writer retries only every few
    // milliseconds, so it does not get in between them).
    double longestStretch = 0;
};

LockHolds summarise(const std::vector<LockHold> &holds, LockClock::duration gap);

// Watches the write lock of the connections opened after its construction (the layer is put under
// SQLite then, once for the process).
class WriteLockWatch
{
public:
    WriteLockWatch();

    // Forgets the holds so far.
    void start();
    // The holds that ended since the start.
    std::vector<LockHold> holds() const;
};

} // namespace qb::bench
