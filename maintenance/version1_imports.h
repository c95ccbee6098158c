// The imports of version 1's data files, always into the list "NZSE": a stock's transactions file
// ("<code>.trn", dBASE III), the list of all shares ("Main.pf0", dBASE III), and the portfolio files
// (a group of the list, or a user portfolio). Each writes its lines into the log it is given, lets the
// window breathe after every record, and runs in one transaction, whose failed commit is logged
// "Save Changes - " and the reason.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

class ProgressSink;
class TQuillbarrowDataModule;

inline constexpr const char *kVersion1List = "NZSE";

// Besides its result, each import adds to `failures`, when given, the number of things it logged that
// it could not do: a record or share not imported, a file that ends before the records its header
// counts, a portfolio not made, changes not saved. The last line of an import that could not do
// everything says so ("... Loaded with errors").

// The results of the imports.
inline constexpr int kVersion1Done = 0;      // imported, skipped, or the file did not open
inline constexpr int kVersion1HeaderEnd = 1; // the header does not end with 0x000D
inline constexpr int kVersion1WrongType = 2; // not a file of that kind
inline constexpr int kVersion1NoSpace = 3;   // no free group, or a portfolio file that did not open
inline constexpr int kVersion1NoCode = 5;    // no stock code in the path
inline constexpr int kVersion1NoListRow = 5; // the list row "NZSE" is missing or there twice

// Adds the transactions of the file for the stock code (cut to 10 characters; its key is code +
// "NZSE"), reading the records its header counts. A code that is empty or not printable text, like a
// path whose file name has no dot after its first character, is "Unable to compute trn filename". Of
// the records alike in date, type, quantity and unit price (a dividend: its amount), as many are
// skipped as "Trans" held rows of the same before; a record whose amounts are no numbers, or that the
// rule of the Trans table refuses (transactionRefusal: a date outside 1900 to 2100, blank included, a
// negative quantity or unit price, a stock the stock list does not hold), is logged with its number and
// skipped, and the others are imported.
int LoadVersion1Transactions(TQuillbarrowDataModule &dm,
                             ProgressSink &log,
                             const std::string &path,
                             const std::string &stockCode,
                             int *failures = nullptr);

// Adds every share of the records the file's header counts that the main stock list does not hold
// (a record whose code is empty or not printable text is logged and skipped), making the list row
// "NZSE" when it is missing and setting its RECEIVED to the file's date. ConvertError when that date is not a
// calendar date (nothing is changed then).
int LoadVersion1MainPfo(TQuillbarrowDataModule &dm,
                        ProgressSink &log,
                        const std::string &path,
                        int *failures = nullptr);

// A file whose extension has "0" as its third character is a group file: its shares become the
// members of the group of "NZSE" named by the file's base name (found again, or the first free one;
// "stoploss.pf0" and "main.pf0" are passed over). Any other file makes a new user portfolio of its
// shares that are in the main stock list. A code that is not printable text ends the reading: the file
// holds no records from there on. A file without a whole record (one that ends within its header among
// them), or whose first code is not printable text, is no portfolio file: nothing is changed. A
// portfolio file of which no share could be added leaves no portfolio behind. Both are logged "Nothing
// was imported".
int LoadVersion1Portfolio(TQuillbarrowDataModule &dm,
                          ProgressSink &log,
                          const std::string &path,
                          int *failures = nullptr);

// The transactions files of the folder (names ending ".trn" in any letter case, ".trn" itself
// included), in name order.
std::vector<std::filesystem::path> Version1TransactionFiles(const std::filesystem::path &folder);

} // namespace qb
