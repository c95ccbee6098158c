// The data module's members for the transactions as "Trans.xml", the deletion of tables and their
// regeneration: each hands its work to the units that take the main database, and keeps the worker,
// the windows and its own cursors in step with what they do.
#include "database/data_module.h"
#include "database/main_pfo_rebuild.h"
#include "database/schema.h"
#include "database/trans_xml_store.h"
#include "platform/errors.h"
#include "platform/guarded.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// LastTrans holds the transactions renamed out of Trans by RenameRestoreTransTable.
// putBackSetAsideTransactions renames it back when the restore from Trans.xml fails.
constexpr const char *kLastTransTable = "LastTrans";
// Present from the setting aside of Trans for a restore until the start that restores it is done: it
// tells that LastTrans holds the transactions set aside for that restore.
constexpr const char *kTransSetAsideMark = "TransSetAside";

// The mark table has one DateTime column, SETASIDE. Only whether it exists is tested here; its
// rows are never read.
TableDef transSetAsideMarkDef()
{
    return {kTransSetAsideMark, {{"SETASIDE", FieldType::DateTime, 0}}, {}};
}

// Points the cursor at its table again and opens it.
void reopen(Table &table, Database &db, const char *name)
{
    // Closed before setTable because after a drop, rename or rebuild the cursor must read whatever
    // table now has that name.
    table.Close();
    table.setTable(db, name);
    table.Open();
}

DayNumber lastModified(const std::filesystem::path &file)
{
    // The file clock's time is converted to the system clock and its duration, then to a local day
    // number. It throws when the file's time cannot be read.
    const auto written = std::filesystem::last_write_time(file);
    return localDayNumber(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written)));
}

} // namespace

// Stops the background worker and waits for it to end; starts it again at the end of the scope when it
// was running.
class TQuillbarrowDataModule::WorkerPause
{
public:
    // wasRunning_ is read before the stop, so only a worker that was running is started again. The
    // destructor also runs when an exception leaves the scope, as in RegenerateMainPfo's rethrow.
    explicit WorkerPause(TQuillbarrowDataModule &dm)
        : dm_(dm)
        , wasRunning_(dm.bBackgroundLoading())
    {
        dm_.StopBackGroundLoadAndWait();
    }
    ~WorkerPause()
    {
        if (wasRunning_)
            dm_.StartBackGroundLoad();
    }
    WorkerPause(const WorkerPause &) = delete;
    WorkerPause &operator=(const WorkerPause &) = delete;

private:
    TQuillbarrowDataModule &dm_;
    bool wasRunning_;
};

void TQuillbarrowDataModule::closeTables()
{
    // Every cursor of the module is closed, Stock1 included, before tables are dropped, renamed or
    // deleted under them.
    for (Table *t : {&PFOListTable,
                     &TransactionTable,
                     &StockTable,
                     &MainPFOTable,
                     &PortfolioContents,
                     &TempTable,
                     &Stock1,
                     &LivePortfolioTable,
                     &SmsTable})
        t->Close();
}

// ---- the transactions as "Trans.xml" ----

bool TQuillbarrowDataModule::SaveTransTable(const std::string &tablePath, const std::string &xmlPath)
{
    // Both paths are completed against the data directory and normalised. Only the module's own
    // Trans.db is saved from the main database; any other table goes to saveOldTransTable.
    std::string table = tablePath, ours = "Trans.db";
    MakeDataPath(table);
    MakeDataPath(ours);
    if (std::filesystem::path(table).lexically_normal()
        != std::filesystem::path(ours).lexically_normal())
        return saveOldTransTable(env_.notifier, table, xmlPath);
    try {
        return saveTransTable(mainDatabase(), env_.notifier, xmlPath);
    } catch (const std::exception &e) {
        env_.notifier.error("SaveTransTable Error", exceptionText(e));
        return false;
    }
}

bool TQuillbarrowDataModule::RestoreTransTable(const std::string &xmlPath)
{
    try {
        // Only the read flag of the restore's result is returned. Anything thrown by the restore
        // or by mainDatabase becomes a message and false.
        return restoreTransTable(mainDatabase(), env_.notifier, xmlPath).read;
    } catch (const std::exception &e) {
        env_.notifier.error("RestoreTransTable Error", exceptionText(e));
        return false;
    }
}

void TQuillbarrowDataModule::restoreTransactionsAtStart(bool created)
{
    std::string xml = kTransXmlFile;
    MakeDataPath(xml);
    guarded(env_.notifier, "RestoreTransTable Error", [&] {
        Database &db = mainDatabase();
        // The mark is made only by RenameRestoreTransTable, so it says a restore was asked for at
        // a previous run.
        const bool setAside = tableExists(db, kTransSetAsideMark);
        // Set aside and still empty: also a start that ended before the restore was committed.
        if (created || (setAside && rowCount(db, kTransTable) == 0)) {
            // On success the mark is dropped below. On failure with a mark, the set-aside
            // transactions are put back and the return skips that drop, which
            // putBackSetAsideTransactions does itself. A created database without a mark that
            // fails to restore is left as it is.
            if (RestoreTransTable(xml)) {
                logStart("restored table Trans from " + xml);
            } else if (setAside) {
                putBackSetAsideTransactions(std::filesystem::exists(xml));
                return;
            }
        }
        if (setAside)
            dropTable(db, kTransSetAsideMark);
    });
}

void TQuillbarrowDataModule::putBackSetAsideTransactions(bool fileThere)
{
    // TransactionTable is closed before its table is dropped. The drop, the rename and the mark's
    // removal are committed together in one transaction, and the cursor is reopened only after the
    // commit.
    Database &db = mainDatabase();
    if (tableExists(db, kLastTransTable)) {
        TransactionTable.Close();
        Transaction t(db);
        dropTable(db, kTransTable);
        renameTable(db, kLastTransTable, kTransTable);
        dropTable(db, kTransSetAsideMark);
        t.commit();
        reopen(TransactionTable, db, kTransTable);
    } else {
        // Without LastTrans there is nothing to put back. Only the mark goes, so later starts stop
        // trying the restore.
        dropTable(db, kTransSetAsideMark);
    }
    env_.notifier
        .warning("RestoreTransTable",
                 std::string(fileThere ? "Trans.xml could not be restored"
                                       : "There is no Trans.xml to restore from")
                     + ", so the transactions set aside for it (LastTrans) were put back "
                       "in Trans as they were. Trans.xml can be mended and restored again.");
    logStart("put the transactions set aside as LastTrans back in Trans");
}

void TQuillbarrowDataModule::RenameRestoreTransTable()
{
    constexpr const char *caption = "RenameRestoreTransTable";
    guarded(env_.notifier, "RenameRestoreTransTable Error", [&] {
        // A mark still present means a restore is pending or its put-back failed. Setting aside
        // again would drop LastTrans, the only copy of those transactions.
        if (tableExists(mainDatabase(), kTransSetAsideMark)) {
            // A restore failed and its transactions could not be put back: they are only there.
            env_.notifier.error(caption,
                                "The transactions set aside for the last restore are still in "
                                "LastTrans, as Trans.xml could not be restored; they are not "
                                "set aside again.");
            return;
        }
        std::string xml = kTransXmlFile;
        MakeDataPath(xml);
        if (!std::filesystem::exists(xml)) {
            env_.notifier.error(caption, "There is no Trans.xml to restore from.");
            return;
        }
        // The file is read first so the question can give its count and date. A file that cannot
        // be read ends the member here with nothing changed.
        std::size_t count = 0;
        try {
            count = countTransXml(xml);
        } catch (const std::exception &e) {
            env_.notifier.error(caption, exceptionText(e));
            return;
        }
        const std::string question = "Trans.xml of "
                                     + formatDateTime(lastModified(xml), env_.locale) + " holds "
                                     + std::to_string(count)
                                     + " transactions. Set the current transactions aside and "
                                       "restore these at the next start?";
        if (env_.notifier.question(caption, question, kYesNo) != Answer::Yes)
            return;
        // The worker, the windows and the cursors are let go before Trans is renamed under them.
        // The application then ends, and restoreTransactionsAtStart does the restore at the next
        // start.
        StopBackGroundLoadAndWait();
        if (env_.hooks)
            env_.hooks->ReleaseMainWindows(*this);
        closeTables();
        guarded(env_.notifier, "RenameRestoreTransTable: Table Rename Error", [&] {
            Database &db = mainDatabase();
            // The old LastTrans is dropped, Trans becomes LastTrans and the mark is created, all
            // committed together. The next start then finds the mark.
            Transaction t(db);
            dropTable(db, kLastTransTable);
            renameTable(db, kTransTable, kLastTransTable);
            createTable(db, transSetAsideMarkDef());
            t.commit();
        });
        env_.notifier.information("Resart Quillbarrow Required",
                                  "For the changes to take affect Quillbarrow must be stopped and "
                                  "then restarted in the normal manner.");
        if (env_.hooks)
            env_.hooks->EndApplication(*this);
    });
}

// ---- table deletion ----

void TQuillbarrowDataModule::deleteTablesAndEnd(TableSet set, bool releaseWindows)
{
    // The worker stops and the cursors close before deleteTables runs. The application then ends
    // whatever deleteTables did, since the cursors stay closed.
    StopBackGroundLoadAndWait();
    if (releaseWindows && env_.hooks)
        env_.hooks->ReleaseMainWindows(*this);
    closeTables();
    deleteTables(QuillbarrowDb.get(), env_.notifier, set);
    if (env_.hooks)
        env_.hooks->EndApplication(*this);
}

void TQuillbarrowDataModule::DeleteStockTable()
{
    deleteTablesAndEnd(TableSet::Stock, true);
}

void TQuillbarrowDataModule::DeleteMainPfoTable()
{
    deleteTablesAndEnd(TableSet::MainPfo, true);
}

void TQuillbarrowDataModule::DeleteSmsTable()
{
    // Sms deletion is the only set that leaves the main windows held; every other set releases
    // them first.
    deleteTablesAndEnd(TableSet::Sms, false);
}

void TQuillbarrowDataModule::DeleteAllTables()
{
    deleteTablesAndEnd(TableSet::All, true);
}

void TQuillbarrowDataModule::DeleteTransactionTable()
{
    deleteTablesAndEnd(TableSet::Trans, true);
}

void TQuillbarrowDataModule::DeletePortfolioContentsTable()
{
    deleteTablesAndEnd(TableSet::Pfo, true);
}

void TQuillbarrowDataModule::DeletePortfolioListTable()
{
    deleteTablesAndEnd(TableSet::PfoList, true);
}

// ---- regeneration ----

void TQuillbarrowDataModule::RegeneratePortfolioList()
{
    // The pause lasts the whole member, so the worker restarts only after the cursor has been
    // reopened.
    WorkerPause pause(*this);
    guarded(env_.notifier, "Error Regenerating Portfolio List", [&] {
        Database &db = mainDatabase();
        PFOListTable.Close();
        regeneratePortfolioList(db, env_.notifier);
        reopen(PFOListTable, db, kPfoListTable);
    });
}

void TQuillbarrowDataModule::RegenerateMainPfo()
{
    WorkerPause pause(*this);
    Database &db = mainDatabase();
    MainPFOTable.Close();
    try {
        // The cursor is reopened whether the rebuild succeeds or throws. Any error then goes on to
        // the caller, and the worker restarts as the pause unwinds.
        rebuildMainPfo(db, env_.hooks ? env_.hooks->MainProgressBar(*this) : nullptr);
    } catch (...) {
        reopen(MainPFOTable, db, kMainPfoTable);
        throw;
    }
    reopen(MainPFOTable, db, kMainPfoTable);
}

void TQuillbarrowDataModule::RegenerateStock()
{
    WorkerPause pause(*this);
    Database &db = mainDatabase();
    StockTable.Close();
    // Index regeneration reports failure as a value, not a throw. The index definitions are
    // refreshed and the cursor reopened either way, and only then is the outcome told.
    const std::optional<std::string> failure = regenerateIndexes(db, kStockTable);
    SetStockIndexDefs();
    reopen(StockTable, db, kStockTable);
    if (failure)
        env_.notifier.error("Error Regenerating Stock Table", *failure);
    else
        env_.notifier.information("Regenerating Stock", "Successful Completion");
}

void TQuillbarrowDataModule::RegeneratePortfolioContents()
{
    WorkerPause pause(*this);
    Database &db = mainDatabase();
    PortfolioContents.Close();
    // TempTable is closed as well but is not reopened here. The index name is set only after a
    // rebuild that succeeded.
    TempTable.Close();
    try {
        rebuildPortfolioContents(db);
    } catch (...) {
        reopen(PortfolioContents, db, kPfoTable);
        throw;
    }
    PortfolioContents.setIndexName("PFOMasterAbbrevPfoIndex");
    reopen(PortfolioContents, db, kPfoTable);
    env_.notifier.information("Regenerating Portfolio Contents", "Successful Completion");
}

TransactionRegeneration TQuillbarrowDataModule::RegenerateTransactions()
{
    WorkerPause pause(*this);
    Database &db = mainDatabase();
    // A start that upgrades the stock list may find no transactions yet: they are made after it.
    if (!tableExists(db, kTransTable))
        return {};
    // TempTable stays closed here too. The cursor is reopened ordered by ABBREVPFO, then TRNDATE.
    TransactionTable.Close();
    TempTable.Close();
    std::string xml = kTransXmlFile;
    MakeDataPath(xml);
    const TransactionRegeneration done = regenerateTransactions(db, env_.notifier, xml);
    TransactionTable.setIndexFieldNames("ABBREVPFO;TRNDATE");
    reopen(TransactionTable, db, kTransTable);
    return done;
}

int TQuillbarrowDataModule::DeleteStockBetweenDates(DayNumber after, DayNumber before)
{
    // Gives 1 when the deletion ran without an exception and 0 when guarded caught and reported
    // one. The number of rows deleted is not returned.
    return guarded(env_.notifier,
                   "Stock Deletion Error",
                   [&] { deleteStockBetweenDates(mainDatabase(), after, before); })
               ? 1
               : 0;
}

} // namespace qb
