// The background worker's run over the queue of received files, and its walk over one received file's
// price data, stock by stock, with the resume position a stop leaves.
#include <array>
#include <cstdio>
#include <set>

#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "analysis/stock_key.h"
#include "platform/errors.h"
#include "received/background_worker.h"
#include "received/file_taken_in_again.h"
#include "received/received_files.h"
#include "received/reply_stream.h"

namespace qb {

namespace {

// The failure of a walk in the words of the worker's log.
std::string walkFailureText(const ReplyFailure &failure)
{
    const std::string where = " (" + fieldName(failure.field) + " at offset "
                              + std::to_string(failure.offset) + ")";
    // Text too long gets the fixed line; any other failure gets its own text. Both end with the
    // field and the offset.
    if (failure.damage == ReplyDamage::TextTooLong)
        return "ReadStringFromFile exceeded max string size" + where;
    return failure.text() + where;
}

} // namespace

void BackgroundLoad::Execute(std::stop_token stop)
{
    stop_ = std::move(stop);
    // The error count, the held stocks and the set-aside path are reset, so nothing carries over
    // from a previous run.
    iErrorCount = 0;
    heldStocks_.clear();
    queueSetAside.clear();
    SetDebugPosition(0);
    try {
        SetDebugPosition(1000);
        if (OpenQuillDb()) {
            SetDebugPosition(2000);
            const std::vector<QueueEntry> read = readQueueAtStart();
            // Each slot starts as the entry as read, so entries not reached because of a stop
            // count as unchanged, and mergeQueue then keeps their current version.
            std::vector<std::optional<QueueEntry>> after(read.begin(), read.end());
            if (!read.empty())
                CreateTechniques();
            SetDebugPosition(4000);
            bool stopped = false;
            // The loop ends after the first entry whose walk stopped, or as soon as a stop is
            // requested; the later entries keep their copies in after.
            for (std::size_t i = 0; i < read.size() && !stopped && !stopRequested(); ++i)
                after[i] = walkEntry(read[i], stopped);
            SetDebugPosition(15000);
            // These are taken only on a run that was not stopped.
            if (!stopped && !stopRequested()) {
                takeUnfinishedDecodes();
                takeWaitingEntries();
            }
            // Read before the queue's lock is taken, which no holder keeps while it waits for the
            // main database.
            std::optional<std::set<std::filesystem::path>> waiting;
            // If the waiting entries cannot be read, waiting stays empty and finishQueue removes
            // no received file, since which files are still needed is not known.
            try {
                waiting = receivedFilesOfWaitingEntries(*main_, sDataDirectory);
            } catch (const std::exception &e) {
                WriteLog("No received file is removed: the entries waiting for held stocks cannot "
                         "be read: "
                         + exceptionText(e));
            }
            // The run's database is closed before finishQueue takes the queue's lock; it is closed
            // again below, which also covers the exception paths.
            DeleteQuillDb();
            finishQueue(read, after, waiting);
        }
    } catch (const QueueHeld &e) {
        ReportError(exceptionText(e) + ". The queue stays as it is, for the next run.",
                    "BackGround Load Execute Error");
    } catch (const std::exception &e) {
        ReportError(exceptionText(e), "BackGround Load Execute Error");
    }
    DeleteQuillDb();
    log_.reset();
}

std::vector<QueueEntry> BackgroundLoad::readQueueAtStart()
{
    const std::filesystem::path queue = sDataDirectory / kQueueFileName;
    std::vector<QueueEntry> entries;
    std::int64_t damagedAt = 0;
    // The lock is held only while the queue is read and is released on return, so other processes
    // can add entries during the walk; mergeQueue keeps those entries.
    const FileLock lock = lockQueue(sDataDirectory);
    // A damaged file is not moved here: finishQueue reads it again, finds it Damaged and keeps it
    // aside then.
    if (readQueue(queue, entries, &damagedAt) == QueueRead::Damaged) {
        // The entries before the damage are worked through; the file is kept aside when the queue is
        // written again.
        WriteLog(queueDamagedText(damagedAt));
        WriteLog("Reading activerec.fil caused the previous error");
    }
    return entries;
}

std::optional<QueueEntry> BackgroundLoad::walkEntry(const QueueEntry &entry, bool &stopped)
{
    const QueuedFile file = queuedFile(sDataDirectory, entry.name);
    switch (file.kind) {
    case QueuedFileKind::Missing:
        return dropEntry(entry, "its file " + file.path.string() + " does not exist");
    case QueuedFileKind::NotAFile:
        // Only the received files that downloads and loaders place in the data directory are walked
        // and removed; whatever else a damaged queue names is left alone.
        return dropEntry(entry,
                         "it names no received file in the data directory; the file is left alone");
    case QueuedFileKind::OtherFile:
    case QueuedFileKind::ReceivedFile:
        break;
    }
    std::int32_t service = entry.service;
    std::int32_t offset = entry.offset;
    // Reset for each entry; takeEntryStock counts the stocks that failed or were held.
    iFailedStocks = 0;
    const FileWalk walk = ReadReceivedFile(file.path, service, offset);
    stopped = walk == FileWalk::Stopped;
    if (iFailedStocks > 0) {
        // Their pending lists still point into the file: it stays, and the next walk takes them again.
        WriteLog(entry.name + " stays queued: " + std::to_string(iFailedStocks)
                 + " of its stocks could not be brought up to date");
        // Failed stocks take precedence over a stop: the entry restarts at service 0 and offset 0,
        // so the whole file is walked again. For example, a walk stopped at offset 500 with one
        // held stock becomes {name,0,0}.
        return QueueEntry{entry.name, 0, 0};
    }
    if (walk == FileWalk::Stopped) {
        SetDebugPosition(9000);
        // Service and offset now hold the resume point that ReadReceivedFile set when it stopped.
        return QueueEntry{entry.name, service, offset};
    }
    // An other file that was walked to its end still leaves the queue (nullopt below); it is only
    // logged as kept.
    if (file.kind == QueuedFileKind::OtherFile)
        LogDebug("Keeping file " + file.path.string()
                 + ": only the received files of downloads are deleted");
    if (walk == FileWalk::Abandoned)
        return dropEntry(entry, walkFailure_);
    return std::nullopt;
}

BackgroundLoad::FileWalk BackgroundLoad::abandonWalk(const std::string &why)
{
    WriteLog(why);
    // Stored so that walkEntry can give the reason in its drop line.
    walkFailure_ = why;
    return FileWalk::Abandoned;
}

std::optional<QueueEntry> BackgroundLoad::dropEntry(const QueueEntry &entry, const std::string &why)
{
    const std::string line = "Dropped the queue entry " + entry.name + ": " + why;
    WriteLog(line);
    // The callback is optional; the line is always written to the log.
    if (onEntryDropped)
        onEntryDropped(line);
    return std::nullopt;
}

void BackgroundLoad::finishQueue(const std::vector<QueueEntry> &read,
                                 const std::vector<std::optional<QueueEntry>> &after,
                                 const std::optional<std::set<std::filesystem::path>> &waiting)
{
    const std::filesystem::path queue = sDataDirectory / kQueueFileName;
    std::vector<std::string> failures;
    ReceivedFilesRemoval removal;
    try {
        // The lock lives until the end of the try block, so the merge, the write and the removal
        // of unreferenced files all happen under it. No writer can add an entry in between, and
        // any failure is caught before the reports.
        const FileLock lock = lockQueue(sDataDirectory);
        std::vector<QueueEntry> now;
        // If the queue is Missing, it was removed while the run worked: it stays removed, and the
        // run's results are not written back.
        const QueueRead state = readQueue(queue, now);
        if (state != QueueRead::Missing) {
            // Entries that another process added while this run worked stay.
            const std::vector<QueueEntry> merged = mergeQueue(now, read, after);
            // The merge of a damaged queue is built from the entries read before the damage; the
            // file is moved aside and then replaced by the merge or left absent.
            if (state == QueueRead::Damaged) {
                queueSetAside = keepQueueAside(queue);
                WriteLog(queueKeptAsideText(queueSetAside));
            }
            // An intact queue that the merge leaves as it is is not rewritten. After a move aside,
            // remove() of the now missing file returns false without throwing.
            if (state == QueueRead::Damaged || merged != now) {
                if (merged.empty()) {
                    LogDebug("Deleting file " + queue.string());
                    std::filesystem::remove(queue);
                } else {
                    for (const QueueEntry &entry : merged)
                        LogDebug("Writing " + entry.name);
                    writeQueue(sDataDirectory, merged);
                }
            }
        }
        if (waiting)
            removal = removeUnreferencedReceivedFiles(sDataDirectory, *waiting);
    } catch (const QueueHeld &e) {
        failures.push_back(exceptionText(e)
                           + ". The queue stays as it was: the next run walks its files again.");
    } catch (const std::exception &e) {
        failures.push_back(exceptionText(e));
    }
    // Reported once the queue's lock is released: a box waits for the main thread.
    std::set<std::string> walked;
    // The file names that this run's entries pointed to. Deleting one of these is only debug
    // output; any other deletion gets a full log line.
    for (const QueueEntry &entry : read)
        if (const std::optional<std::filesystem::path> file = receivedFilePath(sDataDirectory,
                                                                               entry.name))
            walked.insert(file->filename().string());
    for (const std::string &name : removal.removed) {
        const std::string path = (sDataDirectory / name).string();
        if (walked.contains(name))
            LogDebug("Deleting file " + path);
        else
            WriteLog("Deleted " + path
                     + ": a received file that no queue entry or pending list refers to");
    }
    for (const std::string &failure : removal.failures)
        WriteLog(failure);
    // The failures are reported after the lock is released, because a box waits for the main
    // thread.
    for (const std::string &failure : failures)
        ReportError(failure, "BackGround Load Execute 2 Error");
}

BackgroundLoad::FileWalk BackgroundLoad::ReadReceivedFile(const std::filesystem::path &file,
                                                          std::int32_t &service,
                                                          std::int32_t &offset)
{
    LogDebug(file.string() + ", " + std::to_string(service) + ", " + std::to_string(offset));
    SetDebugPosition(25000);
    const UniqueFile in = openFile(file, "rb");
    if (!in)
        return abandonWalk("Unable to open " + file.string());
    // A resumed walk passes over the stocks before the recorded offset: they were brought up to date.
    const std::int32_t resumeAt = offset;
    std::set<std::string> unknown;
    try {
        ReplyFileReader reader(in.get());
        std::int8_t section = 0;
        std::optional<std::string> code;
        for (;;) {
            const ReplyStream::Next next = reader.next();
            if (next == ReplyStream::Next::Failed) {
                const ReplyFailure &failure = reader.failure();
                if (failure.field == ReplyField::Version)
                    return abandonWalk("Unable to read old version");
                return abandonWalk(walkFailureText(failure));
            }
            if (next != ReplyStream::Next::Item)
                return FileWalk::Finished;
            const ReplyItem &item = reader.item();
            switch (item.kind) {
            case ReplyItemKind::OldVersion:
                return abandonWalk("Unable to read old version");
            case ReplyItemKind::ServerMessage:
                WriteLog(item.message);
                return FileWalk::Finished;
            case ReplyItemKind::PriceSection:
                SetDebugPosition(34000);
                section = item.priceService;
                code.reset();
                // A stop at a section records that section's end as the resume point, but only
                // when it lies past resumeAt, so a resumed walk never goes back to a point before
                // where it started.
                if (stopRequested() && item.end > resumeAt) {
                    service = section;
                    offset = static_cast<std::int32_t>(item.end);
                    return FileWalk::Stopped;
                }
                break;
            case ReplyItemKind::PriceEntry: {
                // Entries before resumeAt were taken by an earlier walk; they are skipped without
                // checking for a stop.
                if (item.offset < resumeAt)
                    break;
                // A stop before an entry records that entry's own offset, so it is the first one
                // taken next time.
                if (stopRequested()) {
                    LogDebug("CycleThroughServiceCode Terminate Reached");
                    service = section;
                    offset = static_cast<std::int32_t>(item.offset);
                    return FileWalk::Stopped;
                }
                // The code is looked up once per section, since it is reset at each section item;
                // an unknown service abandons the whole file.
                if (!code)
                    code = serviceCodeOf(*main_, section);
                if (!code)
                    return abandonWalk("Unable to find Service " + std::to_string(section));
                takeEntryStock(item.entry.abbrev,
                               section,
                               *code,
                               {file, static_cast<std::int32_t>(item.offset)},
                               unknown);
                SetDebugPosition(40070);
                break;
            }
            case ReplyItemKind::EndOfPrices:
                return FileWalk::Finished;
            default:
                break;
            }
        }
    } catch (const std::exception &e) {
        ReportError(
            exceptionText(e)
                + ". This error will require either all or some of a previous download to be "
                  "repeated. Check for continous dates and adjust Day 1 accordingly.",
            "BackGround Load ReadReceivedFile Error");
        walkFailure_ = exceptionText(e);
        return FileWalk::Abandoned;
    }
}

void BackgroundLoad::takeEntryStock(const std::string &abbrev,
                                    std::int32_t service,
                                    const std::string &code,
                                    const EntryPlace &entry,
                                    std::set<std::string> &unknown)
{
    // The service's stock takes the entry, or, when the list holds none, the one a move took to the
    // service's delisted list.
    const std::array<StockList, 2> lists
        = entryListsOf(sDataDirectory, abbrev, service, code, entry.file, entry.offset);
    const StockList *list = &lists[0];
    WorkerStockPath path = OpenStock1(abbrev, *list);
    // If the service's list holds no such stock, the delisted list, where a move may have taken
    // it, is tried.
    if (path == WorkerStockPath::Unlisted) {
        list = &lists[1];
        path = OpenStock1(abbrev, *list);
    }
    if (path == WorkerStockPath::Unlisted) {
        const std::string key = stockKeyIn({code, ListKind::Service}, abbrev);
        // The unknown set logs each unknown key once per file; onStock still hears of every entry.
        if (unknown.insert(key).second)
            WriteLog("Unknown share " + key);
        if (onStock)
            onStock(key, path);
    }
    // A stock that failed or was held keeps the file queued; walkEntry then resets the entry to
    // restart from the beginning.
    if (path == WorkerStockPath::Failed || path == WorkerStockPath::Held)
        ++iFailedStocks;
    if (path == WorkerStockPath::Failed)
        WriteLog(stockKeyIn(*list, abbrev) + " caused a fault in OpenStock1.");
}

} // namespace qb
