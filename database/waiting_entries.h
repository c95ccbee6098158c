// The price entries of received files that reached a stock while another program held it past the
// bound, recorded in the main database by the stock's key, the received file (by its name relative to
// the data directory) and the entry's offset. A stock of a delisted list is asked for by no later
// download, so the background worker brings such an entry's days in once the stock is free; the
// received file stays while a record names it. A stock of a service's list has its days asked for
// again by the next download: its records are kept only in case it moves to its delisted list first
// (the move takes them along), and otherwise dropped. The table stays once it is made: made and
// dropped, it would change the schema under other programs' statements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qb {

class Database;

inline constexpr const char *kWaitingEntriesTable = "WaitingEntries";

struct WaitingEntry
{
    std::string abbrevPfo;
    std::string receivedFile; // relative to the data directory
    std::int32_t offset = 0;
};

// Makes the table when it is missing (the data module's start does).
void makeWaitingEntries(Database &main);
// In a transaction of its own; an entry recorded already is recorded once.
void recordWaitingEntry(Database &main, const WaitingEntry &entry);
// In a transaction of its own: the entries of the stock that were brought in or can never be.
void dropWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries);
// Every entry recorded, by key, file and offset.
std::vector<WaitingEntry> waitingEntries(Database &main);
// The stock's entries, by file and offset.
std::vector<WaitingEntry> waitingEntriesOf(Database &main, const std::string &abbrevPfo);
// The received files that recorded entries name, by their full paths (none that lead outside the data
// directory).
std::set<std::filesystem::path> receivedFilesOfWaitingEntries(
    Database &main,
    const std::filesystem::path &dataDirectory);
// Within the caller's transaction: the stock's entries take its new key.
void rekeyWaitingEntries(Database &main, const std::string &fromKey, const std::string &toKey);

} // namespace qb
