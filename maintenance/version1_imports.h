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

// The results of the imports.
inline constexpr int kVersion1Done = 0;      // imported, skipped, or the file did not open
inline constexpr int kVersion1HeaderEnd = 1; // the header does not end with 0x000D
inline constexpr int kVersion1WrongType = 2; // not a file of that kind
inline constexpr int kVersion1NoSpace = 3;   // no free group, or a portfolio file that did not open
inline constexpr int kVersion1NoCode = 5;    // no stock code in the path
inline constexpr int kVersion1NoListRow = 5; // the list row "NZSE" is missing or there twice

// Adds the transactions of the file for the stock code (cut to 10 characters; its key is code +
// "NZSE"). A record is skipped while "Trans" holds more rows of its date, code, type, quantity and
// unit price (a dividend: its amount) than the file's earlier records of the same; a record whose
// amounts are no numbers is logged and skipped.
int LoadVersion1Transactions(TQuillbarrowDataModule &dm,
                             ProgressSink &log,
                             const std::string &path,
                             const std::string &stockCode);

// Adds every share of the file that the main stock list does not hold, making the list row "NZSE"
// when it is missing and setting its RECEIVED to the file's date. ConvertError when that date is not a
// calendar date (nothing is changed then).
int LoadVersion1MainPfo(TQuillbarrowDataModule &dm, ProgressSink &log, const std::string &path);

// A file whose extension has "0" as its third character is a group file: its shares become the
// members of the group of "NZSE" named by the file's base name (found again, or the first free one;
// "stoploss.pf0" and "main.pf0" are passed over). Any other file makes a new user portfolio of its
// shares that are in the main stock list.
int LoadVersion1Portfolio(TQuillbarrowDataModule &dm, ProgressSink &log, const std::string &path);

// The transactions files of the folder ("*.trn" in any letter case), in name order.
std::vector<std::filesystem::path> Version1TransactionFiles(const std::filesystem::path &folder);

} // namespace qb
