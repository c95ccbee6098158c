// The loader's frame: its steps from stopping the background worker to the "Close" caption, its own
// connection and copy of the main stock list, its log lines and progress, and the controller that runs
// one loader at a time.
#include "received/load_stock_table.h"

#include <atomic>

#include "database/data_module.h"
#include "database/loader_view.h"
#include "database/registry_keys.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"
#include "platform/registry.h"
#include "platform/table_def.h"
#include "received/received_file_load.h"

namespace qb {

namespace {

// Loaders' sessions are numbered by this process-wide count.
std::atomic<int> loaderSessionCount{0};

// The boxes of the recalculation, shown on the main thread.
class MainThreadNotifier final : public Notifier
{
public:
    MainThreadNotifier(MainThread &mainThread, Notifier &notifier)
        : main_(mainThread)
        , notifier_(notifier)
    {}
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override
    {
        Answer answer = Answer::None;
        main_.runBlocking([&] { answer = notifier_.show(kind, caption, text, buttons); });
        return answer;
    }

private:
    MainThread &main_;
    Notifier &notifier_;
};

// LoadmainPFO anew as a copy of mainPFO, keyed by ABBREVPFO, and then every stock of mainPFO marked not
// calculated, in one transaction: the run rewrites the stocks' state files before their rows are
// copied back, and a summary that is not copied back (the rows not stored, the main database held by
// another program at the copy back, a crash) no longer matches them. The copy keeps each stock's
// CALCD, which the copy back gives back to the stocks the run did not recalculate.
void copyMainPfo(Database &db)
{
    TableDef copy = mainPfoTableDef();
    copy.name = kLoadMainPfoTable;
    copy.indexes = {IndexDef{"", {"ABBREVPFO"}, ixPrimary}};
    std::string columns;
    for (const FieldDef &field : copy.fields) {
        if (!columns.empty())
            columns += ", ";
        columns += quoteName(field.name);
    }
    Transaction transaction(db);
    createTable(db, copy);
    db.exec("INSERT INTO " + quoteName(kLoadMainPfoTable) + " (" + columns + ") SELECT " + columns
            + " FROM " + quoteName(kMainPfoTable));
    clearEveryStockCalculated(db);
    transaction.commit();
}

} // namespace

LoadStockTable::LoadStockTable(TQuillbarrowDataModule &dataModule,
                               LoaderView *view,
                               std::string fileName,
                               bool writeCsv,
                               bool resynchViews)
    : sFileName(std::move(fileName))
    , sShortFileName(std::filesystem::path(sFileName).filename().string())
    , bWriteCsv(writeCsv)
    , bResynchViews(resynchViews)
    , dataModule_(dataModule)
    , view_(view)
    , registryFile_(dataModule.registry().file())
{}

LoadStockTable::~LoadStockTable() = default;

void LoadStockTable::Execute(std::stop_token stop)
{
    stop_ = std::move(stop);
    synchronised("LoadStockTable StopBackGroundLoad Exception type ",
                 [&] { dataModule_.StopBackGroundLoadAndWait(); });
    bool recalculationRan = false;
    if (OpenQuillDb()) {
        if (sFileName.empty()) {
            recalculationRan = true;
            SetWaitButton();
            RecalculateTechniques();
        } else {
            LoadReceivedFile();
            HandBackTables(dataModule_.notifier());
        }
    } else {
        DeleteQuillDb();
    }
    synchronised("SetCloseButton Exception type ", [&] {
        if (view_)
            view_->SetCloseButton();
    });
    // After the recalculation every stock is up to date: the background worker has nothing to do.
    if (!recalculationRan)
        synchronised("LoadStockTable StartBackGroundLoad Exception type ",
                     [&] { dataModule_.StartBackGroundLoad(); });
    if (firstTimeMessageDue_)
        synchronised("LoadStockTable DisplayFirstTimeMess Exception type ",
                     [&] { dataModule_.DisplayFirstTimeMess(); });
}

void LoadStockTable::LoadReceivedFile()
{
    const auto stockCount = [&] {
        Statement count(*main_, "SELECT COUNT(*) FROM " + quoteName(kMainPfoTable));
        return count.step() ? count.columnInteger(0) : 0;
    };
    const bool firstTime = stockCount() == 0;
    SetWaitButton();
    MainThreadNotifier boxes(dataModule_.mainThread(), dataModule_.notifier());
    try {
        bLoaded = ReadReceivedFile(LoaderConnection{*main_,
                                                    sDatabaseDirectory,
                                                    *registry_,
                                                    boxes,
                                                    dataModule_.clock(),
                                                    dataModule_.locale(),
                                                    dataModule_.stockLocks()},
                                   sFileName,
                                   bWriteCsv,
                                   *this);
    } catch (const std::exception &e) {
        DisplayMessage("LoadStockTable Exception type " + exceptionKind(e));
        DisplayMessage(std::string("Error: ") + e.what());
    }
    firstTimeMessageDue_ = firstTime && stockCount() > 0;
}

// ---- log lines and progress ----

void LoadStockTable::DisplayMessage(const std::string &text)
{
    try {
        const std::string date = bDatedLines
                                     ? datedLine(dataModule_.clock(), dataModule_.locale(), "")
                                     : std::string();
        if (text.size() <= kLoaderLineWidth) {
            const std::string line = date + text;
            dataModule_.mainThread().runBlocking([&] { DisplayQuillMessage(line); });
            return;
        }
        const std::string first = date + text.substr(0, kLoaderLineWidth);
        std::string rest = " ";
        rest.append(text, kLoaderLineWidth);
        dataModule_.mainThread().runBlocking([&] { DisplayQuillMessage(first); });
        dataModule_.mainThread().runBlocking([&] { DisplayQuillMessage(rest); });
    } catch (const std::exception &e) {
        MainThreadNotifier(dataModule_.mainThread(), dataModule_.notifier())
            .error("LoadStockTable Error",
                   "Exception type " + exceptionKind(e) + " Error: " + e.what() + " for message - "
                       + text);
    }
}

void LoadStockTable::DisplayQuillMessage(const std::string &line)
{
    try {
        if (view_ && view_->LoaderViewShown()) {
            view_->AddLoaderLine(line);
            return;
        }
    } catch (const std::exception &) {
        // The line goes to the status bar instead.
    }
    try {
        if (DataModuleHooks *hooks = dataModule_.hooks())
            hooks->SetStatusBarText(dataModule_, line);
    } catch (const std::exception &e) {
        dataModule_.notifier().error("Unable to display quill message",
                                     "Exception type " + exceptionKind(e) + " Error: " + e.what()
                                         + " for message - " + line);
    }
}

void LoadStockTable::SetupProgress(int maximum)
{
    try {
        synchronised("SetupQuillProgressBar Exception type ", [&] {
            if (view_)
                view_->SetLoaderProgressRange(0, maximum);
        });
    } catch (const std::exception &e) {
        DisplayMessage("QuillProgressBar Exception type " + exceptionKind(e)
                       + " Error: " + e.what());
    }
}

void LoadStockTable::ShowProgress(int position)
{
    try {
        synchronised("DisplayQuillProgressBar Exception type ", [&] {
            if (view_ && view_->LoaderViewShown())
                view_->SetLoaderProgress(position);
        });
    } catch (const std::exception &e) {
        DisplayMessage("QuillProgressBar Exception type " + exceptionKind(e)
                       + " Error: " + e.what());
    }
}

void LoadStockTable::synchronised(const std::string &prefix, const std::function<void()> &call)
{
    std::string kind, message;
    dataModule_.mainThread().runBlocking([&] {
        try {
            call();
        } catch (const std::exception &e) {
            kind = exceptionKind(e);
            message = e.what();
        }
    });
    if (kind.empty())
        return;
    DisplayMessage(prefix + kind);
    DisplayMessage("Error: " + message);
}

// ---- the database steps ----

bool LoadStockTable::OpenQuillDb()
{
    sDatabaseDirectory = dataModule_.sDataDirectory;
    std::string prefix = "LoadStockTable::OpenQuillDb Exception type ";
    try {
        sSessionName = "iLoad" + std::to_string(++loaderSessionCount);
        registry_ = std::make_unique<Registry>(registryFile_);
        main_ = std::make_unique<Database>(sDatabaseDirectory / kMainDatabaseFile);
        if (sFileName.empty()) {
            prefix = "LoadStockTable::OpenQuillDb MainPFOTable Exception type ";
            copyMainPfo(*main_);
        }
        return true;
    } catch (const DatabaseBusy &e) {
        // Still locked once the busy timeout has passed: loading would only wait again.
        MainThreadNotifier(dataModule_.mainThread(), dataModule_.notifier())
            .error("OpenQuillDb CopyFile Error", e.what());
        DisplayMessage("LoadStockTable::OpenQuillDb Error");
        DisplayMessage(std::string(e.what()) + " - Loading Aborted");
    } catch (const std::exception &e) {
        DisplayMessage(prefix + exceptionKind(e));
        DisplayMessage(std::string("Error: ") + e.what());
    }
    main_.reset();
    registry_.reset();
    return false;
}

void LoadStockTable::DeleteQuillDb()
{
    main_.reset();
    registry_.reset();
}

std::string LoadStockTable::traceStock()
{
    return readInKey(*registry_,
                     kProductKey,
                     false,
                     [&]() -> std::optional<std::string> {
                         if (!registry_->ValueExists(kRecalculationTraceSetting))
                             return std::nullopt;
                         return registry_->ReadString(kRecalculationTraceSetting);
                     })
        .value_or("");
}

void LoadStockTable::RecalculateTechniques()
{
    DisplayMessage("Calculating...Please wait");
    LoadAdvancedSelection(*registry_, rTechniqueParameters);
    TotalRecalculationSetup setup;
    setup.dataDirectory = sDatabaseDirectory;
    setup.parameters = rTechniqueParameters;
    setup.threads = iThreads;
    setup.traceStock = traceStock();
    setup.locks = &dataModule_.stockLocks();
    MainThreadNotifier shown(dataModule_.mainThread(), dataModule_.notifier());
    // Whatever failed (a stock's work, the walk, the rows' store, the flush, the queue, the copy
    // back) was reported as an error: the errors counted on their way to the user decide the last
    // line.
    WatchingNotifier boxes(shown);
    recalculated = recalculateTechniques(*main_, *registry_, setup, *this, boxes);
    HandBackTables(boxes);
    const bool errors = boxes.errors() > 0;
    recalculated.complete = recalculated.complete && !errors;
    DisplayMessage(errors ? "Complete with errors..." : "Complete");
}

void LoadStockTable::HandBackTables(Notifier &reports)
{
    SetWaitButton();
    DeleteQuillDb();
    faultPoint("loader: changes saved, not copied back");
    // A received file's load wrote mainPFO itself, and a recalculation whose rows were not stored has
    // nothing to hand back: a copy back would undo what the main thread changed since, and give
    // stocks whose state files the run rewrote their CALCD back.
    const bool copyBack = sFileName.empty() && recalculated.rowsStored;
    synchronised("LoadStockTable ResynchTables Exception type ",
                 [&] { dataModule_.ResynchTables(bResynchViews, copyBack, reports); });
}

void LoadStockTable::SetWaitButton()
{
    synchronised("SetWaitButton Exception type ", [&] {
        if (view_)
            view_->SetWaitButton();
    });
}

// ---- the controller ----

LoaderController::LoaderController(MainThread &mainThread, Notifier &notifier)
    : notifier_(notifier)
    , worker_(mainThread, [&mainThread, &notifier](const std::string &text) {
        mainThread.post([&notifier, text] { notifier.error("LoadStockTable Error", text); });
    })
{}

bool LoaderController::start(std::shared_ptr<LoadStockTable> loader)
{
    if (worker_.running()) {
        notifier_.warning("Quillbarrow", "A recalculation is already running.");
        return false;
    }
    return worker_.start([loader = std::move(loader)](std::stop_token stop, std::uint64_t) {
        loader->Execute(std::move(stop));
    });
}

} // namespace qb
