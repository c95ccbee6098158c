// Saving the transactions to "Trans.xml" and restoring them from it, on any connection to the main
// database. A save replaces its file only when the whole file is written; a restore checks every
// transaction first and then appends all of them or none. Failures are reported through the notifier
// with the data module's captions ("SaveTransTable Error", "RestoreTransTable Error").
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "database/trans_xml.h"

namespace qb {

class Database;
class Notifier;

// The transactions of the Trans table in INDEX order, as the file carries them.
std::vector<TransXmlRecord> readTransRecords(Database &db);

// The longest Trans.xml read: far beyond the transactions of any holder of shares (a transaction
// takes some 450 bytes), so that a device without end or a wrong file of any size is refused before it
// fills the memory.
inline constexpr std::size_t kLargestTransXml = std::size_t{256} << 20;

// Reads and checks the file; the number of transactions it holds. Throws FileError or FormatError.
std::size_t countTransXml(const std::filesystem::path &xml);

// What a restore did: whether the file was there and read to its end, and how many transactions it
// appended.
struct TransRestore
{
    bool read = false;
    std::size_t appended = 0;
};

// Writes the Trans table to xml. With keepBackup a file already there is kept as "<xml>.bak".
bool saveTransTable(Database &db,
                    Notifier &notifier,
                    const std::filesystem::path &xml,
                    bool keepBackup = false);
// Writes the transactions of the old program's table file to xml. A block refused for its size (its
// box shown) fails the save.
bool saveOldTransTable(Notifier &notifier,
                       const std::filesystem::path &table,
                       const std::filesystem::path &xml);
// A missing file restores nothing and shows nothing; a blank one restores nothing. Otherwise every
// transaction is checked, as the file is read and then by the rule of the Trans table
// (transactionRefusal); then all are appended in one transaction with INDEX given anew and their
// BOUGHTFOR, SOLDFOR and EFFB4TAX worked out from their entries, and each stock's holdings are worked
// out again once. A file that breaks a rule appends nothing ("RestoreTransTable Error" naming the
// transaction).
TransRestore restoreTransTable(Database &db, Notifier &notifier, const std::filesystem::path &xml);

} // namespace qb
