// What the maintenance routines share in their use of the data module: its main database, progress
// lines that let the window breathe, the column sizes of the texts they write, the background worker
// held off while a routine works over every stock, and a stock's own table made ready for new prices.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qb {

class Database;
class ProgressSink;
class Transaction;
class TQuillbarrowDataModule;

// Sizes of the text columns the routines fill.
inline constexpr std::size_t kCodeColumnSize = 10;        // CODE, PFOCODE, ABBREV
inline constexpr std::size_t kDescriptionColumnSize = 50; // DESCRIP, DESCBITn
inline constexpr int kGroupCount = 32;                    // BIT1..BIT32, DESCBIT1..DESCBIT32

// The main database; DatabaseError "The database Quillbarrow is not open" when it is not.
Database &mainDatabaseOf(TQuillbarrowDataModule &dm);
// The text cut to the column's size.
std::string cutToColumn(std::string_view text, std::size_t size);
// LogProgress, then lets the attached window handle its events.
void logAndPump(TQuillbarrowDataModule &dm, std::string_view text);
// Commits the routine's transaction; a failure is logged "Save Changes - " and the reason, and false.
bool commitOrLog(TQuillbarrowDataModule &dm, Transaction &transaction);
// "BIT<n>" or "DESCBIT<n>" for n in 1..32; FormatError for any other n.
std::string groupColumn(std::string_view prefix, int n);

// Stops the background worker and waits for it; starts it again at the end of the scope when it ran,
// unless the program is about to end (dismiss()).
class WorkerPause
{
public:
    explicit WorkerPause(TQuillbarrowDataModule &dm);
    ~WorkerPause();
    WorkerPause(const WorkerPause &) = delete;
    WorkerPause &operator=(const WorkerPause &) = delete;
    void dismiss() { wasRunning_ = false; }

private:
    TQuillbarrowDataModule &dm_;
    bool wasRunning_;
};

// The stock's state-file name as the data module takes it: "<data dir>/<safe code>/<safe key>.qb".
// FormatError when the code or the key cannot name a file.
std::filesystem::path stockQbPath(TQuillbarrowDataModule &dm,
                                  std::string_view listCode,
                                  std::string_view abbrevPfo);

// Opens Stock1 on the stock's own table (made when missing) before prices are written into it. Days
// that wait in the stock's pending list are brought into the table first, so none is lost when the
// state files go. False after a failure the data module reported.
bool openStockForPrices(TQuillbarrowDataModule &dm,
                        const std::string &abbrevPfo,
                        const std::filesystem::path &qbPath);

// After new prices were committed to the stock's table: its CALCD cleared and its state files deleted,
// so that the next showing recalculates every column from the new prices.
void markForRecalculation(TQuillbarrowDataModule &dm,
                          const std::string &abbrevPfo,
                          const std::filesystem::path &qbPath);

// Adds the line to the list as the copies do, without a time, and lets the window breathe.
void addListLine(ProgressSink &list, std::string_view line);

} // namespace qb
