// TQuillbarrowDataModule: the program's one data module. It fixes the data directory, makes sure the
// aliases, the service subdirectories, the price-table template and every table of the main database
// exist and are open, runs the pending table upgrade, seeds the service list and brings the technique
// parameters up to the current settings version. Every other part of the program reaches the database
// through it. It belongs to the main thread; workers open their own connections.
//
// It is a facade: its members keep the names, texts and results the program's windows rely on, and the
// work is done by units that take their database and stock explicitly (the recalculation and update of
// a stock, the portfolio store, the SMS alert store, the reconciliation), so that a worker can run them
// on connections of its own. Its cursors notice the changes those units make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/incremental_update.h"
#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/technique_set.h"
#include "database/background_load.h"
#include "database/data_module_hooks.h"
#include "database/loader_view.h"
#include "database/registry_keys.h"
#include "database/sms_alert_store.h"
#include "database/table_deletion.h"
#include "database/table_regeneration.h"
#include "platform/binary_io.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/locale_format.h"
#include "platform/main_thread.h"
#include "platform/monotonic_clock.h"
#include "platform/notifier.h"
#include "platform/one_shot_deadline.h"
#include "platform/progress_sink.h"
#include "platform/registry.h"
#include "platform/table.h"

namespace qb {

class PortfolioStore;

inline constexpr const char *kDataAlias = "Quillbarrow";
// The background worker's log in the data directory.
inline constexpr const char *kBackgroundLogFile = "backgrnd.err";

// What the data module is given: the data directory and the services of the program around it.
struct DataModuleEnvironment
{
    std::filesystem::path dataDirectory;
    Notifier &notifier;
    const Clock &clock;
    Registry &registry;
    MainThread &mainThread;
    LocaleFormat locale{};
    DataModuleHooks *hooks = nullptr;         // none: the later operations do nothing
    MonotonicClock *monotonicClock = nullptr; // of waits and deadlines; none: the steady clock
};

class TQuillbarrowDataModule
{
public:
    // The constructor's steps: data directory, aliases, template and database, every table, the
    // upgrade of mainPFO, the transactions. It never fails outward: failures are reported through the
    // notifier and construction goes on, except when the database cannot be reached (locked by another
    // program, no permission): that is reported, nothing is set aside or replaced, and start-up stops.
    explicit TQuillbarrowDataModule(DataModuleEnvironment env);
    ~TQuillbarrowDataModule();
    TQuillbarrowDataModule(const TQuillbarrowDataModule &) = delete;
    TQuillbarrowDataModule &operator=(const TQuillbarrowDataModule &) = delete;

    // True when start-up stopped because the database could not be reached; the program cannot run.
    bool startUpStopped() const { return startStopped_; }

    // The creation handler: seeds the service list, brings the technique parameters up to the current
    // settings version and starts the background worker. Nothing after a stopped start-up.
    void QuillbarrowDataModuleCreate();
    // The destruction handler: stops the background worker and deletes the search portfolios.
    void QuillbarrowDataModuleDestroy();

    // A name relative to the data directory is made absolute; an absolute one is left alone.
    void MakeDataPath(std::string &name) const;
    // Adds the dated text to ProgressListBox (cut at 60 characters); nothing when it is null.
    void LogProgress(std::string_view text);

    // Table creators: each (re)creates its table empty, in the current layout, and opens it.
    void CreateTransactionTable();
    void CreatePortfolioListTable(); // reports its own failure ("Create Portfolio List Table Error")
    void CreateLivePortfolioTable();
    void CreateSmsTable();
    void CreateMainPfoTable();
    void CreatePortfolioContentsTable();
    void CreateStockDbTable();
    // Orders StockTable by "ABBREVPFO;STKDATE"; its four indexes are stockIndexDefs().
    void SetStockIndexDefs();
    // Writes the 32 group bits of the word into BIT1..BIT32 of MainPFOTable's row in edit or insert.
    void SetMainPfoGroupBits(std::uint32_t groupWord);
    // Creates the empty price-table template at path unless the file exists; false after a reported failure.
    bool CreateMasterStockTable(const std::string &path);

    // ---- background-load coordination (background_load.cpp) ----
    // Starts a background worker with the hooks' body (none: nothing starts). A worker still running is
    // asked to stop, and the new one starts at its end notice.
    void StartBackGroundLoad();
    // Asks the worker to stop without waiting (nothing when none was started).
    void StopBackGroundLoad();
    // The same, then waits for the worker to end while serving its calls into the main thread: for
    // callers about to delete or rewrite tables or files the worker uses.
    void StopBackGroundLoadAndWait();
    // The end notice of the worker of that generation (posted to the main thread when its work ends); a
    // notice of an earlier worker changes nothing.
    void BackGroundLoadStopped(std::uint64_t generation);
    // True from StartBackGroundLoad until StopBackGroundLoad or the current worker's end notice.
    bool bBackgroundLoading() const;
    // Copies the recalculation worker's stock list "LoadmainPFO" back into mainPFO (only the columns it
    // owns; nothing without copyBack, for a loader that wrote mainPFO itself), reopens mainPFO and
    // PFOList, and with resynchViews rebuilds the stock view's tree. Its failures are reported through
    // `reports` (the loader's, which counts them as errors of its run).
    void ResynchTables(bool resynchViews, bool copyBack, Notifier &reports);
    void DisplayFirstTimeMess();

    // ---- stock price tables, calculation states and recalculation (data_module_stocks.cpp) ----
    // Creates or resets the stock's price table at path ("<data dir>/<code>/<file>") as a copy of the
    // template, making the code's alias and directory when missing, and leaves Stock1 open on it.
    bool CreateStockTable(const std::string &path);
    // Opens Stock1 on the stock's price table, creating it when the file is missing; when Stock1 is
    // open on it already, goes to its first row.
    bool OpenStock1(const std::string &tablePath);
    // Locates the stock's row in MainPFOTable, opens Stock1 on the stock's own table (the ".db" beside
    // the ".qb") and recalculates the stock. A table that will not open is offered for a reset, which
    // keeps it aside ("<key>-damaged-<date>.db") and starts an empty one; the question is asked with
    // the stock let go, and the reset is made under its lock again, if the table still will not open.
    bool RecalculateStock1(const std::string &abbrevPfo, const std::string &qbPath);
    // The full recalculation on Stock1, opened on the stock's own table (recalculateInFull): applies
    // the pending list, feeds every row, writes the indicator columns, the state files and the summary
    // in the stock's row of the main stock list, whose RECDATE and DAY1 move back to the table's last
    // day where they lie after it, so that days the table lacks are asked for again. A list that
    // stops early is kept aside; one that cannot be kept aside stays, and the stock is then not marked
    // calculated (false).
    bool RecalculateStock(const std::string &abbrevPfo, const std::string &qbPath);
    // Writes the days of the pending list that tdf stands at into Stock1 (prices only) and returns the
    // last date reached; complete tells whether every entry was followed to its end. The blocks must
    // be those of MainPFOTable's current stock.
    float ReadTdfFile(BinaryReader &tdf, float dateLimit, float lastDate, bool &complete);
    // The stock's CALCD (none when the stock list holds no row of it). The cursors keep their rows.
    std::optional<bool> IsCalcd(const std::string &abbrevPfo);
    // Brings the stock's table, state files and summary up to date by the rule the background worker
    // follows too (chooseUpdateWay, updateStock) and leaves Stock1 open on its table and MainPFOTable
    // on its row. path, when given, tells what was done.
    bool AddToStock1IfReqd(const std::string &abbrevPfo,
                           const std::string &qbPath,
                           UpdatePath *path = nullptr);
    // True when the calculators still carry the current technique parameters.
    bool TechniquesMatchSettings(const TechniqueSet &techniques);
    // Recalculates every stock of the main stock list, with the stock's key in the status bar.
    void RecalculateAllStock();
    // The recalculation of every technique of every stock from the stored technique parameters,
    // reported to the view, whose button reads "Wait..." while it runs and "Close" at its end: on the
    // hooks' loader worker when there is one (this returns at once), else here, with the background
    // worker stopped first. resynchViews: the stock view's tree is rebuilt at the end.
    void StartTotalRecalculation(LoaderView &view, bool resynchViews);
    // The per-stock locks that keep the workers, the main thread and other programs on the data
    // directory off each other's stock.
    StockLocks &stockLocks() { return stockLocks_; }

    // ---- the transactions as "Trans.xml", table deletion and regeneration (data_module_tables.cpp) ----
    // Writes xmlPath from the transactions: tablePath "Trans.db" in the data directory names the Trans
    // table (written in INDEX order), any other path a transaction table file of the old program. The
    // file is replaced only when written whole; true then. Failures: "SaveTransTable Error".
    bool SaveTransTable(const std::string &tablePath, const std::string &xmlPath);
    // Appends the transactions of the XML file, all or none, and works out their stocks' holdings.
    // False without a message when the file is missing; true for a blank file (nothing appended); false
    // after "RestoreTransTable Error".
    bool RestoreTransTable(const std::string &xmlPath);
    // Asks whether to set the transactions aside for those of "Trans.xml" (which must be there and
    // read without fault); on Yes stops the worker, releases the windows, renames Trans to "LastTrans"
    // and ends the program, whose next start restores Trans from the file, or puts the transactions
    // set aside back when the file fails. Refused while LastTrans holds transactions of a restore that
    // failed and that could not be put back.
    void RenameRestoreTransTable();

    // Each deletes its tables so that the next start creates them empty, and ends the program; the
    // worker is stopped and waited for first. Every deletion but that of the SMS alerts releases the
    // main window and the stock view first.
    void DeleteStockTable();
    void DeleteMainPfoTable();
    void DeleteSmsTable();
    void DeleteAllTables();
    void DeleteTransactionTable();
    void DeletePortfolioContentsTable();
    void DeletePortfolioListTable();

    // The regenerations: each stops the worker and waits for it, and starts it again when it ran.
    // PFOList: its indexes regenerated, else rebuilt with PFOINDEX anew.
    void RegeneratePortfolioList();
    // Rebuilds mainPFO in the current layout, keeping every row and every column both layouts share,
    // with progress on the main window's bar (two steps a row). Throws on failure.
    void RegenerateMainPfo();
    // Stock's indexes regenerated and its order set anew.
    void RegenerateStock();
    // PFO rebuilt with INDEX anew. Throws on failure.
    void RegeneratePortfolioContents();
    // Stray transactions removed (Trans.xml written first), portfolio links repaired, Trans rebuilt with
    // INDEX anew; what it did.
    TransactionRegeneration RegenerateTransactions();
    // Deletes the rows of Stock dated strictly between the two days: 1, or 0 after "Stock Deletion
    // Error".
    int DeleteStockBetweenDates(DayNumber after, DayNumber before);

    // ---- portfolios and groups, SMS alerts, reconciliation (data_module_services.cpp) ----
    // A new list of each kind; its code ("P" and at least three digits, never one already in use) goes to
    // `code`. False after a reported failure; nothing is stored then.
    bool NewPortfolio(std::string &code, const std::string &description);
    // The same for a search result; a key violation runs the repair (index regeneration, then a rebuild
    // of the list that renumbers the lists below SERVICE 0 but "STOP" and "START").
    bool NewSelectionPortfolio(std::string &code, const std::string &description);
    bool NewOtherInvestmentPortfolio(std::string &code, const std::string &description);
    // Adds the stock of mainPFO to the portfolio: 0 added, 1 not stored, 2 no such stock.
    int NewPortfolioAbbrev(const std::string &portfolioCode, const std::string &abbrevPfo);
    // Adds a row for the stock that ABBREV names in the list (its key by the one rule, stockKeyIn)
    // without looking for one already there: 0 added, 1 not stored.
    int AppendPortfolioAbbrev(const std::string &portfolioCode,
                              const std::string &listCode,
                              const std::string &abbrev);
    // Takes the stock out of the portfolio; its transactions stay, without their link to the portfolio.
    bool DeleteAbbrevPfo(const std::string &portfolioCode, const std::string &abbrevPfo);
    // Deletes the list, its contents and its transactions' links (every caller passes group 0). Returns 1;
    // failures reach the caller.
    int DeletePortfolio(const std::string &portfolioCode, int group = 0);
    // Deletes an other-investment list with its investments: their rows in every table and their files.
    // 1 done, 0 failed.
    int DeleteOIPortfolio(const std::string &portfolioCode);
    int DeleteStopLossPortfolio();
    int DeleteStartGainPortfolio();
    // Adds the stock to "STOP" ("START"), making the list when it is missing, once only: false when the
    // stock is there, true when it could not be stored.
    bool AddToStopLossPortfolio(const std::string &abbrevPfo);
    bool AddToStartGainPortfolio(const std::string &abbrevPfo);
    // Deletes every search result list (SERVICE -3).
    void DeleteSelectionPortfolios();

    // Stores a new alert for the stock; the levels are texts, 0 when they are no number.
    bool NewSmsAlert(const std::string &abbrevPfo,
                     const std::string &phone,
                     const std::string &startGain,
                     const std::string &stopLoss);
    std::string GetSmsStatusText(int statusCode) const;
    // Sets every alert to "Waiting Confirm", all or none, keeping each one's status for RestoreSmsWaitConfirm.
    bool SetSmsWaitConfirm();
    // After an upload that failed before the server answered: every alert still waiting gets back the
    // status it had before SetSmsWaitConfirm.
    bool RestoreSmsWaitConfirm();
    void SetSmsDeleteUploadReqd(std::int64_t uniqueId);
    // Removes the alerts still waiting for confirmation.
    bool DeleteSmsWaitConfirm();

    // Works out QUANTITY, BOUGHTFOR, DIVIDEND, SOLDFOR and IRR of every stock and portfolio line from the
    // transactions, in one transaction, with progress lines in `listBox`. Returns 0.
    int ReconcileTransactions(ProgressSink &listBox);
    // The same for one stock and its portfolio lines. Returns 0.
    int ReconcileStockTransactions(const std::string &abbrevPfo);

    // What start-up created, opened or set aside, one line each (for qbtool and tests).
    const std::vector<std::string> &startLog() const { return startLog_; }
    Notifier &notifier() { return env_.notifier; }
    // The error boxes the data module has shown so far, its own and those shown through notifier(): a
    // routine made of the data module's steps compares the count before and after it to tell whether
    // it met an error.
    int errorsReported() const { return reported_.errors(); }
    Registry &registry() { return env_.registry; }
    const Clock &clock() const { return env_.clock; }
    // How the user writes numbers and dates.
    const LocaleFormat &locale() const { return env_.locale; }
    MainThread &mainThread() { return env_.mainThread; }
    // The windows' services around the data module; null when it runs headless.
    DataModuleHooks *hooks() { return env_.hooks; }
    // The main database; DatabaseError "The database Quillbarrow is not open" when it is not.
    Database &mainDatabase();

    // ---- members of the data module ----
    std::unique_ptr<Database> QuillbarrowDb; // "Quillbarrow.db" in the data directory
    Table PFOListTable;
    Table TransactionTable;
    Table StockTable;
    Table MainPFOTable;
    Table PortfolioContents;
    Table TempTable;
    Table Stock1; // pointed at one stock's price table at run time
    Table LivePortfolioTable;
    Table SmsTable;

    ProgressSink *ProgressListBox = nullptr;
    // The one deadline of the server link's pauses and the modem link's waits: CheckDeadline(s, ms)
    // arms it and returns false, CheckDeadline(0, 0) tells whether it has passed.
    OneShotDeadline Deadline;
    bool CheckDeadline(std::int64_t seconds, std::int64_t milliseconds)
    {
        return Deadline.check(seconds, milliseconds);
    }
    std::string sDataDirectory;

private:
    class WorkerPause;

    void runConstructorSteps();
    void openMainDatabase();
    void checkMainDatabase(const std::filesystem::path &file);
    std::filesystem::path keepDatabaseAside(const std::filesystem::path &file);
    void checkMasterStockTable(const std::filesystem::path &file);
    void openTables();
    void finishStockMovesAtStart();
    void stopStartUp();
    void addServiceAliases();
    std::string openMainPfoAndUpgrade();
    std::string openTransactions();
    // Restores Trans from "Trans.xml" when it had to be created, or when the last run set it aside for
    // that and it is still empty. When a restore after such a setting aside fails (a damaged or
    // missing file), the transactions set aside are put back, so that none is lost.
    void restoreTransactionsAtStart(bool created);
    void putBackSetAsideTransactions(bool fileThere);
    // Opens one table of the main database with open(), which returns what it did for the start log.
    // When that fails, a table that exists is reported and set aside and create() makes a new one
    // (true); a database that cannot be reached (DatabaseUnavailable) is not damaged: that failure
    // goes on to the caller with nothing changed.
    template<class Open, class Create>
    bool openTable(const char *name, Open open, Create create);
    // openTable for the cursor `table` on the table `name`.
    template<class Create>
    void openOrCreate(Table &table, const char *name, Create create);
    void setAside(const std::string &table, const std::exception &why);
    void bringTechniqueParametersUpToDate();
    void logStart(std::string line);
    PortfolioStore portfolios();
    SmsAlertStore smsAlerts();
    // Closes every table of the main database (the program is about to end or a table to go).
    void closeTables();
    // Stops the worker and waits, releases the windows when asked, deletes the set and ends.
    void deleteTablesAndEnd(TableSet set, bool releaseWindows);
    bool newList(std::string &code, const std::string &description, std::int32_t service);
    // The stock as the recalculation and update units take it; throws for a key that names no file.
    StockToUpdate stockToUpdate(const std::string &abbrevPfo, const std::string &qbPath);
    std::filesystem::path damagedTableName(const std::filesystem::path &table);
    void resetStockTable(const StockFiles &files, const std::filesystem::path &aside);
    // RecalculateStock1's work under the stock's lock; throws when the stock's table will not open.
    bool recalculateLocated(const std::string &abbrevPfo,
                            const std::string &qbPath,
                            const StockFiles &files,
                            Notifier &reports);
    // Asks whether to reset the stock whose table would not open (damage says why), with no lock held.
    void offerStockReset(const std::string &abbrevPfo,
                         const StockFiles &files,
                         const std::string &damage);
    // RecalculateStock's work under the stock's lock.
    bool recalculateHeld(const std::string &abbrevPfo, const std::string &qbPath, Notifier &reports);
    // "regen1.csv" in the data directory, opened for the stock that the trace setting names.
    UniqueFile openRecalculationTrace(const std::string &abbrevPfo);

    // Counts the boxes on their way to the environment's notifier, which env_ names in its place.
    WatchingNotifier reported_;
    DataModuleEnvironment env_;
    std::vector<std::string> startLog_;
    bool startStopped_ = false;

    // Each alert's status before SetSmsWaitConfirm, for RestoreSmsWaitConfirm.
    std::vector<SmsAlertStatus> smsStatusBeforeUpload_;
    PriceTableRows priceRows_; // scratch of the recalculations, kept for the next stock
    StockLocks stockLocks_{env_.mainThread, env_.dataDirectory};
    // An exception that escaped the background worker: a dated line in its log and an error box.
    // Called on the worker's thread.
    void reportWorkerFailure(const std::string &text);
    // Last, so that the worker is stopped before anything it may use goes.
    BackgroundLoadCoordinator backgroundLoad_{env_.mainThread,
                                              [this](std::uint64_t generation) {
                                                  BackGroundLoadStopped(generation);
                                              },
                                              [this](const std::string &text) {
                                                  reportWorkerFailure(text);
                                              }};
};

} // namespace qb
