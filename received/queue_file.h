// The queue of received files that the background worker works through, "activerec.fil" in the data
// directory: entries of a NUL-terminated name (relative to the data directory, at most 255
// characters), an i32 service and an i32 offset at which the worker resumes, closed by a single 0
// byte. It is written only whole, through "activerec.tmp" renamed over it, and only under the queue's
// lock ("activerec.lck"), which every writer takes, in this process or another: the reply decoder's
// and the loader's additions, the worker's rewrite at the end of a run and the total recalculation's
// removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"

namespace qb {

inline constexpr const char *kQueueFileName = "activerec.fil";
inline constexpr const char *kQueueWorkFile = "activerec.tmp";
inline constexpr const char *kQueueLockFile = "activerec.lck";

struct QueueEntry
{
    std::string name;
    std::int32_t service = 0;
    std::int32_t offset = 0;
    friend bool operator==(const QueueEntry &, const QueueEntry &) = default;
};

// Waits for the queue's lock in the data directory (the lock file is made when missing), as long as a
// wait for a busy database at most. Throws QueueHeld when another holder keeps it past that bound,
// FileError when the lock file cannot be made or locked. No box waits for the user while the lock is
// held.
// Lock order: the main database, then the queue. The queue's lock may be taken inside a write
// transaction of the main database (the reply decoder queues its received file inside the
// catalogue's), and no holder of the queue's lock waits for the main database or a stock's lock:
// while it is held only files are read and written (the queue, received files, the stocks' state
// files, the worker's log).
FileLock lockQueue(const std::filesystem::path &dataDirectory);

enum class QueueRead {
    Read,    // every entry up to the closing byte
    Missing, // there is no queue file
    Damaged, // a read error, a name over the limit, an entry cut short or no closing byte
};
// The entries read before a damage stay in entries; damagedAt, when given, gets the offset of the entry
// that could not be read.
QueueRead readQueue(const std::filesystem::path &queue,
                    std::vector<QueueEntry> &entries,
                    std::int64_t *damagedAt = nullptr);

// The entries and the closing byte.
std::vector<std::uint8_t> encodeQueue(const std::vector<QueueEntry> &entries);

// Replaces the queue of the data directory with the entries: written to "activerec.tmp", synced, renamed
// over the queue, and the directory synced, so that after a crash the disk holds the old queue or the
// new one, whole. The caller holds the queue's lock. Throws FileError.
void writeQueue(const std::filesystem::path &dataDirectory, const std::vector<QueueEntry> &entries);

// Moves a damaged queue aside as "activerec.fil.bad", or "activerec.fil.bad2", ... when that is taken,
// and returns where; the caller holds the queue's lock. Throws FileError when it could not.
std::filesystem::path keepQueueAside(const std::filesystem::path &queue);
// What the worker's log and the total recalculation say of a damaged queue: where its reading
// stopped, and where it was kept aside.
std::string queueDamagedText(std::int64_t damagedAt);
std::string queueKeptAsideText(const std::filesystem::path &aside);

struct QueueAddition
{
    bool added = false;             // false: the file was listed already
    std::filesystem::path setAside; // where a damaged queue was kept, else empty
};

// Adds the received file (named relative to the data directory) with service 0 and offset 0 unless an
// entry names the same file, under the queue's lock. A damaged queue is kept aside (as
// "activerec.fil.bad", numbered when that is taken) and a new one started. Throws FileError when the
// queue cannot be written or kept aside.
QueueAddition queueReceivedFile(const std::filesystem::path &dataDirectory,
                                const std::string &receivedName);

// The queue that results when a worker's run is applied to the queue as it stands now (`now`, read
// under the lock at the run's end): `read` holds the entries the run read at its start, and `after`,
// for each of them, what became of it (the entry as it is to stand, or none when it leaves the
// queue). An entry of `now` is matched by its name with the first entry of `read` of that name not
// matched yet; one the run left as it read it stays as it stands now, and an entry added since the
// run read the queue stays, in its place.
std::vector<QueueEntry> mergeQueue(const std::vector<QueueEntry> &now,
                                   const std::vector<QueueEntry> &read,
                                   const std::vector<std::optional<QueueEntry>> &after);

} // namespace qb
