// The account of what received files still owe the stocks' tables, in the main database: a day that
// reached the program stays owed until it is in its stock's table, whatever list the stock is on and
// whenever the program is stopped. A record names a received file (by its name relative to the data
// directory) and is one of:
// - an entry waiting: a stock's price entry at an offset of the file, which reached the stock while
//   another program held it past the bound; the background worker brings its days in once the stock
//   is free, and the record goes only then;
// - an entry set aside: such an entry whose days could not be read (its block damaged or cut); it is
//   never taken again, and keeps its file so that they can still be brought in by hand;
// - a decode not ended: the file's decoder has not gone through its price data (killed, or stopped by
//   a failure of its own), so any entry of it may still be owed; the worker records each of its
//   entries as waiting once no decoder holds the file.
// A received file is removed only while no record names it. A stock's records follow it when it moves
// to its delisted list. The received files are numbered in the order their decodes began, which is the
// order their replies came; a stock's entries are read in that order, so that its days go into its
// table in it. The table stays once it is made: made and dropped, it would change the schema
// under other programs' statements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

    bool operator==(const WaitingEntry &) const = default;
};

// Makes the table when it is missing, with the fields a table of an earlier version lacks (the data
// module's start does).
void makeWaitingEntries(Database &main);
// In a transaction of its own (a savepoint within the caller's); each entry takes the number of its
// file's decode (a new one when none is recorded; the first when an earlier version recorded it
// without one). An entry recorded already stays once, set aside when it was; one waiting takes the
// number its file has now.
void recordWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries);
void recordWaitingEntry(Database &main, const WaitingEntry &entry);
// In a transaction of its own: the entries whose days are in their tables, or can never be had.
void dropWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries);
// In a transaction of its own: the entries whose days cannot be read are kept, never to be taken again.
void setWaitingEntriesAside(Database &main, const std::vector<WaitingEntry> &entries);
// Every entry waiting (none set aside), by key, then in the order their files came and by offset.
std::vector<WaitingEntry> waitingEntries(Database &main);
// The stock's entries waiting, in the order their files came and by offset.
std::vector<WaitingEntry> waitingEntriesOf(Database &main, const std::string &abbrevPfo);
// Whether any entry waits for the stock: a later reply's days for it then wait behind.
bool daysWaitFor(Database &main, const std::string &abbrevPfo);
// Every entry set aside, by key, then in the order their files came and by offset.
std::vector<WaitingEntry> entriesSetAside(Database &main);

// In a transaction of its own (a savepoint within the caller's): the decode of the received file has
// begun and not ended; the file takes the next number (a file decoded again, too).
void recordUnfinishedDecode(Database &main, const std::string &receivedFile);
// In a transaction of its own: the decode of the received file has gone through its price data (or as
// far as its bytes can be read): nothing of it is owed but its entries waiting. Every record of the
// file without a stock goes, whatever offset it carries.
void dropUnfinishedDecode(Database &main, const std::string &receivedFile);
// The number the received file took as its decode began (0: an earlier version recorded it without
// one); none when its decode is not recorded as not ended.
std::optional<std::int64_t> decodeArrival(Database &main, const std::string &receivedFile);
// The number an entry waiting took from its file (0 as above); none when it is not recorded.
std::optional<std::int64_t> entryArrival(Database &main, const WaitingEntry &entry);
// Whether the decode of the received file is recorded as not ended.
bool decodeUnfinished(Database &main, const std::string &receivedFile);
// The received files whose decode has not ended, each once, in the order they came.
std::vector<std::string> unfinishedDecodes(Database &main);

// The received files that any record names, by their full paths (none that lead outside the data
// directory).
std::set<std::filesystem::path> receivedFilesOfWaitingEntries(
    Database &main,
    const std::filesystem::path &dataDirectory);
// Within the caller's transaction: the stock's entries take its new key.
void rekeyWaitingEntries(Database &main, const std::string &fromKey, const std::string &toKey);

} // namespace qb
