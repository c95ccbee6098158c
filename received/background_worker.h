// BackgroundLoad: the worker that finishes the work of downloads. It walks the queue of received files
// ("activerec.fil"), and in each file's price data the stocks service by service; every stock it meets
// is brought up to date from its pending list on the worker's own connections, under the stock's lock.
// A stop request takes effect between stocks: the queue then records where the walk stopped (the
// service and the offset of the next stock's ABBREV) and the next run resumes there. A file in which a
// stock failed stays queued, to be walked again; the entry of a stock that the stock list does not hold
// can never be taken in and is dropped, said once, as is a queue entry whose file is missing or cannot
// be opened or read. After the walk the received files whose decode did not end are taken in again and
// the days waiting for stocks that another program held are brought in (WaitingEntry). At the end of a
// run the queue is rewritten under its lock with what the run did (entries added meanwhile kept), and
// the received files that nothing refers to any more are removed.
// The worker writes its log to "backgrnd.err" in the data directory, shows its first three errors in
// boxes on the main thread, and reaches the data module's tables only through MainThread::runBlocking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "analysis/day_spans.h"
#include "analysis/incremental_update.h"
#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/stock_key.h"
#include "analysis/stock_update.h"
#include "analysis/technique_parameters.h"
#include "database/waiting_entries.h"
#include "platform/binary_io.h"
#include "received/queue_file.h"

namespace qb {

class Database;
class Notifier;
class Registry;
class TQuillbarrowDataModule;

// "debugback.txt" in the data directory turns tracing on for the workers made while it is there.
inline constexpr const char *kTraceSwitchFile = "debugback.txt";

// The way the per-stock update brought a stock up to date.
enum class WorkerStockPath {
    Skipped,           // calculated, with saved states and nothing pending: nothing opened
    MarkedCalculated,  // saved states and nothing pending (or no .tdf): their summary stored
    Incremental,       // the pending days appended from the saved states
    FullRecalculation, // every row recalculated (with the pending days applied first)
    Failed,            // reported; CALCD left as it was
    Held,     // another program (or thread) held it past the bound: nothing opened, reported
    Unlisted, // the stock list holds no row of its key: nothing opened or made
};
const char *workerStockPathText(WorkerStockPath path);

class BackgroundLoad
{
public:
    // Made on the main thread from the running data module: the data directory, the registry's file,
    // the notifier, the clock and the main thread are taken from it.
    explicit BackgroundLoad(TQuillbarrowDataModule &dataModule);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    // The worker's body for the data module's coordinator: lowers the thread's priority, then Execute.
    static std::function<void(std::stop_token, std::uint64_t)> body(
        TQuillbarrowDataModule &dataModule);

    // One run over the queue until it is done or stop is requested.
    void Execute(std::stop_token stop);

    // Called on the worker's thread after each stock's update, and for each entry of a stock that no
    // list holds (for qbtool and tests).
    std::function<void(const std::string &abbrevPfo, WorkerStockPath path)> onStock;
    // Called on the worker's thread for each queue entry that the run drops before the work of its file
    // is done (the file is missing, no received file, or cannot be opened or read), with the line that
    // the log gives it: "Dropped the queue entry <name>: <why>" (for qbtool and tests).
    std::function<void(const std::string &line)> onEntryDropped;
    // Called on the worker's thread with each line that the log gives what became of the received
    // files taken in again and of the stocks' waiting entries (takeUnfinishedDecodes,
    // takeWaitingEntries): brought in, set aside or dropped (for qbtool and tests).
    std::function<void(const std::string &line)> onWaitingDays;

    // ---- the frame ----
    // Opens the worker's own connection to the main database and its own registry object; false after
    // a report.
    bool OpenQuillDb();
    void DeleteQuillDb();
    // One dated line of the log, always; only with tracing on; a checkpoint ("Debug Position <n>").
    void WriteLog(const std::string &text);
    void LogDebug(const std::string &text);
    void SetDebugPosition(int position);
    // Errors 1-3 as boxes, the 4th only the notice that more than three occurred, from the 5th the
    // caption and the message as two log lines; every error is logged.
    void ReportError(const std::string &message, const std::string &caption);
    // Creates the stock's price table from the template (its list's directory made when missing).
    bool CreateStockTable(const std::filesystem::path &path);

    // ---- the technique parameters ----
    // Loads the current technique parameters into Parameters.
    void CreateTechniques();

    // ---- the walk ----
    enum class FileWalk {
        Finished,  // walked to its end, or a server message read
        Abandoned, // given up: it did not open or could not be read; walkFailure_ says why
        Stopped,   // a stop request ended the walk; service and offset say where
    };
    FileWalk ReadReceivedFile(const std::filesystem::path &file,
                              std::int32_t &service,
                              std::int32_t &offset);

    // ---- the per-stock update ----
    // The stock whose received entries carry abbrev, in the list given (its key is stockKeyIn's). The
    // update's reports are told once the stock's lock is let go. A stock whose lock another holder
    // keeps past the bound is reported once and passed over for the rest of the run.
    WorkerStockPath OpenStock1(const std::string &abbrev, const StockList &list);

    // ---- the calls into the main thread ----
    // The stock's CALCD; none when the stock list holds no row of it (false when that could not be
    // read, so that the update goes on).
    std::optional<bool> IsCalcd(const std::string &abbrevPfo);
    void ClearCalcd(const std::string &abbrevPfo);
    // Moves the stock's received day back (never forward) for a pending list set aside; throws when it
    // could not (the failure is logged), so that the list is not dropped.
    void MoveReceivedDayBack(const std::string &abbrevPfo, float day);
    // Stores the summary with CALCD set and moves RECDATE and DAY1 back to lastDay (writeStockSummary);
    // throws when it could not (the failure is logged).
    void WriteSummary(const std::string &abbrevPfo, const TechniqueSummary &summary, float lastDay);

    bool bTracing = false;
    int iErrorCount = 0;
    int iFailedStocks = 0; // in the walk of the current file
    // Where the last run kept a queue it could not read; empty when it kept none.
    std::filesystem::path queueSetAside;
    int iDebugPosition = 0;
    TechniqueParameters Parameters;
    std::filesystem::path sDataDirectory;
    std::string sSessionName; // "iBkLoad<n>" of the open session

private:
    class ErrorReporter;
    class WorkerStockRow;
    bool stopRequested() const { return stop_.stop_requested(); }
    // The stock brought up to date the way given on its table (updateStock), its row reached through
    // the calls into the main thread; the caller holds the stock's lock.
    UpdatePath update(UpdateWay way, Database &table, const StockToUpdate &stock, Notifier &reports);
    // The files of the stock of that key in the list; FormatError when they cannot be named.
    StockFiles filesOf(const std::string &key, const StockList &list) const;
    // OpenStock1's work under the stock's lock; the update's reports go to `reports`.
    WorkerStockPath updateUnderLock(const std::string &abbrev,
                                    const StockList &list,
                                    Notifier &reports);
    // Where a price entry lies: its received file (the full path) and the offset of its ABBREV.
    struct EntryPlace
    {
        const std::filesystem::path &file;
        std::int32_t offset = 0;
    };
    // The stock of a price entry of the service brought up to date (OpenStock1); a failure, or a stock
    // another holder kept, counted in iFailedStocks, so that the file stays queued. A stock that the
    // service no longer lists is taken in its delisted list, where a move took it with its pending
    // list; so is one whose pending list points to the entry while its code is listed again. An entry
    // of a stock that neither list holds can never be taken in: it is dropped, its key logged "Unknown
    // share <key>" once per file (unknown holds the keys logged).
    void takeEntryStock(const std::string &abbrev,
                        std::int32_t service,
                        const std::string &code,
                        const EntryPlace &entry,
                        std::set<std::string> &unknown);
    void synchronised(const char *name, const std::function<void()> &call);
    // ---- the account of what received files owe the tables (waiting_days.cpp) ----
    // Each received file whose decode did not end and that no decoder holds any more, in the order
    // they came: its price entries are recorded as waiting for their stocks, in the file's place in
    // that order (takeReceivedFileInAgain), since the decode may have stopped before it took them in,
    // and its own record goes; a stock's entry that the decode did take in is found in the table and
    // changes nothing. What cannot be read of the file is said once; entries of no stock in the list
    // are logged "Unknown share <key>".
    void takeUnfinishedDecodes();
    void takeUnfinishedDecode(const std::string &name);
    // The entries waiting for their stocks (WaitingEntry), by stock, whatever its list: the days its
    // pending list holds first (an earlier reply's), then each entry's days in the order their replies
    // came are taken into the table under the stock's lock as the decoder takes older days (days the
    // table holds corrected, others added), the stock is recalculated in full when its table changed,
    // and its RECDATE and PRICE are its table's last day's, whatever the run wrote. Each entry goes
    // once its days are in the table, or once its received file is gone, and with it the stock goes on
    // the STOP or START list when the days brought in cross its levels, as the decoder's would; one
    // whose days cannot be read is set aside, its file kept. A stock whose lock another holder keeps
    // past the bound keeps its entries for the next run, and so does one whose days could not be
    // written; the entries of a stock the list no longer holds are dropped.
    void takeWaitingEntries();
    void takeWaitingEntriesOf(const std::vector<WaitingEntry> &entries);
    // Logs what became of a received file or a stock's waiting entries and tells onWaitingDays.
    void tellWaitingDays(const std::string &line);
    // What became of the entries of one stock.
    struct WaitingDaysTaken
    {
        std::vector<WaitingEntry> in;      // their days are in the table
        std::vector<WaitingEntry> gone;    // their received file does not exist
        std::vector<WaitingEntry> damaged; // their days cannot be read
        // The days each entry read carried, with its reply's number: recorded as its reply's once
        // the entries settle.
        std::vector<std::pair<std::int64_t, DaySpan>> carried;
        // Of the days brought in: for the stop-loss and start-gain alerts.
        float lowestLow = std::numeric_limits<float>::infinity();
        float highestHigh = -std::numeric_limits<float>::infinity();
    };
    // The entries' days into the stock's table, each entry on its own, under the stock's lock; throws
    // when the table could not be made, opened or recalculated. Failures of the entries are reported.
    // A day that could not be written stops the stock's work there: that entry and those after it are
    // in none of the three.
    WaitingDaysTaken bringInWaitingDays(const std::vector<WaitingEntry> &entries,
                                        const StockList &list,
                                        Notifier &reports);
    // The errors of the units the worker runs, counted and shown as its own.
    Notifier &reporter();
    // The queue's entries as the run starts (a damaged queue's up to the damage, which is logged).
    std::vector<QueueEntry> readQueueAtStart();
    // Walks the entry's file; what becomes of the entry (none: it leaves the queue). stopped is set
    // when a stop request ended the walk.
    std::optional<QueueEntry> walkEntry(const QueueEntry &entry, bool &stopped);
    // Logs why the walk gives up on its file, which walkFailure_ keeps; Abandoned.
    FileWalk abandonWalk(const std::string &why);
    // Logs that the entry leaves the queue before its work is done, and why, and tells onEntryDropped;
    // none.
    std::optional<QueueEntry> dropEntry(const QueueEntry &entry, const std::string &why);
    // Under the queue's lock: the queue as it stands now with what the run did to the entries it read
    // (mergeQueue; without entries left the queue goes), then the received files that nothing refers
    // to removed (none when the files of the entries waiting for held stocks, `waiting`, are not
    // known).
    void finishQueue(const std::vector<QueueEntry> &read,
                     const std::vector<std::optional<QueueEntry>> &after,
                     const std::optional<std::set<std::filesystem::path>> &waiting);

    TQuillbarrowDataModule &dataModule_;
    std::filesystem::path registryFile_;
    std::unique_ptr<Database> main_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<ErrorReporter> reporter_;
    PriceTableRows scratch_;
    std::string walkFailure_;          // why the walk gave up on the file it walked last
    std::set<std::string> heldStocks_; // the stocks another holder kept in this run
    UniqueFile log_;
    std::stop_token stop_;
};

} // namespace qb
