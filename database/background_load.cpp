// The background worker's coordination, and the data module's members around it: start, stop, the
// end notice, the copy back of the recalculation worker's stock list and the first-time message.
#include "database/background_load.h"

#include "analysis/technique_set.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "platform/progress_sink.h"
#include "platform/table_def.h"

namespace qb {

BackgroundLoadCoordinator::BackgroundLoadCoordinator(MainThread &mainThread,
                                                     std::function<void(std::uint64_t)> endNotice,
                                                     WorkerController::FailureReport report)
    : main_(mainThread)
    , endNotice_(std::move(endNotice))
    , worker_(mainThread, std::move(report))
{}

BackgroundLoadCoordinator::~BackgroundLoadCoordinator()
{
    *alive_ = false;
    stopAndWait();
}

void BackgroundLoadCoordinator::launch(Body body)
{
    std::weak_ptr<bool> alive = alive_;
    worker_.start(std::move(body), [this, alive](std::uint64_t generation) {
        const std::shared_ptr<bool> live = alive.lock();
        if (live && *live)
            endNotice_(generation);
    });
}

void BackgroundLoadCoordinator::start(Body body)
{
    loading_ = true;
    if (worker_.running()) {
        waiting_ = std::move(body);
        worker_.requestStop();
        return;
    }
    launch(std::move(body));
}

void BackgroundLoadCoordinator::stop()
{
    if (!loading_)
        return;
    loading_ = false;
    waiting_ = nullptr;
    worker_.requestStop();
}

void BackgroundLoadCoordinator::stopAndWait()
{
    stop();
    worker_.stopAndWait();
}

void BackgroundLoadCoordinator::ended(std::uint64_t generation)
{
    if (generation != worker_.generation())
        return;
    if (waiting_) {
        launch(std::move(waiting_));
        waiting_ = nullptr;
        return;
    }
    loading_ = false;
}

// ---- the data module's members ----

void TQuillbarrowDataModule::StartBackGroundLoad()
{
    WorkerController::Body body = env_.hooks ? env_.hooks->BackgroundLoadWorker(*this) : nullptr;
    if (body)
        backgroundLoad_.start(std::move(body));
}

void TQuillbarrowDataModule::StopBackGroundLoad()
{
    backgroundLoad_.stop();
}

void TQuillbarrowDataModule::StopBackGroundLoadAndWait()
{
    backgroundLoad_.stopAndWait();
}

void TQuillbarrowDataModule::BackGroundLoadStopped(std::uint64_t generation)
{
    backgroundLoad_.ended(generation);
}

bool TQuillbarrowDataModule::bBackgroundLoading() const
{
    return backgroundLoad_.loading();
}

void TQuillbarrowDataModule::reportWorkerFailure(const std::string &text)
{
    // The worker's log first: it is written on the worker's thread and stays when no box can be shown.
    const std::filesystem::path log = std::filesystem::path(sDataDirectory) / kBackgroundLogFile;
    if (const UniqueFile file = openFile(log, "ab")) {
        const std::string line = datedLine(env_.clock, env_.locale, text) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), file.get());
    }
    // The notifier outlives the data module; the box is shown on the main thread.
    Notifier &notifier = env_.notifier;
    env_.mainThread.post([&notifier, text] { notifier.error("Background Load Error", text); });
}

void TQuillbarrowDataModule::DisplayFirstTimeMess()
{
    env_.notifier.information("Select an Exchange or Portfolio to view a list of Stocks",
                              "You now have a list of stocks for each exchange. To gather data for "
                              "each stock or group of stocks connect to "
                              "the Quillbarrow server using File|Internet Download...");
}

namespace {

// The columns of the main stock list that the recalculation worker owns: the signals and summary
// values, CALCD, RECDATE and DAY1.
std::vector<std::string> loaderColumns()
{
    std::vector<std::string> columns(kSummarySignalFields.begin(), kSummarySignalFields.end());
    columns.insert(columns.end(), kSummaryValueFields.begin(), kSummaryValueFields.end());
    for (const char *name : {"CALCD", "RECDATE", "DAY1"})
        columns.emplace_back(name);
    return columns;
}

// Copies the loader's columns of every stock of "LoadmainPFO" into its row of mainPFO, in one
// transaction. Rows of mainPFO that the copy does not hold, and every other column, keep their values.
void copyLoaderColumns(Database &db)
{
    if (!tableExists(db, kLoadMainPfoTable))
        throw DatabaseError(std::string("Table ") + kLoadMainPfoTable + " does not exist");
    std::string names, selected;
    for (const std::string &column : loaderColumns()) {
        if (!names.empty()) {
            names += ", ";
            selected += ", ";
        }
        names += quoteName(column);
        selected += "l." + quoteName(column);
    }
    const std::string load = quoteName(kLoadMainPfoTable), main = quoteName(kMainPfoTable);
    Transaction transaction(db);
    db.exec("UPDATE " + main + " SET (" + names + ") = (SELECT " + selected + " FROM " + load
            + " l WHERE l.ABBREVPFO = " + main
            + ".ABBREVPFO) WHERE ABBREVPFO IN (SELECT ABBREVPFO FROM " + load + ")");
    transaction.commit();
}

} // namespace

void TQuillbarrowDataModule::ResynchTables(bool resynchViews, bool copyBack, Notifier &reports)
{
    try {
        try {
            if (copyBack)
                copyLoaderColumns(mainDatabase());
            MainPFOTable.Refresh();
            MainPFOTable.Last();
        } catch (const std::exception &e) {
            reports.error("QuillbarrowDataModule::ResynchTables BatchMove", exceptionText(e));
        }
        MainPFOTable.Close();
        MainPFOTable.setIndexName("");
        MainPFOTable.Open();
        PFOListTable.Close();
        PFOListTable.setIndexName("PFOListCode");
        PFOListTable.Open();
        if (resynchViews && env_.hooks) {
            env_.hooks->ReloadTree(*this);
            env_.hooks->ReDisplayTreeView(*this);
        }
    } catch (const std::exception &e) {
        reports.error("QuillbarrowDataModule::ResynchTables", exceptionText(e));
    }
}

} // namespace qb
