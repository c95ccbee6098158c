// Reading, writing and adding to the queue of received files.
#include "received/queue_file.h"

#include <algorithm>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "platform/binary_io.h"
#include "platform/errors.h"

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

bool sameBytes(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code error;
    if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error)
        return false;
    const UniqueFile fa = openFile(a, "rb"), fb = openFile(b, "rb");
    if (!fa || !fb)
        return false;
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    for (;;) {
        const std::size_t na = std::fread(bufferA.data(), 1, bufferA.size(), fa.get());
        const std::size_t nb = std::fread(bufferB.data(), 1, bufferB.size(), fb.get());
        if (na != nb || !std::equal(bufferA.begin(), bufferA.begin() + na, bufferB.begin()))
            return false;
        if (na == 0)
            return !std::ferror(fa.get()) && !std::ferror(fb.get());
    }
}

} // namespace

std::filesystem::path placeReceivedFile(const std::filesystem::path &file,
                                        const std::filesystem::path &dataDirectory)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    if (receivedFileName(dataDirectory, absolute))
        return absolute;
    const fs::path placed = fs::absolute(dataDirectory, error) / file.filename();
    if (fs::exists(placed, error)) {
        if (sameBytes(absolute, placed))
            return placed;
        throw FileError("Unable to copy " + file.string() + " into the data directory: "
                        + file.filename().string() + " is taken there");
    }
    if (!fs::copy_file(absolute, placed, error))
        throw FileError("Unable to copy " + file.string()
                        + " into the data directory: " + error.message());
    return placed;
}

QueueRead readQueue(const std::filesystem::path &queue,
                    std::vector<QueueEntry> &entries,
                    std::int64_t *damagedAt)
{
    entries.clear();
    const UniqueFile file = openFile(queue, "rb");
    if (damagedAt)
        *damagedAt = 0;
    if (!file)
        return std::filesystem::exists(queue) ? QueueRead::Damaged : QueueRead::Missing;
    FileReader in(file.get());
    for (;;) {
        if (damagedAt)
            *damagedAt = in.position();
        QueueEntry entry;
        if (in.cString(entry.name, kMaxReceivedNameLength + 1) != StringReadStatus::Ok)
            return QueueRead::Damaged;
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
    out.u8(0);
    return out.take();
}

QueueAddition queueReceivedFile(const std::filesystem::path &dataDirectory,
                                const std::string &receivedName)
{
    const std::filesystem::path queue = dataDirectory / kQueueFileName;
    QueueAddition addition;
    std::vector<QueueEntry> entries;
    if (readQueue(queue, entries) == QueueRead::Damaged) {
        addition.setAside = asideName(queue);
        std::error_code error;
        std::filesystem::rename(queue, addition.setAside, error);
        if (error)
            throw FileError("Unable to keep " + queue.string() + " aside: " + error.message());
        entries.clear();
    }
    for (const QueueEntry &entry : entries)
        if (names(dataDirectory, entry.name, receivedName))
            return addition;
    entries.push_back({receivedName, 0, 0});
    replaceFile(queue, encodeQueue(entries));
    addition.added = true;
    return addition;
}

} // namespace qb
