// The background worker's frame (its connections, log, error counter and calls into the main thread),
// its technique parameters, and the per-stock update.
#include "received/background_worker.h"

#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "analysis/stock_update.h"
#include "analysis/update_failures.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "received/update_failure_words.h"

namespace qb {

namespace {

// Sessions of workers are named by this process-wide count.
std::atomic<int> sessionCount{0};

// The nice value the worker asks for: the lowest priority the system gives.
constexpr int kWorkerNice = 19;

// The way the worker names what the update of a stock did.
WorkerStockPath workerPathOf(UpdatePath path)
{
    // Every UpdatePath not named here, for instance any other full-recalculation path, maps to
    // FullRecalculation.
    switch (path) {
    case UpdatePath::AlreadyCalculated:
        return WorkerStockPath::Skipped;
    case UpdatePath::NothingPending:
        return WorkerStockPath::MarkedCalculated;
    case UpdatePath::Incremental:
        return WorkerStockPath::Incremental;
    case UpdatePath::Failed:
        return WorkerStockPath::Failed;
    default:
        return WorkerStockPath::FullRecalculation;
    }
}

} // namespace

// Held and Unlisted never come from workerPathOf; OpenStock1 and updateUnderLock set them. A value
// outside the enum gives "?".
const char *workerStockPathText(WorkerStockPath path)
{
    switch (path) {
    case WorkerStockPath::Skipped:
        return "skipped";
    case WorkerStockPath::MarkedCalculated:
        return "marked calculated";
    case WorkerStockPath::Incremental:
        return "incremental";
    case WorkerStockPath::FullRecalculation:
        return "full recalculation";
    case WorkerStockPath::Failed:
        return "failed";
    case WorkerStockPath::Held:
        return "held";
    case WorkerStockPath::Unlisted:
        return "unlisted";
    }
    return "?";
}

// The reports of the units the worker runs go to its error counter; the failures of a stock's update in
// the worker's own words.
class BackgroundLoad::ErrorReporter final : public Notifier, public UpdateFailureWords
{
public:
    explicit ErrorReporter(BackgroundLoad &worker)
        : worker_(worker)
    {}
    // Every box a unit would show counts as one of the worker's errors, with text as the message
    // and caption as the caption. The answer is always Ok whatever the buttons, since no one is
    // asked.
    Answer show(MessageKind, std::string_view caption, std::string_view text, Buttons) override
    {
        worker_.ReportError(std::string(text), std::string(caption));
        return Answer::Ok;
    }
    // The failure is worded against the worker's data directory. Its boxes go through ReportError,
    // so they are counted, and its plain lines go only to the log.
    void word(const UpdateFailureReport &failure,
              std::string_view caption,
              std::string_view text) override
    {
        tellFailure(
            workerFailureWords(failure, worker_.sDataDirectory),
            caption,
            text,
            [&](const std::string &box, const std::string &said) { worker_.ReportError(said, box); },
            [&](const std::string &line) { worker_.WriteLog(line); });
    }

private:
    BackgroundLoad &worker_;
};

// The data directory and the registry file are copied, so the worker needs no later reads of them
// from the module. Tracing is decided once, here, by whether the trace file exists.
BackgroundLoad::BackgroundLoad(TQuillbarrowDataModule &dataModule)
    : sDataDirectory(dataModule.sDataDirectory)
    , dataModule_(dataModule)
    , registryFile_(dataModule.registry().file())
    , reporter_(std::make_unique<ErrorReporter>(*this))
{
    bTracing = std::filesystem::exists(sDataDirectory / kTraceSwitchFile);
}

BackgroundLoad::~BackgroundLoad() = default;

// The worker is built now, on the calling thread, and held by a shared_ptr in the lambda. Every
// copy of the returned function therefore shares it and keeps it alive. The second argument is
// ignored.
std::function<void(std::stop_token, std::uint64_t)> BackgroundLoad::body(
    TQuillbarrowDataModule &dataModule)
{
    auto worker = std::make_shared<BackgroundLoad>(dataModule);
    return [worker](std::stop_token stop, std::uint64_t) {
        // Linux gives each thread a nice value of its own; a stop that the caller waits for needs no
        // raise in priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
        worker->Execute(std::move(stop));
    };
}

// ---- the frame ----

bool BackgroundLoad::OpenQuillDb()
{
    try {
        // The counter advances before the open, so a failed open still uses up a session number.
        sSessionName = "iBkLoad" + std::to_string(++sessionCount);
        main_ = std::make_unique<Database>(sDataDirectory / kMainDatabaseFile);
        registry_ = std::make_unique<Registry>(registryFile_);
        return true;
    } catch (const std::exception &e) {
        ReportError("OpenQuillDb " + exceptionText(e), "BackgroundLoad OpenQuillDb Error");
        // Both are reset after a failure, so a half-made pair is never left behind.
        main_.reset();
        registry_.reset();
        return false;
    }
}

void BackgroundLoad::DeleteQuillDb()
{
    main_.reset();
    registry_.reset();
}

void BackgroundLoad::WriteLog(const std::string &text)
{
    // The log opens lazily in append mode; when opening fails, the line is lost and the next call
    // tries again.
    if (!log_)
        log_ = openFile(sDataDirectory / kBackgroundLogFile, "a+b");
    if (!log_)
        return; // the line is lost
    const std::string line = datedLine(dataModule_.clock(), dataModule_.locale(), text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), log_.get());
    // With tracing on, the file is closed after every line, which flushes it, and is reopened by
    // the next call. Otherwise it stays open and is flushed.
    if (bTracing)
        log_.reset();
    else
        std::fflush(log_.get());
}

void BackgroundLoad::LogDebug(const std::string &text)
{
    if (bTracing)
        WriteLog(text);
}

void BackgroundLoad::SetDebugPosition(int position)
{
    iDebugPosition = position;
    LogDebug("Debug Position " + std::to_string(position));
}

// The count rises before anything else. Errors 1 to 3 show their own box; the 4th shows only the
// notice; from the 5th on they are only logged. runBlocking makes the worker wait until the box is
// done.
void BackgroundLoad::ReportError(const std::string &message, const std::string &caption)
{
    ++iErrorCount;
    WriteLog(caption);
    WriteLog(message);
    if (iErrorCount > 4)
        return;
    // Computed outside the lambda from the count as it stands when this error is reported.
    const bool notice = iErrorCount == 4;
    Notifier &notifier = dataModule_.notifier();
    dataModule_.mainThread().runBlocking([&] {
        if (notice)
            notifier.error("Background Load Major Error",
                           "More than three errors occurred in this background load...Please go to "
                           "File|Select click on the Settings... button and then ok. This will "
                           "recalculate all stocks");
        else
            notifier.error(caption, message);
    });
}

bool BackgroundLoad::CreateStockTable(const std::filesystem::path &path)
{
    try {
        // registry_ is null when OpenQuillDb was not called or failed; it is passed as it stands.
        makeStockPriceTable(sDataDirectory, path, registry_.get());
        return true;
    } catch (const std::exception &e) {
        ReportError("CreateStockTable Exception type " + exceptionKind(e) + " Error: " + e.what(),
                    "CreateStockTable Error");
        return false;
    }
}

// ---- the calls into the main thread ----

void BackgroundLoad::synchronised(const char *name, const std::function<void()> &call)
{
    // The exception is caught on the main thread, so it never crosses threads. It is only logged,
    // not counted by ReportError, so callers learn of a failure only through flags their call
    // sets.
    std::string failure;
    dataModule_.mainThread().runBlocking([&] {
        try {
            call();
        } catch (const std::exception &e) {
            failure = std::string("BackgroundLoad ") + name + " Exception type " + exceptionKind(e)
                      + "\nError: " + e.what();
        }
    });
    if (failure.empty())
        return;
    // The text built above always holds a newline before "Error:", so the kind and the message
    // become two log lines.
    const std::size_t split = failure.find('\n');
    WriteLog(failure.substr(0, split));
    WriteLog(failure.substr(split + 1));
}

std::optional<bool> BackgroundLoad::IsCalcd(const std::string &abbrevPfo)
{
    // It starts at false, so a failed call yields false and the update goes on. None comes only
    // when the module's IsCalcd returns it.
    std::optional<bool> calcd = false;
    synchronised("IsCalcd", [&] { calcd = dataModule_.IsCalcd(abbrevPfo); });
    return calcd;
}

void BackgroundLoad::ClearCalcd(const std::string &abbrevPfo)
{
    synchronised("ClearCalcd", [&] { clearStockCalculated(dataModule_.mainDatabase(), abbrevPfo); });
}

void BackgroundLoad::MoveReceivedDayBack(const std::string &abbrevPfo, float day)
{
    // moved becomes true only after the call returns, so an exception caught inside synchronised
    // turns into the throw below.
    bool moved = false;
    synchronised("MoveReceivedDayBack", [&] {
        moveReceivedDayBack(dataModule_.mainDatabase(), abbrevPfo, day);
        moved = true;
    });
    if (!moved)
        throw DatabaseError("The received day of " + abbrevPfo + " could not be moved back");
}

void BackgroundLoad::WriteSummary(const std::string &abbrevPfo,
                                  const TechniqueSummary &summary,
                                  float lastDay)
{
    bool written = false;
    synchronised("WriteSummary", [&] {
        writeStockSummary(dataModule_.mainDatabase(), abbrevPfo, summary, lastDay);
        written = true;
    });
    if (!written)
        throw DatabaseError("The summary of " + abbrevPfo + " could not be stored");
}

Notifier &BackgroundLoad::reporter()
{
    return *reporter_;
}

// ---- the technique parameters and the stock's row ----

void BackgroundLoad::CreateTechniques()
{
    // The worker's own registry is used when OpenQuillDb made one; otherwise the module's is used.
    LoadAdvancedSelection(registry_ ? *registry_ : dataModule_.registry(), Parameters);
}

// The stock's row, reached through the calls into the main thread.
class BackgroundLoad::WorkerStockRow final : public StockRow
{
public:
    // The key is fixed at construction; each call reaches the main database only through the
    // worker's synchronised calls.
    WorkerStockRow(BackgroundLoad &worker, std::string abbrevPfo)
        : worker_(worker)
        , abbrevPfo_(std::move(abbrevPfo))
    {}
    void clearCalculated() override { worker_.ClearCalcd(abbrevPfo_); }
    void moveReceivedDayBack(float day) override { worker_.MoveReceivedDayBack(abbrevPfo_, day); }
    void storeSummary(const TechniqueSummary &summary, float lastDay) override
    {
        worker_.WriteSummary(abbrevPfo_, summary, lastDay);
    }

private:
    BackgroundLoad &worker_;
    std::string abbrevPfo_;
};

// ---- the per-stock update ----

WorkerStockPath BackgroundLoad::OpenStock1(const std::string &abbrev, const StockList &list)
{
    const std::string key = stockKeyIn(list, abbrev);
    SetDebugPosition(50000);
    WorkerStockPath path = WorkerStockPath::Held; // reported when the wait for it ended
    HeldReports untold;                           // told once the stock is let go
    std::string failure;
    // A stock already held once in this run skips updateUnderLock and returns Held with no new
    // report, so each held stock is reported only once.
    if (!heldStocks_.contains(key)) {
        try {
            path = updateUnderLock(abbrev, list, untold);
        } catch (const StockHeld &e) {
            heldStocks_.insert(key);
            path = WorkerStockPath::Held;
            failure = exceptionText(e)
                      + ". Its days wait for the next run, and its received file stays queued.";
        } catch (const std::exception &e) {
            path = WorkerStockPath::Failed;
            failure = exceptionText(e) + " Debug Position " + std::to_string(iDebugPosition);
        }
    }
    // By now updateUnderLock has returned or thrown and its lock is gone, so the gathered reports
    // are told outside the stock's lock.
    untold.passOn(*reporter_);
    if (!failure.empty())
        ReportError(failure, "BackgroundLoad::OpenStock1");
    SetDebugPosition(52500);
    if (onStock && path != WorkerStockPath::Unlisted) // the walk tells of an entry no list takes
        onStock(key, path);
    return path;
}

StockFiles BackgroundLoad::filesOf(const std::string &key, const StockList &list) const
{
    // None means the key cannot name a file, and this becomes FormatError.
    const std::optional<std::filesystem::path> qb = stockFilePath(sDataDirectory,
                                                                  list.code,
                                                                  key,
                                                                  ".qb");
    if (!qb)
        throw FormatError(key + " does not name a file");
    return stockFilesOf(*qb, key);
}

WorkerStockPath BackgroundLoad::updateUnderLock(const std::string &abbrev,
                                                const StockList &list,
                                                Notifier &reports)
{
    const std::string key = stockKeyIn(list, abbrev);
    const StockFiles files = filesOf(key, list);
    // The lock is declared before table, so the table is closed before the lock is released at
    // return.
    const StockLocks::Held held = dataModule_.stockLocks().lock(key);
    // CALCD is read while the lock is held, after the files are named.
    const std::optional<bool> calculated = IsCalcd(key);
    SetDebugPosition(50100);
    if (!calculated)
        return WorkerStockPath::Unlisted; // nothing is made for a stock the list does not hold
    const UpdateWay way = chooseUpdateWay(*calculated, files);
    if (way == UpdateWay::Nothing)
        return WorkerStockPath::Skipped;
    // The table is created only when missing; a failed creation has already been reported by
    // CreateStockTable.
    if (!std::filesystem::exists(files.table) && !CreateStockTable(files.table))
        return WorkerStockPath::Failed;
    Database table(files.table);
    return workerPathOf(update(way, table, {files, sDataDirectory, key, list}, reports));
}

UpdatePath BackgroundLoad::update(UpdateWay way,
                                  Database &table,
                                  const StockToUpdate &stock,
                                  Notifier &reports)
{
    WorkerStockRow row(*this, stock.abbrevPfo);
    // scratch_ is reused from one stock to the next, and the row sends the stock's row changes
    // through the main thread.
    return updateStock(way, table, stock, Parameters, reports, row, scratch_, nullptr);
}

} // namespace qb
