// The background worker's part in the entries that reached a stock while another program held it:
// the stocks of delisted lists take their days, and the records go.
#include <algorithm>

#include "analysis/stock_lock.h"
#include "analysis/update_failures.h"
#include "database/list_rows.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "received/background_worker.h"

namespace qb {

namespace {

constexpr const char *kWaitingDaysCaption = "BackgroundLoad Waiting Days Error";

} // namespace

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
    try {
        {
            // The records of a stock of a service's list go in the transaction that finds it there:
            // a move to its delisted list takes them along in a transaction of its own.
            Transaction transaction(*main_);
            const std::optional<StockList> list = listOfStock(*main_, key);
            if (!list || list->kind == ListKind::Service) {
                dropWaitingEntries(*main_, entries);
                transaction.commit();
                tellWaitingDays("Dropped the days waiting for " + key + ": "
                                + (list ? "the next download asks for them again"
                                        : "the stock list no longer holds it"));
                return;
            }
        }
        // A stock held already in this run was reported once: its days wait for the next run.
        if (heldStocks_.contains(key))
            return;
        const StockLocks::Held held = dataModule_.stockLocks().lock(key);
        // Read again under the lock: another program may have removed the stock, or brought its days
        // in, meanwhile.
        const std::vector<WaitingEntry> waiting = waitingEntriesOf(*main_, key);
        if (waiting.empty())
            return;
        const std::optional<StockList> list = listOfStock(*main_, key);
        if (list)
            bringInWaitingDays(waiting, *list, untold);
        dropWaitingEntries(*main_, waiting);
        tellWaitingDays(list ? "Brought in the days that waited for " + key
                             : "Dropped the days waiting for " + key
                                   + ": the stock list no longer holds it");
    } catch (const StockHeld &e) {
        heldStocks_.insert(key);
        failure = exceptionText(e) + ". The days waiting for it stay for the next run.";
    } catch (const std::exception &e) {
        failure = exceptionText(e) + ". The days waiting for " + key
                  + " stay for the next run.";
    }
    untold.passOn(*reporter_);
    if (!failure.empty())
        ReportError(failure, kWaitingDaysCaption);
}

} // namespace qb
