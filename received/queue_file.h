// The queue of received files that the background worker works through, "activerec.fil" in the data
// directory: entries of a NUL-terminated name (relative to the data directory, at most 255
// characters), an i32 service and an i32 offset at which the worker resumes, closed by a single 0
// byte. It is written only whole (a new file renamed over the old one), and only while no worker runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qb {

inline constexpr const char *kQueueFileName = "activerec.fil";

struct QueueEntry
{
    std::string name;
    std::int32_t service = 0;
    std::int32_t offset = 0;
    friend bool operator==(const QueueEntry &, const QueueEntry &) = default;
};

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

struct QueueAddition
{
    bool added = false;             // false: the file was listed already
    std::filesystem::path setAside; // where a damaged queue was kept, else empty
};

// Adds the received file (named relative to the data directory) with service 0 and offset 0 unless an
// entry names the same file. A damaged queue is kept aside (as "activerec.fil.bad", numbered when that
// is taken) and a new one started. Throws FileError when the queue cannot be written or kept aside.
QueueAddition queueReceivedFile(const std::filesystem::path &dataDirectory,
                                const std::string &receivedName);

// The received file inside the data directory, where the queue and the pending lists can name it: the
// file itself when it lies there, else a copy made in the data directory under its own name (an equal
// file of that name is taken as the copy). Throws FileError when the name is taken by another file or
// the copy fails.
std::filesystem::path placeReceivedFile(const std::filesystem::path &file,
                                        const std::filesystem::path &dataDirectory);

} // namespace qb
