// LoadStockTable: the loader, the worker that runs one long job away from the main thread: with an
// empty file name the recalculation of every technique of every stock, else the loading of a saved
// received file. It stops the background worker and waits for it, opens its own connection and
// settings store; the recalculation works on a private copy of the main stock list ("LoadmainPFO")
// that the main thread copies back, the load of a file writes the main stock list itself. It reports
// into its starter's window (a LoaderView: list of lines, progress bar, Cancel button) through
// MainThread::runBlocking. The LoaderController runs it on a thread of its own and admits one loader
// at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

#include "analysis/technique_parameters.h"
#include "platform/main_thread.h"
#include "received/loader_steps.h"
#include "received/total_recalculation.h"

namespace qb {

class Database;
class LoaderView;
class Notifier;
class Registry;
class TQuillbarrowDataModule;

// The longest text a log line carries after its date; the rest goes on a second, undated line.
inline constexpr std::size_t kLoaderLineWidth = 60;

class LoadStockTable final : public LoaderSteps
{
public:
    // The view stands for the starter's list box, progress bar and Cancel button; it must stay until
    // the loader has captioned the button "Close" (null: lines go to the status bar, no progress).
    // fileName empty: the total recalculation. writeCsv: the per-service CSV file of a received file.
    // resynchViews: the stock view's tree is rebuilt when the stock list is copied back.
    LoadStockTable(TQuillbarrowDataModule &dataModule,
                   LoaderView *view,
                   std::string fileName,
                   bool writeCsv,
                   bool resynchViews);
    ~LoadStockTable() override;
    LoadStockTable(const LoadStockTable &) = delete;
    LoadStockTable &operator=(const LoadStockTable &) = delete;

    // The job, from stopping the background worker to the "Close" caption (and the worker started
    // again unless the recalculation ran). A stop request ends the recalculation between stocks, and
    // the loading of a received file between its price entries.
    void Execute(std::stop_token stop);

    // ---- what the work reports (any worker-side thread) ----
    // One dated line, or for a text over 60 characters the dated line with its first 60 and a line of
    // " " and the rest.
    void DisplayMessage(const std::string &text) override;
    // The progress bar's range 0..maximum; its position, only while the view is shown.
    void SetupProgress(int maximum) override;
    void ShowProgress(int position) override;
    bool Terminated() const override { return stop_.stop_requested(); }

    // ---- the database steps ----
    // Opens the loader's connection and settings store under the session name "iLoad<n>"; for the
    // recalculation copies mainPFO to LoadmainPFO and marks every stock of mainPFO not calculated, in
    // one transaction. False after a report.
    bool OpenQuillDb();
    void DeleteQuillDb();
    // The recalculation of every stock, from its first line to its last: the work, then the tables
    // handed back (its rows copied into mainPFO), then "Complete", or "Complete with errors..." when
    // any of it reported an error.
    void RecalculateTechniques();
    // Loads the received file named to the constructor, writing mainPFO directly; notes whether the
    // first-time message is due (the load gave an empty stock list its first stocks).
    void LoadReceivedFile();

    // ---- main thread (run through runBlocking) ----
    // The message line into the view's list while the view is shown, else into the status bar.
    void DisplayQuillMessage(const std::string &line);

    // The threads of the recalculation; 0: one per core.
    unsigned iThreads = 0;
    std::string sFileName;
    std::string sShortFileName;
    std::filesystem::path sDatabaseDirectory;
    std::string sSessionName;
    bool bWriteCsv = false;
    bool bResynchViews = false;
    TechniqueParameters rTechniqueParameters{};
    // Log lines with their date and time (qbtool prints them without).
    bool bDatedLines = true;
    // What the last recalculation did (not complete after any error it reported, the copy back's
    // included), and whether the received file loaded without errors (for qbtool and the benchmarks).
    TotalRecalculationResult recalculated;
    bool bLoaded = false;

private:
    // Runs call on the main thread; an exception there is logged as prefix + its kind and "Error: " +
    // its message.
    void synchronised(const std::string &prefix, const std::function<void()> &call);
    // The Cancel button reads "Wait...".
    void SetWaitButton();
    // Closes the loader's connection and has the main thread take the stock list back (for the
    // recalculation, its rows copied into mainPFO); failures go to reports.
    void HandBackTables(Notifier &reports);
    // The setting naming the stock traced into "regen.csv"; empty when unset.
    std::string traceStock();

    TQuillbarrowDataModule &dataModule_;
    LoaderView *view_;
    std::filesystem::path registryFile_;
    std::unique_ptr<Database> main_;
    std::unique_ptr<Registry> registry_;
    std::stop_token stop_;
    bool firstTimeMessageDue_ = false;
};

// Runs loaders on a thread of its own, one at a time.
class LoaderController
{
public:
    LoaderController(MainThread &mainThread, Notifier &notifier);
    // Starts the loader and returns true; while another still runs, says "A recalculation is already
    // running." and returns false.
    bool start(std::shared_ptr<LoadStockTable> loader);
    bool running() const { return worker_.running(); }
    // Asks the loader to stop between stocks and waits for it, serving its calls into the main thread.
    void stopAndWait() { worker_.stopAndWait(); }

private:
    Notifier &notifier_;
    WorkerController worker_;
};

} // namespace qb
