// The background worker's run over the queue of received files, and its walk over one received file's
// price data, stock by stock, with the resume position a stop leaves.
#include <cstdio>

#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "platform/errors.h"
#include "received/background_worker.h"
#include "received/reply_stream.h"

namespace qb {

namespace {

// The failure of a walk in the words of the worker's log.
std::string walkFailureText(const ReplyFailure &failure)
{
    const std::string where = " (" + fieldName(failure.field) + " at offset "
                              + std::to_string(failure.offset) + ")";
    if (failure.damage == ReplyDamage::TextTooLong)
        return "ReadStringFromFile exceeded max string size" + where;
    return failure.text() + where;
}

} // namespace

void BackgroundLoad::Execute(std::stop_token stop)
{
    stop_ = std::move(stop);
    iErrorCount = 0;
    SetDebugPosition(0);
    try {
        SetDebugPosition(1000);
        if (OpenQuillDb()) {
            SetDebugPosition(2000);
            const std::filesystem::path queue = sDataDirectory / kQueueFileName;
            if (!std::filesystem::exists(queue)) {
                DeleteQuillDb();
            } else {
                CreateTechniques();
                std::vector<QueueEntry> entries;
                std::int64_t damagedAt = 0;
                const bool damaged = readQueue(queue, entries, &damagedAt) == QueueRead::Damaged;
                if (damaged) {
                    // The entries before the damage are worked through; the file is kept aside.
                    WriteLog("activerec.fil cannot be read at offset " + std::to_string(damagedAt)
                             + "; it is kept as activerec.fil.bad");
                    WriteLog("Reading activerec.fil caused the previous error");
                    std::filesystem::path aside = queue;
                    aside += ".bad";
                    std::filesystem::copy_file(queue,
                                               aside,
                                               std::filesystem::copy_options::overwrite_existing);
                }
                SetDebugPosition(4000);
                std::size_t done = 0;
                bool changed = damaged;
                for (; done < entries.size() && !stopRequested(); ++done) {
                    QueueEntry &entry = entries[done];
                    const std::optional<std::filesystem::path> file
                        = receivedFilePath(sDataDirectory, entry.name);
                    changed = true;
                    if (!file) {
                        WriteLog("Dropped the queue entry " + entry.name
                                 + ": it names no file in the data directory");
                        continue;
                    }
                    const FileWalk walk = ReadReceivedFile(*file, entry.service, entry.offset);
                    if (walk == FileWalk::Stopped) {
                        SetDebugPosition(9000);
                        break;
                    }
                    if (walk == FileWalk::KeptAfterError) {
                        WriteLog("Kept " + file->string()
                                 + " after an error in its price data; its queue entry is removed");
                        continue;
                    }
                    std::error_code error;
                    if (std::filesystem::exists(*file, error)) {
                        LogDebug("Deleting file " + file->string());
                        if (!std::filesystem::remove(*file, error))
                            LogDebug("Unable to delete file " + file->string());
                    }
                }
                SetDebugPosition(15000);
                DeleteQuillDb();
                if (changed)
                    finishQueue(queue,
                                {entries.begin() + static_cast<std::ptrdiff_t>(done),
                                 entries.end()});
            }
        }
    } catch (const std::exception &e) {
        ReportError(exceptionText(e), "BackGround Load Execute Error");
    }
    DeleteQuillDb();
    log_.reset();
}

void BackgroundLoad::finishQueue(const std::filesystem::path &queue,
                                 const std::vector<QueueEntry> &left)
{
    try {
        if (left.empty()) {
            LogDebug("Deleting file " + queue.string());
            std::filesystem::remove(queue);
            return;
        }
        for (const QueueEntry &entry : left)
            LogDebug("Writing " + entry.name);
        replaceFileWith(queue, sDataDirectory / kQueueWorkFile, encodeQueue(left));
    } catch (const std::exception &e) {
        ReportError(exceptionText(e), "BackGround Load Execute 2 Error");
    }
}

BackgroundLoad::FileWalk BackgroundLoad::ReadReceivedFile(const std::filesystem::path &file,
                                                          std::int32_t &service,
                                                          std::int32_t &offset)
{
    LogDebug(file.string() + ", " + std::to_string(service) + ", " + std::to_string(offset));
    SetDebugPosition(25000);
    if (!std::filesystem::exists(file)) {
        WriteLog(file.string() + " does not exist: its queue entry is dropped");
        return FileWalk::Finished;
    }
    const UniqueFile in = openFile(file, "rb");
    if (!in) {
        WriteLog("Unable to open " + file.string());
        return FileWalk::Finished;
    }
    // A resumed walk passes over the stocks before the recorded offset: they were brought up to date.
    const std::int32_t resumeAt = offset;
    try {
        ReplyFileReader reader(in.get());
        std::int8_t section = 0;
        std::optional<std::string> code;
        for (;;) {
            const ReplyStream::Next next = reader.next();
            if (next == ReplyStream::Next::Failed) {
                const ReplyFailure &failure = reader.failure();
                if (failure.field == ReplyField::Version) {
                    WriteLog("Unable to read old version");
                    return FileWalk::Finished;
                }
                WriteLog(walkFailureText(failure));
                // Pending lists may point into the price data: the file stays.
                return failure.field >= ReplyField::PriceService ? FileWalk::KeptAfterError
                                                                 : FileWalk::Finished;
            }
            if (next != ReplyStream::Next::Item)
                return FileWalk::Finished;
            const ReplyItem &item = reader.item();
            switch (item.kind) {
            case ReplyItemKind::OldVersion:
                WriteLog("Unable to read old version");
                return FileWalk::Finished;
            case ReplyItemKind::ServerMessage:
                WriteLog(item.message);
                return FileWalk::Finished;
            case ReplyItemKind::PriceSection:
                SetDebugPosition(34000);
                section = item.priceService;
                code.reset();
                if (stopRequested() && item.end > resumeAt) {
                    service = section;
                    offset = static_cast<std::int32_t>(item.end);
                    return FileWalk::Stopped;
                }
                break;
            case ReplyItemKind::PriceEntry: {
                if (item.offset < resumeAt)
                    break;
                if (stopRequested()) {
                    LogDebug("CycleThroughServiceCode Terminate Reached");
                    service = section;
                    offset = static_cast<std::int32_t>(item.offset);
                    return FileWalk::Stopped;
                }
                if (!code)
                    code = serviceCode(section);
                if (!code) {
                    WriteLog("Unable to find Service " + std::to_string(section));
                    return FileWalk::KeptAfterError;
                }
                if (OpenStock1(item.entry.abbrev, *code) == WorkerStockPath::Failed)
                    WriteLog(item.entry.abbrev + *code + " caused a fault in OpenStock1.");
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
        return FileWalk::KeptAfterError;
    }
}

} // namespace qb
