// The maintenance routines' shared use of the data module.
#include "maintenance/module_access.h"

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/progress_sink.h"

namespace qb {

// The main database is whatever the data module's mainDatabase() returns; this helper is the one
// place the maintenance routines reach it.
Database &mainDatabaseOf(TQuillbarrowDataModule &dm)
{
    return dm.mainDatabase();
}

std::string cutToColumn(std::string_view text, std::size_t size)
{
    // substr stops at the text's end, so a text shorter than the column comes back whole, and
    // cutting "ABCDEFGHIJKL" to kCodeColumnSize 10 gives "ABCDEFGHIJ". The cut counts bytes, so a
    // multi-byte character can be split.
    return std::string(text.substr(0, size));
}

void logAndPump(TQuillbarrowDataModule &dm, std::string_view text)
{
    dm.LogProgress(text);
    // LogProgress always runs, but pump runs only while a window is attached as ProgressListBox.
    if (dm.ProgressListBox)
        dm.ProgressListBox->pump();
}

bool commitOrLog(TQuillbarrowDataModule &dm, Transaction &transaction)
{
    // A failed commit becomes a progress line and false, and its exception does not leave this
    // function.
    try {
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        dm.LogProgress(std::string("Save Changes - ") + e.what());
        return false;
    }
}

std::string groupColumn(std::string_view prefix, int n)
{
    // For example, groupColumn("DESCBIT", 32) gives "DESCBIT32", while 0 or 33 throws before any
    // name is built.
    if (n < 1 || n > kGroupCount)
        throw FormatError("No group " + std::to_string(n));
    return std::string(prefix) + std::to_string(n);
}

WorkerPause::WorkerPause(TQuillbarrowDataModule &dm)
    : dm_(dm)
    , wasRunning_(dm.bBackgroundLoading())
{
    dm_.StopBackGroundLoadAndWait();
}

WorkerPause::~WorkerPause()
{
    // dismiss() clears wasRunning_, so a dismissed pause leaves the worker stopped.
    if (wasRunning_)
        dm_.StartBackGroundLoad();
}

std::filesystem::path stockQbPath(TQuillbarrowDataModule &dm,
                                  std::string_view listCode,
                                  std::string_view abbrevPfo)
{
    const auto path = stockFilePath(dm.sDataDirectory, listCode, abbrevPfo, ".qb");
    // stockFilePath gives no path when the code or the key cannot name a file, and that case
    // becomes a FormatError naming both.
    if (!path)
        throw FormatError("No file can be named for the stock " + std::string(abbrevPfo)
                          + " of the list " + std::string(listCode));
    return *path;
}

bool openStockForPrices(TQuillbarrowDataModule &dm,
                        const std::string &abbrevPfo,
                        const std::filesystem::path &qbPath)
{
    const StockFiles files = stockFilesOf(qbPath, abbrevPfo);
    // Pending days live only in a ".tdf"; without one there is nothing to bring in first.
    if (std::filesystem::exists(files.tdf))
        return dm.AddToStock1IfReqd(abbrevPfo, qbPath.string());
    // With no pending days, Stock1 is opened directly on the table file from stockFilesOf rather
    // than through AddToStock1IfReqd.
    return dm.OpenStock1(files.table.string());
}

void markForRecalculation(TQuillbarrowDataModule &dm,
                          const std::string &abbrevPfo,
                          const std::filesystem::path &qbPath)
{
    // CALCD is cleared before the files go. std::filesystem::remove returns false without error
    // for a file that is already absent, and it throws on any other failure.
    Statement(mainDatabaseOf(dm), "UPDATE mainPFO SET CALCD = 0 WHERE ABBREVPFO = :key")
        .bind(":key", Value(abbrevPfo))
        .run();
    const StockFiles files = stockFilesOf(qbPath, abbrevPfo);
    std::filesystem::remove(files.qb);
    std::filesystem::remove(files.tdf);
}

void addListLine(ProgressSink &list, std::string_view line)
{
    // pump lets the window handle its events, so the line shows while the routine is still
    // running.
    list.logLine(line);
    list.pump();
}

} // namespace qb
