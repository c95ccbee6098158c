// The received files in the data directory: the name a download gives one, what a queue entry names as
// the background worker may walk and remove it, the shared lock by which a download or a loader marks a
// received file it writes or reads as in use, and the removal of the received files that nothing
// refers to any more (no queue entry, no stock's pending list, no holder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"

namespace qb {

// No server sends a reply near this many bytes: a longer file given as a received one (a device such
// as /dev/zero among them) is refused before it is read or copied.
inline constexpr std::uintmax_t kLargestReceivedFile = std::uintmax_t{256} << 20;

// Why the file given to be loaded as a received file is refused: not a regular file, or longer than
// any reply ("<path> is longer than any reply (more than 268435456 bytes)"); none when it is taken (a
// missing file too: opening it says so).
std::optional<std::string> receivedFileRefusal(const std::filesystem::path &file);

// True for the names downloads give their received files: "yyyymmddhhnnss.rvb", then "-2", "-3", ...
// before the extension.
bool isReceivedFileName(std::string_view fileName);

enum class QueuedFileKind {
    Missing,      // no file of that name
    ReceivedFile, // a download's received file: a regular file directly in the data directory (not a
                  // link) with a received file's name
    OtherFile,    // a regular file directly in the data directory under another name (the dial-up's
                  // "pfo.rcv", a file a loader was given): walked, never removed
    NotAFile,     // anything else: a name that leads outside the data directory or into one of its
                  // directories, a link, a directory, a device
};
struct QueuedFile
{
    QueuedFileKind kind = QueuedFileKind::Missing;
    std::filesystem::path path; // the full path, when the name leads to one in the data directory
};
// What the queue entry's name (relative to the data directory, or a full path) names.
QueuedFile queuedFile(const std::filesystem::path &dataDirectory, const std::string &name);

// Marks the received file as in use (a shared lock on it) until the lock goes: the removal below passes
// it by. Throws FileError.
FileLock holdReceivedFile(const std::filesystem::path &file);

struct PlacedReceivedFile
{
    std::filesystem::path path;
    FileLock inUse; // held on path
};
// The received file directly in the data directory, where the queue and the pending lists can name it:
// the file itself when it lies there, else a copy made there under its own name (an equal file of that
// name is taken as the copy); held as in use. Placed under the queue's lock, so that no removal meets it
// before it is held. Throws FileError when the name is taken by another file or the copy fails.
PlacedReceivedFile placeReceivedFile(const std::filesystem::path &file,
                                     const std::filesystem::path &dataDirectory);

// The received files that the pending lists of the stocks' ".tdf" files, and the copies of lists set
// aside (isPendingListAside), in every directory of the data directory point into, by their full paths.
// A list is taken as far as it can be read: its readers stop at a damage too. Throws FileError when a
// ".tdf" cannot be read at all, since what it points into is then not known; a copy set aside that
// cannot be read at all names nothing.
std::set<std::filesystem::path> receivedFilesInPendingLists(
    const std::filesystem::path &dataDirectory);

// Whether the pending list of a stock's ".tdf" points to the block at offset of the received file (by
// its full path); false also when the list cannot be read.
bool pendingListPointsTo(const std::filesystem::path &dataDirectory,
                         const std::filesystem::path &tdf,
                         const std::filesystem::path &receivedFile,
                         std::int32_t offset);

struct ReceivedFilesRemoval
{
    std::vector<std::string> removed; // the names of the files removed
    std::vector<std::string>
        failures; // a text for each file that could not be, or for a scan that failed
};
// Removes the data directory's received files (QueuedFileKind::ReceivedFile) that no entry of the queue
// names, no pending list (nor copy of one set aside) points into, that are not among `waiting` (the
// files that the account of what received files still owe names, receivedFilesOfWaitingEntries, read
// before the queue's lock was taken: a file recorded since is held by the download or loader that
// recorded it) and that no one holds as in use. The caller holds the queue's lock.
// Nothing is removed when the queue or a ".tdf" cannot be read.
ReceivedFilesRemoval removeUnreferencedReceivedFiles(
    const std::filesystem::path &dataDirectory,
    const std::set<std::filesystem::path> &waiting);

} // namespace qb
