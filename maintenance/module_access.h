// What the maintenance routines share in their use of the data module: its main database, progress
// lines that let the window breathe, and the column sizes of the texts they write.
#pragma once

#include <string>
#include <string_view>

namespace qb {

class Database;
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

} // namespace qb
