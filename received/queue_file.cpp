// Reading, writing and adding to the queue of received files, and merging a worker's run into it.
#include "received/queue_file.h"

#include "analysis/pending_list.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"

namespace qb {

namespace {

// "<queue>.bad", or "<queue>.bad2", "<queue>.bad3", ... when that is taken.
std::filesystem::path asideName(const std::filesystem::path &queue)
{
    for (int n = 1;; ++n) {
        std::filesystem::path aside = queue;
        aside += n == 1 ? ".bad" : ".bad" + std::to_string(n);
        if (!std::filesystem::exists(aside))
            return aside;
    }
}

// Whether a listed name (relative, or a full path from an older queue) names the file recorded as name.
bool names(const std::filesystem::path &dataDirectory,
           const std::string &listed,
           const std::string &name)
{
    const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory, listed);
    return file && receivedFileName(dataDirectory, *file) == name;
}

} // namespace

// The wait ends at a deadline of now plus the database's busy timeout, and that same bound is
// quoted in the QueueHeld text, so the queue is never waited on longer than a busy database would
// be.
FileLock lockQueue(const std::filesystem::path &dataDirectory)
{
    const std::chrono::milliseconds bound = Database::busyTimeout();
    std::optional<FileLock> lock = FileLock::lockBy(dataDirectory / kQueueLockFile,
                                                    FileLock::Kind::Exclusive,
                                                    true,
                                                    std::chrono::steady_clock::now() + bound,
                                                    "queue lock: waiting for another program");
    if (!lock)
        throw QueueHeld(heldText("queue of received files", "another program", bound));
    return std::move(*lock);
}

QueueRead readQueue(const std::filesystem::path &queue,
                    std::vector<QueueEntry> &entries,
                    std::int64_t *damagedAt)
{
    // Cleared first, so a Missing result, or a Damaged one from an unopenable file, hands back no
    // entries left over from the caller.
    entries.clear();
    const UniqueFile file = openFile(queue, "rb");
    if (damagedAt)
        *damagedAt = 0;
    // A queue that exists but cannot be opened counts as Damaged rather than as an empty queue, so
    // the caller keeps it aside instead of overwriting it.
    if (!file)
        return std::filesystem::exists(queue) ? QueueRead::Damaged : QueueRead::Missing;
    FileReader in(file.get());
    for (;;) {
        // Set at the start of each entry, so on damage it holds where the failing entry began. For
        // example, after entries "a" and "b" (2 name bytes plus 8 each) a failure in the third
        // reports 20.
        if (damagedAt)
            *damagedAt = in.position();
        QueueEntry entry;
        // Any status other than Ok is damage: a read error, or a name that runs past the reader's
        // bound.
        if (in.cString(entry.name, kMaxReceivedNameLength + 1) != StringReadStatus::Ok)
            return QueueRead::Damaged;
        // The closing 0 byte reads as an empty name and ends the queue, so an entry with an empty
        // name cannot be stored and nothing after that byte is read.
        if (entry.name.empty())
            return QueueRead::Read;
        if (!in.i32(entry.service) || !in.i32(entry.offset))
            return QueueRead::Damaged;
        entries.push_back(std::move(entry));
    }
}

std::vector<std::uint8_t> encodeQueue(const std::vector<QueueEntry> &entries)
{
    BufferWriter out;
    for (const QueueEntry &entry : entries) {
        out.cString(entry.name);
        out.i32(entry.service);
        out.i32(entry.offset);
    }
    // An empty list encodes to this single byte, which readQueue reads back as Read with no
    // entries.
    out.u8(0);
    return out.take();
}

void writeQueue(const std::filesystem::path &dataDirectory, const std::vector<QueueEntry> &entries)
{
    replaceFileAtomically(dataDirectory / kQueueFileName,
                          dataDirectory / kQueueWorkFile,
                          encodeQueue(entries),
                          FileSync::Durable);
}

std::filesystem::path keepQueueAside(const std::filesystem::path &queue)
{
    const std::filesystem::path aside = asideName(queue);
    std::error_code error;
    // The error_code overload turns a failed rename into a FileError that carries the queue's
    // path.
    std::filesystem::rename(queue, aside, error);
    if (error)
        throw FileError("Unable to keep " + queue.string() + " aside: " + error.message());
    return aside;
}

std::string queueDamagedText(std::int64_t damagedAt)
{
    return std::string(kQueueFileName) + " cannot be read at offset " + std::to_string(damagedAt)
           + "; it is kept aside";
}

std::string queueKeptAsideText(const std::filesystem::path &aside)
{
    return std::string("Kept the damaged ") + kQueueFileName + " as " + aside.string();
}

QueueAddition queueReceivedFile(const std::filesystem::path &dataDirectory,
                                const std::string &receivedName)
{
    const std::filesystem::path queue = dataDirectory / kQueueFileName;
    const FileLock lock = lockQueue(dataDirectory);
    QueueAddition addition;
    std::vector<QueueEntry> entries;
    // After a damage, the entries read before it are not carried over: the new queue holds only
    // the added file, and the old entries survive only in the file kept aside.
    if (readQueue(queue, entries) == QueueRead::Damaged) {
        addition.setAside = keepQueueAside(queue);
        entries.clear();
    }
    // The match goes through names(), so an entry that an older queue recorded as a full path
    // still counts as the same file, and nothing is written.
    for (const QueueEntry &entry : entries)
        if (names(dataDirectory, entry.name, receivedName))
            return addition;
    // Service 0 and offset 0 make the worker walk the file's price data from its start.
    entries.push_back({receivedName, 0, 0});
    writeQueue(dataDirectory, entries);
    addition.added = true;
    return addition;
}

std::vector<QueueEntry> mergeQueue(const std::vector<QueueEntry> &now,
                                   const std::vector<QueueEntry> &read,
                                   const std::vector<std::optional<QueueEntry>> &after)
{
    // Each entry of read pairs with at most one entry of now. If now lists "x" twice and read
    // lists it once, the second "x" finds no unmatched partner and is kept as added.
    std::vector<bool> matched(read.size(), false);
    std::vector<QueueEntry> merged;
    // Only now is iterated, so an entry the run read that another writer removed meanwhile stays
    // removed.
    for (const QueueEntry &entry : now) {
        std::size_t j = 0;
        while (j < read.size() && (matched[j] || read[j].name != entry.name))
            ++j;
        if (j == read.size()) {
            merged.push_back(entry); // added since the run read the queue
            continue;
        }
        matched[j] = true;
        if (!after[j])
            continue;
        // An entry the run left as it read it keeps now's version; otherwise the run's result
        // wins. For example, read {a,0,0}, after {a,3,120} and now {a,0,0} give {a,3,120}.
        merged.push_back(*after[j] == read[j] ? entry : *after[j]);
    }
    return merged;
}

} // namespace qb
