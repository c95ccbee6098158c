// The write lock's watch: a file layer that passes every call on to SQLite's own and notes the exclusive
// lock of the WAL write slot (slot 0 of the shared memory) of the main database's connections.
#include "write_lock_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

namespace qb::bench {

namespace {

// Matched against the end of the path, and only for main-database opens.
constexpr std::string_view kWatchedName = "Quillbarrow.db";
constexpr int kWriteSlot = 0;

// Shared by every connection on every thread; mutex guards both since and holds.
struct Record
{
    std::mutex mutex;
    // Set while the write slot is held; empty otherwise.
    std::optional<LockClock::time_point> since;
    std::vector<LockHold> holds;
};

Record &record()
{
    static Record instance;
    return instance;
}

// The time is read before the mutex is taken, so waiting on the mutex does not stretch a hold. A
// release with no open take is dropped, and a second take before a release moves since forward.
void noteLock(bool taken)
{
    Record &r = record();
    const LockClock::time_point now = LockClock::now();
    const std::lock_guard guard(r.mutex);
    if (taken) {
        r.since = now;
    } else if (r.since) {
        r.holds.push_back({*r.since, now});
        r.since.reset();
    }
}

// Our file: the flag and, right behind it, SQLite's own file.
struct WatchedFile
{
    // Must come first, so that the sqlite3_file pointer SQLite passes back can be cast to
    // WatchedFile.
    sqlite3_file base;
    // Points just past this struct, into the same block SQLite allocates with szOsFile.
    sqlite3_file *real;
    bool watched;
};

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<WatchedFile *>(file)->real;
}

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs watchingVfs;
sqlite3_io_methods watchingMethods;

// Every method except xShmLock passes the call straight to the real file.
int xClose(sqlite3_file *f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *argument)
{
    return real(f)->pMethods->xFileControl(real(f), op, argument);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **memory)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, memory);
}
// The call is passed on first, and a lock is noted only if it succeeded. Slot 0 is covered when
// offset <= 0 < offset + n: offset 0 with n 8 counts, offset 1 with n 2 does not. SQLITE_SHM_LOCK
// tells a take from a release.
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    const int rc = real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    const bool writeSlot = offset <= kWriteSlot && kWriteSlot < offset + n;
    if (rc == SQLITE_OK && reinterpret_cast<WatchedFile *>(f)->watched && writeSlot
        && (flags & SQLITE_SHM_EXCLUSIVE))
        noteLock((flags & SQLITE_SHM_LOCK) != 0);
    return rc;
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **page)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, page);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// pMethods stays null until the real open gives its file methods. In SQLite's VFS rules a null
// pMethods after a failed open means xClose is not called.
int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *watched = reinterpret_cast<WatchedFile *>(file);
    watched->base.pMethods = nullptr;
    watched->real = reinterpret_cast<sqlite3_file *>(watched + 1);
    const std::string_view path = name ? std::string_view(name) : std::string_view();
    // name is null for SQLite's temporary files, which then match nothing.
    watched->watched = (flags & SQLITE_OPEN_MAIN_DB) && path.ends_with(kWatchedName);
    const int rc = realVfs->xOpen(realVfs, name, watched->real, flags, outFlags);
    // Every file of the unix layer has methods of version 3, as ours are.
    if (watched->real->pMethods)
        watched->base.pMethods = &watchingMethods;
    return rc;
}

// Copies the default file layer, swaps in xOpen and the larger file size, and registers the copy
// as the new default. It aborts if there is no default layer or registration fails.
void install()
{
    realVfs = sqlite3_vfs_find(nullptr);
    if (!realVfs)
        std::abort();
    watchingVfs = *realVfs;
    watchingVfs.zName = "qb-write-lock-watch";
    watchingVfs.pNext = nullptr;
    // Leaves room for WatchedFile followed by the real layer's own file.
    watchingVfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + realVfs->szOsFile;
    watchingVfs.xOpen = xOpen;
    // Version 3 includes the shared-memory and fetch methods.
    watchingMethods = sqlite3_io_methods{3,
                                         xClose,
                                         xRead,
                                         xWrite,
                                         xTruncate,
                                         xSync,
                                         xFileSize,
                                         xLock,
                                         xUnlock,
                                         xCheckReservedLock,
                                         xFileControl,
                                         xSectorSize,
                                         xDeviceCharacteristics,
                                         xShmMap,
                                         xShmLock,
                                         xShmBarrier,
                                         xShmUnmap,
                                         xFetch,
                                         xUnfetch};
    // The second argument 1 makes this layer the default for connections opened after this point.
    if (sqlite3_vfs_register(&watchingVfs, 1) != SQLITE_OK)
        std::abort();
}

} // namespace

// Merges holds, in the vector's order, whose gap from the stretch's end is under gap. With gap 5
// ms and holds 0–1, 3–4 and 20–21 ms, the first two join into 0–4, giving count 3, total 3 ms,
// longest 1 ms and longestStretch 4 ms. No holds leaves every field zero.
LockHolds summarise(const std::vector<LockHold> &holds, LockClock::duration gap)
{
    using Seconds = std::chrono::duration<double>;
    LockHolds sum;
    sum.count = holds.size();
    std::optional<LockHold> stretch;
    for (const LockHold &hold : holds) {
        const double seconds = Seconds(hold.to - hold.from).count();
        sum.total += seconds;
        sum.longest = std::max(sum.longest, seconds);
        if (stretch && hold.from - stretch->to < gap)
            stretch->to = hold.to;
        else
            stretch = hold;
        sum.longestStretch = std::max(sum.longestStretch, Seconds(stretch->to - stretch->from).count());
    }
    return sum;
}

// call_once installs the layer a single time, even when watches are constructed at once on several
// threads.
WriteLockWatch::WriteLockWatch()
{
    static std::once_flag installed;
    std::call_once(installed, install);
}

// Clears finished holds only; a hold open at this moment is still recorded when it ends.
void WriteLockWatch::start()
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    r.holds.clear();
}

// Returns a copy taken under the mutex.
std::vector<LockHold> WriteLockWatch::holds() const
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    return r.holds;
}

} // namespace qb::bench
