// The background worker's frame (its connections, log, error counter and calls into the main thread),
// its technique parameters and full recalculation, and the per-stock update.
#include "received/background_worker.h"

#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"
#include "platform/registry.h"

namespace qb {

namespace {

// Sessions of workers are named by this process-wide count.
std::atomic<int> sessionCount{0};

// The nice value the worker asks for: the lowest priority the system gives.
constexpr int kWorkerNice = 19;

// True when the stock's .tdf holds pending entries, or cannot be read as far as its list: days may
// wait whatever CALCD says (a download dies between a stock's longer list and the commit that marks
// the stock not calculated).
bool daysMayWait(const std::filesystem::path &tdf)
{
    if (!std::filesystem::exists(tdf))
        return false;
    const UniqueFile file = openFile(tdf, "rb");
    FileReader in(file.get());
    StateFileHeader header;
    std::error_code error;
    const auto size = std::filesystem::file_size(tdf, error);
    if (!file || error || !readStateHeader(in, header))
        return true;
    const std::optional<std::int64_t> start = pendingListStart(header,
                                                               static_cast<std::int64_t>(size));
    return !start || *start < static_cast<std::int64_t>(size);
}

} // namespace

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
    }
    return "?";
}

// The reports of the units the worker runs go to its error counter.
class BackgroundLoad::ErrorReporter final : public Notifier
{
public:
    explicit ErrorReporter(BackgroundLoad &worker)
        : worker_(worker)
    {}
    Answer show(MessageKind, std::string_view caption, std::string_view text, Buttons) override
    {
        worker_.ReportError(std::string(text), std::string(caption));
        return Answer::Ok;
    }

private:
    BackgroundLoad &worker_;
};

BackgroundLoad::BackgroundLoad(TQuillbarrowDataModule &dataModule)
    : sDataDirectory(dataModule.sDataDirectory)
    , dataModule_(dataModule)
    , registryFile_(dataModule.registry().file())
    , reporter_(std::make_unique<ErrorReporter>(*this))
{
    bTracing = std::filesystem::exists(sDataDirectory / kTraceSwitchFile);
}

BackgroundLoad::~BackgroundLoad() = default;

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
        sSessionName = "iBkLoad" + std::to_string(++sessionCount);
        main_ = std::make_unique<Database>(sDataDirectory / kMainDatabaseFile);
        registry_ = std::make_unique<Registry>(registryFile_);
        return true;
    } catch (const std::exception &e) {
        ReportError("OpenQuillDb " + exceptionText(e), "BackgroundLoad OpenQuillDb Error");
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
    if (!log_)
        log_ = openFile(sDataDirectory / kBackgroundLogFile, "a+b");
    if (!log_)
        return; // the line is lost
    const std::string line = datedLine(dataModule_.clock(), dataModule_.locale(), text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), log_.get());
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

void BackgroundLoad::ReportError(const std::string &message, const std::string &caption)
{
    ++iErrorCount;
    WriteLog(caption);
    WriteLog(message);
    if (iErrorCount > 4)
        return;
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
        const std::filesystem::path table = path.lexically_normal();
        const std::filesystem::path dataDir = sDataDirectory.lexically_normal();
        const std::filesystem::path relative = table.parent_path().lexically_relative(dataDir);
        if (relative.empty() || relative == "." || *relative.begin() == "..")
            throw FileError(table.string() + " does not lie in a list's directory");
        const std::string code = relative.begin()->string();
        if (registry_) {
            Aliases aliases(*registry_);
            if (!aliases.exists(code))
                aliases.add(code, (dataDir / code).string());
        }
        std::filesystem::create_directories(table.parent_path());
        // The new file must not meet the journal of a table it replaces.
        for (const char *side : {"-wal", "-shm"}) {
            std::error_code ignored;
            std::filesystem::remove(table.string() + side, ignored);
        }
        std::filesystem::copy_file(dataDir / kMasterStockFile,
                                   table,
                                   std::filesystem::copy_options::overwrite_existing);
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
    const std::size_t split = failure.find('\n');
    WriteLog(failure.substr(0, split));
    WriteLog(failure.substr(split + 1));
}

bool BackgroundLoad::IsCalcd(const std::string &abbrevPfo)
{
    bool calcd = false;
    synchronised("IsCalcd", [&] { calcd = dataModule_.IsCalcd(abbrevPfo); });
    return calcd;
}

void BackgroundLoad::ClearCalcd(const std::string &abbrevPfo)
{
    synchronised("ClearCalcd", [&] { clearStockCalculated(dataModule_.mainDatabase(), abbrevPfo); });
}

void BackgroundLoad::SetRecAndDay1(const std::string &abbrevPfo, float day)
{
    synchronised("SetRecAndDay1", [&] { dataModule_.SetRecAndDay1(abbrevPfo, day); });
}

void BackgroundLoad::MoveReceivedDayBack(const std::string &abbrevPfo, float day)
{
    bool moved = false;
    synchronised("MoveReceivedDayBack", [&] {
        moveReceivedDayBack(dataModule_.mainDatabase(), abbrevPfo, day);
        moved = true;
    });
    if (!moved)
        throw DatabaseError("The received day of " + abbrevPfo + " could not be moved back");
}

void BackgroundLoad::WriteSummary(const std::string &abbrevPfo, const TechniqueSummary &summary)
{
    synchronised("WriteSummary",
                 [&] { writeStockSummary(dataModule_.mainDatabase(), abbrevPfo, summary); });
}

std::optional<std::string> BackgroundLoad::serviceCode(std::int32_t service)
{
    Statement query(*main_, "SELECT CODE FROM PFOList WHERE SERVICE = ? ORDER BY PFOINDEX LIMIT 1");
    query.bindInteger(1, service);
    if (!query.step())
        return std::nullopt;
    return query.column(0).toText();
}

// ---- the technique parameters and the full recalculation ----

void BackgroundLoad::CreateTechniques()
{
    LoadAdvancedSelection(registry_ ? *registry_ : dataModule_.registry(), Parameters);
}

bool BackgroundLoad::ReCalcDbContents(Database &table, const StockToUpdate &stock)
{
    SetDebugPosition(50200);
    // Not calculated while its table changes: a crash after the table's commit must not leave the old
    // summary marked calculated.
    ClearCalcd(stock.abbrevPfo);
    // A pending list set aside has its days asked for again (for an empty table, from the first day
    // of the list's states) before the state files drop it.
    const std::optional<RecalculatedStock> done
        = recalculateStock(table, stock, Parameters, *reporter_, scratch_, nullptr, [&](float day) {
              MoveReceivedDayBack(stock.abbrevPfo, day);
          });
    // A pending list that could be neither followed nor kept aside stays in the .tdf: the stock is
    // not calculated while its days wait there.
    if (!done || done->pendingList.fate == PendingListFate::Kept)
        return false;
    WriteSummary(stock.abbrevPfo, done->summary);
    Statement last(table, std::string("SELECT MAX(STKDATE) FROM ") + kFileTableName);
    if (last.step() && !last.columnIsNull(0))
        SetRecAndDay1(stock.abbrevPfo, static_cast<float>(last.columnDouble(0)));
    return true;
}

// ---- the per-stock update ----

WorkerStockPath BackgroundLoad::OpenStock1(const std::string &abbrev, const std::string &listCode)
{
    const std::string key = abbrev + listCode;
    SetDebugPosition(50000);
    WorkerStockPath path = WorkerStockPath::Failed;
    try {
        const std::optional<std::filesystem::path> qb = stockFilePath(sDataDirectory,
                                                                      listCode,
                                                                      key,
                                                                      ".qb");
        if (!qb)
            throw FormatError(key + " does not name a file");
        const StockFiles files = stockFilesOf(*qb, key);
        if (IsCalcd(key) && std::filesystem::exists(files.qb) && !daysMayWait(files.tdf)) {
            path = WorkerStockPath::Skipped;
        } else {
            const StockLocks::Held held = dataModule_.stockLocks().lock(key);
            if (std::filesystem::exists(files.table) || CreateStockTable(files.table)) {
                Database table(files.table);
                path = updateStock(table, StockToUpdate{files, sDataDirectory, key, abbrev});
            }
        }
    } catch (const std::exception &e) {
        ReportError(exceptionText(e) + " Debug Position " + std::to_string(iDebugPosition),
                    "BackgroundLoad::OpenStock1");
        path = WorkerStockPath::Failed;
    }
    SetDebugPosition(52500);
    if (onStock)
        onStock(key, path);
    return path;
}

// Saved states that continue the table are carried forward by the pending days (no .tdf: none
// pending); anything else (no states, a .tdf of another version, other settings, days that overlap) is
// recalculated in full, with the pending days applied first. States with nothing pending give the
// stock their summary.
WorkerStockPath BackgroundLoad::updateStock(Database &table, const StockToUpdate &stock)
{
    const StockFiles &files = stock.files;
    std::int8_t version = 0;
    bool continuable = false;
    if (std::filesystem::exists(files.qb)) {
        const UniqueFile tdf = openFile(files.tdf, "rb");
        FileReader in(tdf.get());
        continuable = tdf ? in.i8(version) && version == kStateFileVersion
                          : !std::filesystem::exists(files.tdf);
    }
    SetDebugPosition(50100);
    if (continuable) {
        const PendingUpdate update
            = updateStockFromPendingList(table, stock, Parameters, *reporter_, [&](float day) {
                  MoveReceivedDayBack(stock.abbrevPfo, day);
              });
        switch (update.path) {
        case UpdatePath::NothingPending:
            WriteSummary(stock.abbrevPfo, *update.summary);
            return WorkerStockPath::MarkedCalculated;
        case UpdatePath::Incremental:
            WriteSummary(stock.abbrevPfo, *update.summary);
            return WorkerStockPath::Incremental;
        case UpdatePath::Failed:
            return WorkerStockPath::Failed;
        default:
            break; // the states cannot be continued
        }
    }
    return ReCalcDbContents(table, stock) ? WorkerStockPath::FullRecalculation
                                          : WorkerStockPath::Failed;
}

} // namespace qb
