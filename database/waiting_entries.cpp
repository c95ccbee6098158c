// The record of price entries whose stock another program held when they arrived.
#include "database/waiting_entries.h"

#include <optional>

#include "analysis/pending_list.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

const TableDef &waitingEntriesDef()
{
    static const TableDef def{kWaitingEntriesTable,
                              {{"ABBREVPFO", FieldType::String, 20},
                               {"RECEIVED", FieldType::String, static_cast<int>(kMaxReceivedNameLength)},
                               {"ENTRYOFFSET", FieldType::Integer, 0}},
                              {{"", {"ABBREVPFO", "RECEIVED", "ENTRYOFFSET"}, ixPrimary}}};
    return def;
}

std::string table()
{
    return quoteName(kWaitingEntriesTable);
}

// The entries of the stock (none: of every stock), by key, file and offset, in one read transaction.
std::vector<WaitingEntry> readWaitingEntries(Database &main, const std::optional<std::string> &key)
{
    std::vector<WaitingEntry> entries;
    Transaction reading(main, Transaction::Kind::Read);
    if (!tableExists(main, kWaitingEntriesTable))
        return entries;
    Statement s(main,
                "SELECT ABBREVPFO, RECEIVED, ENTRYOFFSET FROM " + table()
                    + (key ? " WHERE ABBREVPFO = ?1" : "")
                    + " ORDER BY ABBREVPFO, RECEIVED, ENTRYOFFSET");
    if (key)
        s.bind(1, Value(*key));
    while (s.step())
        entries.push_back({s.column(0).toText(),
                           s.column(1).toText(),
                           static_cast<std::int32_t>(s.columnInteger(2))});
    return entries;
}

} // namespace

void makeWaitingEntries(Database &main)
{
    createTableIfMissing(main, waitingEntriesDef());
}

void recordWaitingEntry(Database &main, const WaitingEntry &entry)
{
    Transaction t(main);
    makeWaitingEntries(main);
    Statement(main,
              "INSERT OR IGNORE INTO " + table()
                  + " (ABBREVPFO, RECEIVED, ENTRYOFFSET) VALUES (?1, ?2, ?3)")
        .bind(1, Value(entry.abbrevPfo))
        .bind(2, Value(entry.receivedFile))
        .bindInteger(3, entry.offset)
        .run();
    t.commit();
}

void dropWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries)
{
    Transaction t(main);
    Statement drop(main,
                   "DELETE FROM " + table()
                       + " WHERE ABBREVPFO = ?1 AND RECEIVED = ?2 AND ENTRYOFFSET = ?3");
    for (const WaitingEntry &entry : entries) {
        drop.bind(1, Value(entry.abbrevPfo))
            .bind(2, Value(entry.receivedFile))
            .bindInteger(3, entry.offset)
            .run();
    }
    t.commit();
}

std::vector<WaitingEntry> waitingEntries(Database &main)
{
    return readWaitingEntries(main, {});
}

std::vector<WaitingEntry> waitingEntriesOf(Database &main, const std::string &abbrevPfo)
{
    return readWaitingEntries(main, abbrevPfo);
}

std::set<std::filesystem::path> receivedFilesOfWaitingEntries(
    Database &main,
    const std::filesystem::path &dataDirectory)
{
    std::set<std::filesystem::path> files;
    for (const WaitingEntry &entry : waitingEntries(main))
        if (const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory,
                                                                               entry.receivedFile))
            files.insert(*file);
    return files;
}

void rekeyWaitingEntries(Database &main, const std::string &fromKey, const std::string &toKey)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return;
    Statement(main, "UPDATE " + table() + " SET ABBREVPFO = ?2 WHERE ABBREVPFO = ?1")
        .bind(1, Value(fromKey))
        .bind(2, Value(toKey))
        .run();
}

} // namespace qb
