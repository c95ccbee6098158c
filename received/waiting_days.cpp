// The background worker's part in the account of what received files owe the tables: the files whose
// decode did not end have their entries recorded as waiting, and every stock's waiting entries are
// brought into its table once the stock is free.
#include <algorithm>

#include "analysis/pending_list.h"
#include "analysis/pending_reader.h"
#include "analysis/state_file.h"
#include "analysis/stock_lock.h"
#include "analysis/update_failures.h"
#include "database/data_module.h"
#include "database/list_rows.h"
#include "database/portfolio_store.h"
#include "database/reply_day_spans.h"
#include "database/stock_summary.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table.h"
#include "platform/table_def.h"
#include "received/background_worker.h"
#include "received/file_taken_in_again.h"
#include "received/level_crossings.h"

namespace qb {

namespace {

constexpr const char *kWaitingDaysCaption = "BackgroundLoad Waiting Days Error";

std::string entryText(const WaitingEntry &entry)
{
    return "the entry of " + entry.abbrevPfo + " at offset " + std::to_string(entry.offset) + " of "
           + entry.receivedFile;
}

} // namespace

void BackgroundLoad::takeUnfinishedDecodes()
{
    std::vector<std::string> files;
    try {
        files = unfinishedDecodes(*main_);
    } catch (const std::exception &e) {
        ReportError(exceptionText(e) + ". The received files not taken in whole wait for the next run.",
                    kWaitingDaysCaption);
        return;
    }
    for (const std::string &name : files) {
        if (stopRequested())
            return;
        try {
            takeUnfinishedDecode(name);
        } catch (const std::exception &e) {
            ReportError(exceptionText(e) + ". " + name
                            + " was not taken in whole; it waits for the next run.",
                        kWaitingDaysCaption);
        }
    }
}

void BackgroundLoad::takeUnfinishedDecode(const std::string &name)
{
    const FileTakenInAgain taken = takeReceivedFileInAgain(*main_,
                                                           sDataDirectory,
                                                           name,
                                                           [this](const std::string &line) {
                                                               WriteLog(line);
                                                           });
    switch (taken.outcome) {
    case FileTakenInAgain::Outcome::Missing:
        tellWaitingDays(name + " was not taken in whole, and it no longer exists");
        return;
    case FileTakenInAgain::Outcome::InUse:
        return;
    case FileTakenInAgain::Outcome::TakenByAnother:
        tellWaitingDays(takenByAnotherLine(name));
        return;
    case FileTakenInAgain::Outcome::Taken:
        break;
    }
    tellWaitingDays(taken.owed == 0
                        ? nothingOwedLine(name, taken)
                        : name + " was not taken in whole: its " + std::to_string(taken.owed)
                              + " entries are taken in again");
    // A reply cut short (a download that ended early) ends there; its decoder met the same end.
    if (!taken.damage.empty())
        tellWaitingDays(name + " ends after its " + std::to_string(taken.entries)
                        + " entries: " + taken.damage);
}

void BackgroundLoad::takeWaitingEntries()
{
    std::vector<WaitingEntry> entries;
    try {
        entries = waitingEntries(*main_);
    } catch (const std::exception &e) {
        ReportError(exceptionText(e) + ". The days waiting for held stocks stay for the next run.",
                    kWaitingDaysCaption);
        return;
    }
    if (!entries.empty())
        CreateTechniques();
    for (auto begin = entries.begin(); begin != entries.end() && !stopRequested();) {
        const auto end = std::find_if(begin, entries.end(), [&](const WaitingEntry &entry) {
            return entry.abbrevPfo != begin->abbrevPfo;
        });
        takeWaitingEntriesOf({begin, end});
        begin = end;
    }
}

void BackgroundLoad::tellWaitingDays(const std::string &line)
{
    WriteLog(line);
    if (onWaitingDays)
        onWaitingDays(line);
}

void BackgroundLoad::takeWaitingEntriesOf(const std::vector<WaitingEntry> &entries)
{
    const std::string &key = entries.front().abbrevPfo;
    HeldReports untold; // told once the stock is let go
    std::string failure;
    std::vector<std::string> told;
    // The entries of a stock the list no longer holds can never be brought in.
    const auto dropUnlisted = [&](const std::vector<WaitingEntry> &unlisted) {
        dropWaitingEntries(*main_, unlisted);
        tellWaitingDays("Dropped the days waiting for " + key
                        + ": the stock list no longer holds it");
    };
    try {
        if (!listOfStock(*main_, key))
            return dropUnlisted(entries);
        // A stock held already in this run was reported once: its days wait for the next run.
        if (heldStocks_.contains(key))
            return;
        const StockLocks::Held held = dataModule_.stockLocks().lock(key);
        // Read again under the lock: another program may have moved or removed the stock, or
        // brought its days in, meanwhile.
        const std::vector<WaitingEntry> waiting = waitingEntriesOf(*main_, key);
        const std::optional<StockList> list = listOfStock(*main_, key);
        if (waiting.empty())
            return;
        if (!list)
            return dropUnlisted(waiting);
        const WaitingDaysTaken taken = bringInWaitingDays(waiting, *list, untold);
        {
            // The entries settle with the alerts their days raise: a kill before leaves both, and
            // the next run brings the same days in again.
            Transaction settled(*main_);
            for (const auto &[arrival, days] : taken.carried)
                if (earlierReplyOwed(*main_, arrival))
                    recordReplyDays(*main_, key, arrival, days);
            dropWaitingEntries(*main_, taken.in);
            dropWaitingEntries(*main_, taken.gone);
            setWaitingEntriesAside(*main_, taken.damaged);
            LevelsCrossed crossed;
            crossed.take(stockLevels(*main_, key), taken.lowestLow, taken.highestHigh);
            PortfolioStore lists(*main_, untold);
            listLevelsCrossed(lists, key, crossed);
            dropReplyDaysNoLongerNeeded(*main_);
            settled.commit();
        }
        if (taken.in.size() == waiting.size())
            told.push_back("Brought in the days that waited for " + key);
        else if (!taken.in.empty())
            told.push_back("Brought in the days of " + std::to_string(taken.in.size()) + " of the "
                           + std::to_string(waiting.size()) + " entries that waited for " + key);
        for (const WaitingEntry &entry : taken.gone)
            told.push_back("Dropped " + entryText(entry) + ": the file does not exist");
        for (const WaitingEntry &entry : taken.damaged)
            told.push_back("Set aside " + entryText(entry)
                           + ": its days cannot all be read; the file is kept, so that they can "
                             "still be brought in by hand");
        const std::size_t settledCount = taken.in.size() + taken.gone.size() + taken.damaged.size();
        if (settledCount < waiting.size())
            failure = "The days of " + std::to_string(waiting.size() - settledCount) + " entries of "
                      + key + " could not be written. They wait for the next run.";
    } catch (const StockHeld &e) {
        heldStocks_.insert(key);
        failure = exceptionText(e) + ". The days waiting for it stay for the next run.";
    } catch (const std::exception &e) {
        failure = exceptionText(e) + ". The days waiting for " + key
                  + " stay for the next run.";
    }
    untold.passOn(reporter());
    for (const std::string &line : told)
        tellWaitingDays(line);
    if (!failure.empty())
        ReportError(failure, kWaitingDaysCaption);
}

BackgroundLoad::WaitingDaysTaken BackgroundLoad::bringInWaitingDays(
    const std::vector<WaitingEntry> &entries,
    const StockList &list,
    Notifier &reports)
{
    const std::string &key = entries.front().abbrevPfo;
    const StockFiles files = filesOf(key, list);
    if (!std::filesystem::exists(files.table) && !CreateStockTable(files.table))
        throw FileError(files.table.string() + " could not be made");
    const StockToUpdate stock{files, sDataDirectory, key, list};
    Database table(files.table);
    // The days that an earlier reply left in the stock's pending list came before the entries: they
    // go in first, so that a later reply's day is never undone by an earlier one's.
    if (readPendingListFile(files.tdf).daysMayWait()
        && update(chooseUpdateWay(false, files), table, stock, reports) == UpdatePath::Failed)
        throw DatabaseError("The days pending for " + key + " could not be brought in before those "
                            "that waited");
    std::optional<LeftOutDays> leftOut;
    float lastTaken = 0; // the last day of the entries read so far, as a decoder counts it
    WaitingDaysTaken taken;
    bool written = false;
    {
        Transaction transaction(table);
        Table prices(table, kFileTableName);
        prices.Open();
        float lastDate = lastTableDate(prices);
        // In the order their replies came.
        for (const WaitingEntry &entry : entries) {
            // The days that replies after this one carried stay as they are.
            const std::int64_t arrival = entryArrival(*main_, entry).value_or(0);
            const DaySpans laterReplies = daysOfLaterReplies(*main_, key, arrival);
            BufferWriter pending;
            writePendingEntry(pending, {entry.receivedFile, entry.offset});
            BufferReader in(pending.bytes());
            Transaction one(table);
            const PendingDaysApplied applied = applyPendingDays(prices,
                                                                reports,
                                                                sDataDirectory,
                                                                in,
                                                                kNoDate,
                                                                lastDate,
                                                                key,
                                                                list,
                                                                laterReplies);
            if (applied.writeFailed) {
                one.rollback();
                break; // the rest waits with it for the next run
            }
            one.commit();
            // Its damaged records are left out, and the row's received day reaches no further, as a
            // decoder of the same entries leaves them.
            if (applied.leftOutAfter) {
                const LeftOutDays left{askAgainAfterLeftOut(*applied.leftOutAfter, lastTaken)};
                leftOut = leftOut ? earlierOf(*leftOut, left) : left;
            }
            if (applied.carried) {
                taken.carried.push_back({arrival, *applied.carried});
                lastTaken = applied.carried->last;
            }
            lastDate = applied.lastDate;
            written = written || applied.written;
            taken.lowestLow = std::min(taken.lowestLow, applied.lowestLow);
            taken.highestHigh = std::max(taken.highestHigh, applied.highestHigh);
            const std::optional<std::filesystem::path> file = receivedFilePath(sDataDirectory,
                                                                               entry.receivedFile);
            if (applied.complete && applied.skipped == 0) {
                taken.in.push_back(entry);
            } else if (!file || !std::filesystem::exists(*file)) {
                taken.gone.push_back(entry);
            } else {
                if (applied.complete) // its block lies past the end of the file: nothing said it
                    reports.error("Background Load Receive File Read Error",
                                  "The block of " + key + " at offset "
                                      + std::to_string(entry.offset) + " lies past the end of "
                                      + file->string());
                taken.damaged.push_back(entry);
            }
        }
        if (written) {
            // The table is about to change: a crash after its commit must not leave the summary
            // marked calculated, nor saved states that no longer describe the table.
            ClearCalcd(key);
            std::filesystem::remove(files.qb);
        }
        // The row takes the days as a download's decode would, whatever this run wrote, before they
        // are committed, so that no later step (a recalculation, a run after a death) reads a row
        // that no longer tells what it asked for: a death in between leaves a row that shows days its
        // table lacks, as a decode's pending days do, and the entries, still waiting, bring them in
        // again. The table's last day before them is its last of the days they do not carry (a
        // decode that died once it wrote them into the pending list left them in the table too): a
        // RECDATE before it marks days left out of a download, asked for again.
        DaySpans entriesDays;
        for (const auto &[arrival, days] : taken.carried)
            entriesDays.spans.push_back(days);
        takeLastDayOfTable(*main_, key, table, {lastDayOutside(table, entriesDays), leftOut, {}});
        faultPoint("waiting days: row taken");
        transaction.commit();
    }
    faultPoint("waiting days: written");
    // A run that died after the commit left the table without its saved states.
    if (written || !std::filesystem::exists(files.qb))
        update(UpdateWay::Recalculate, table, stock, reports);
    faultPoint("waiting days: recalculated");
    return taken;
}

} // namespace qb
