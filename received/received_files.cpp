// Received files: their names, what a queue entry names, the in-use lock, the copy into the data
// directory, and the removal of those nothing refers to.
#include "received/received_files.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "received/queue_file.h"

namespace qb {

namespace {

constexpr std::string_view kReceivedExtension = ".rvb";
constexpr std::size_t kStampLength = 14; // yyyymmddhhnnss

// Empty text counts as not all digits, so a stamp or a "-" with nothing after it is refused; the
// cast to unsigned char keeps std::isdigit defined for bytes above 127.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The file's name when it lies directly in the data directory; empty otherwise.
std::string nameDirectlyIn(const std::filesystem::path &dataDirectory,
                           const std::filesystem::path &file)
{
    const std::optional<std::string> relative = receivedFileName(dataDirectory, file);
    // A relative name holding '/' leads into a directory below the data directory, so it counts as
    // not lying directly in it and gives the empty name.
    if (!relative || relative->find('/') != std::string::npos)
        return {};
    return *relative;
}

bool sameBytes(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code error;
    // The sizes are compared first, so files of different lengths are never read; a failed size
    // query also ends the check as different.
    if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error)
        return false;
    const UniqueFile fa = openFile(a, "rb"), fb = openFile(b, "rb");
    if (!fa || !fb)
        return false;
    // Both files are read in 64 KiB chunks. Equal files of equal size give equal counts on each
    // pass, so only the na bytes just read are compared.
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    for (;;) {
        const std::size_t na = std::fread(bufferA.data(), 1, bufferA.size(), fa.get());
        const std::size_t nb = std::fread(bufferB.data(), 1, bufferB.size(), fb.get());
        if (na != nb || !std::equal(bufferA.begin(), bufferA.begin() + na, bufferB.begin()))
            return false;
        // Both reads returning zero mark the end of both files, but a read error also returns
        // zero, so std::ferror tells a real end apart from a failed read.
        if (na == 0)
            return !std::ferror(fa.get()) && !std::ferror(fb.get());
    }
}

// Hands the received file (by its full path) and offset of each entry of a ".tdf"'s pending list to
// visit, as far as the list can be read, until visit returns true. False when the list cannot be
// read at all.
bool visitPendingEntries(
    const std::filesystem::path &dataDirectory,
    const std::filesystem::path &tdf,
    const std::function<bool(const std::filesystem::path &, std::int32_t)> &visit)
{
    const PendingListFile list = readPendingListFile(tdf);
    // An unreadable list returns false without visiting anything. addPendingListFiles turns that
    // into an exception, while the other callers take it as naming nothing.
    if (list.read != PendingListFile::Read::Read)
        return false;
    BufferReader in(list.list);
    PendingEntry entry;
    // Reading stops at the first result other than an entry, whether that is the end or damage, so
    // a damaged list counts only up to the damage. Entries whose name gives no path in the data
    // directory are skipped.
    while (readPendingEntry(in, entry) == ListRead::Entry)
        if (const std::optional<std::filesystem::path> received = receivedFilePath(dataDirectory,
                                                                                   entry.fileName))
            if (visit(*received, entry.offset))
                break;
    // True even when visit stopped early or the list ended at damage: only a list that could not
    // be read at all gives false.
    return true;
}

// The received files one ".tdf"'s pending list points into, as far as the list can be read.
void addPendingListFiles(const std::filesystem::path &dataDirectory,
                         const std::filesystem::path &tdf,
                         std::set<std::filesystem::path> &files)
{
    const bool read = visitPendingEntries(dataDirectory,
                                          tdf,
                                          [&](const std::filesystem::path &received, std::int32_t) {
                                              files.insert(received);
                                              // Returning false keeps the walk going, so every
                                              // readable entry's file is collected.
                                              return false;
                                          });
    // An unreadable ".tdf" leaves unknown which received files it still needs, so the whole scan
    // fails rather than under-count.
    if (!read)
        throw FileError("Unable to read " + tdf.string());
}

} // namespace

std::optional<std::string> receivedFileRefusal(const std::filesystem::path &file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // A missing file is not refused here, so that opening it reports the absence itself.
    if (status.type() == std::filesystem::file_type::not_found)
        return std::nullopt;
    if (status.type() != std::filesystem::file_type::regular)
        return "Unable to load " + file.string() + ": it is not a regular file";
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // When the size cannot be read, nothing is refused. Example: 268435457 bytes is refused and
    // exactly 268435456 passes.
    if (!error && size > kLargestReceivedFile)
        return file.string() + " is longer than any reply (more than "
               + std::to_string(kLargestReceivedFile) + " bytes)";
    return std::nullopt;
}

bool isReceivedFileName(std::string_view fileName)
{
    // A name needs at least 14 stamp characters plus ".rvb", 18 in all, before anything else is
    // looked at.
    if (fileName.size() < kStampLength + kReceivedExtension.size()
        || !fileName.ends_with(kReceivedExtension))
        return false;
    if (!allDigits(fileName.substr(0, kStampLength)))
        return false;
    const std::string_view rest = fileName.substr(kStampLength,
                                                  fileName.size() - kStampLength
                                                      - kReceivedExtension.size());
    if (rest.empty())
        return true;
    // "-2", "-3", ...: a number from 2 on, without leading zeros.
    const std::string_view number = rest.substr(1);
    // allDigits runs before number[0] is read, so "-" alone is refused without indexing empty
    // text. "-2" and "-10" pass, while "-1", "-0" and "-02" are refused.
    return rest[0] == '-' && allDigits(number) && number[0] != '0'
           && (number.size() > 1 || number[0] >= '2');
}

QueuedFile queuedFile(const std::filesystem::path &dataDirectory, const std::string &name)
{
    QueuedFile queued;
    const std::optional<std::filesystem::path> path = receivedFilePath(dataDirectory, name);
    if (!path) {
        queued.kind = QueuedFileKind::NotAFile;
        return queued;
    }
    queued.path = *path;
    std::error_code error;
    // symlink_status reports a link as a link rather than following it, so a link is never taken
    // for a received file and never removed.
    const std::filesystem::file_status status = std::filesystem::symlink_status(*path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        queued.kind = QueuedFileKind::Missing;
    else if (error || status.type() != std::filesystem::file_type::regular)
        queued.kind = QueuedFileKind::NotAFile;
    else if (const std::string fileName = nameDirectlyIn(dataDirectory, *path); fileName.empty())
        queued.kind = QueuedFileKind::NotAFile;
    else
        queued.kind = isReceivedFileName(fileName) ? QueuedFileKind::ReceivedFile
                                                   : QueuedFileKind::OtherFile;
    return queued;
}

FileLock holdReceivedFile(const std::filesystem::path &file)
{
    // The lock is shared, so several downloads and loaders may hold one file at once. Any such
    // holder makes the exclusive tryLock in removeUnreferencedReceivedFiles fail.
    return FileLock(file, FileLock::Kind::Shared, false);
}

PlacedReceivedFile placeReceivedFile(const std::filesystem::path &file,
                                     const std::filesystem::path &dataDirectory)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    // The queue's lock is held until the return, and the returned hold is made before it is
    // released. A removal, which runs under the same lock, therefore never sees the file placed
    // but not yet held.
    const FileLock queue = lockQueue(dataDirectory);
    if (!nameDirectlyIn(dataDirectory, absolute).empty())
        return {absolute, holdReceivedFile(absolute)};
    // The copy keeps only the file's own name, so two files of the same name from different
    // directories clash there.
    const fs::path placed = fs::absolute(dataDirectory, error) / file.filename();
    if (fs::exists(placed, error)) {
        // An existing file of that name with identical bytes is reused as the copy. Any different
        // content throws instead of being overwritten.
        if (sameBytes(absolute, placed))
            return {placed, holdReceivedFile(placed)};
        throw FileError("Unable to copy " + file.string() + " into the data directory: "
                        + file.filename().string() + " is taken there");
    }
    if (!fs::copy_file(absolute, placed, error))
        throw FileError("Unable to copy " + file.string()
                        + " into the data directory: " + error.message());
    return {placed, holdReceivedFile(placed)};
}

std::set<std::filesystem::path> receivedFilesInPendingLists(
    const std::filesystem::path &dataDirectory)
{
    namespace fs = std::filesystem;
    std::set<fs::path> files;
    for (const fs::directory_entry &list : fs::directory_iterator(dataDirectory)) {
        std::error_code error;
        // A failed query counts as not a directory, and so does a plain file, so both are skipped.
        if (!list.is_directory(error))
            continue;
        for (const fs::directory_entry &entry : fs::directory_iterator(list.path())) {
            if (!entry.is_regular_file(error))
                continue;
            // Only regular files directly inside each subdirectory are looked at, and nothing
            // deeper.
            if (entry.path().extension() == ".tdf")
                addPendingListFiles(dataDirectory, entry.path(), files);
            else if (isPendingListAside(entry.path()))
                // A list set aside names the received files from which its days can still be
                // brought in by hand, as far as it can be read.
                visitPendingEntries(dataDirectory,
                                    entry.path(),
                                    [&](const fs::path &received, std::int32_t) {
                                        files.insert(received);
                                        return false;
                                    });
        }
    }
    return files;
}

bool pendingListPointsTo(const std::filesystem::path &dataDirectory,
                         const std::filesystem::path &tdf,
                         const std::filesystem::path &receivedFile,
                         std::int32_t offset)
{
    bool found = false;
    visitPendingEntries(dataDirectory,
                        tdf,
                        [&](const std::filesystem::path &received, std::int32_t at) {
                            // The walk stops at the first entry matching both the offset and the
                            // path; found stays false when the list cannot be read.
                            found = at == offset && received == receivedFile;
                            return found;
                        });
    return found;
}

ReceivedFilesRemoval removeUnreferencedReceivedFiles(const std::filesystem::path &dataDirectory,
                                                     const std::set<std::filesystem::path> &waiting)
{
    namespace fs = std::filesystem;
    ReceivedFilesRemoval removal;
    try {
        std::vector<fs::path> unreferenced;
        for (const fs::directory_entry &entry : fs::directory_iterator(dataDirectory)) {
            // Each directory entry's bare name goes through the same check as a queue entry, so
            // only regular, non-link files with a download's name are candidates.
            const QueuedFile file = queuedFile(dataDirectory, entry.path().filename().string());
            if (file.kind == QueuedFileKind::ReceivedFile)
                unreferenced.push_back(file.path);
        }
        // With no candidates, the queue and pending lists are never read, so their damage cannot
        // cause a failure text.
        if (unreferenced.empty())
            return removal; // no received file: no state file need be read
        std::vector<QueueEntry> entries;
        // A damaged queue throws and so removes nothing. Other read results leave entries as read,
        // possibly empty.
        if (readQueue(dataDirectory / kQueueFileName, entries) == QueueRead::Damaged)
            throw FileError(std::string(kQueueFileName) + " cannot be read");
        std::set<fs::path> referenced = receivedFilesInPendingLists(dataDirectory);
        referenced.insert(waiting.begin(), waiting.end());
        for (const QueueEntry &entry : entries)
            if (const std::optional<fs::path> file = receivedFilePath(dataDirectory, entry.name))
                referenced.insert(*file);
        // What remains is every candidate that no queue entry, pending list, aside copy or waiting
        // account names.
        std::erase_if(unreferenced, [&](const fs::path &file) { return referenced.contains(file); });
        for (const fs::path &file : unreferenced) {
            // A download writing it, or a loader reading it, holds it.
            const std::optional<FileLock> unused = FileLock::tryLock(file,
                                                                     FileLock::Kind::Exclusive);
            // A failed exclusive lock means some download or loader holds the file as in use, so
            // it is passed by without a failure text.
            if (!unused)
                continue;
            std::error_code error;
            if (fs::remove(file, error))
                removal.removed.push_back(file.filename().string());
            else
                removal.failures.push_back("Unable to delete file " + file.string() + ": "
                                           + error.message());
        }
    } catch (const std::exception &e) {
        // An exception from the scan, the queue or a ".tdf" lands here as one failure text.
        removal.failures.push_back("No received file is removed: " + exceptionText(e));
    }
    return removal;
}

} // namespace qb
