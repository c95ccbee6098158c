// The account of what received files still owe the stocks' tables. A decode not ended is a record
// without a stock (no stock's key is empty); an entry set aside carries SETASIDE.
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
                               {"ENTRYOFFSET", FieldType::Integer, 0},
                               {"SETASIDE", FieldType::Boolean, 0}},
                              {{"", {"ABBREVPFO", "RECEIVED", "ENTRYOFFSET"}, ixPrimary}}};
    return def;
}

std::string table()
{
    return quoteName(kWaitingEntriesTable);
}

// The records that the condition picks, by key, file and offset, in one read transaction.
std::vector<WaitingEntry> readRecords(Database &main,
                                      const std::string &condition,
                                      const std::optional<std::string> &key = {})
{
    std::vector<WaitingEntry> entries;
    Transaction reading(main, Transaction::Kind::Read);
    if (!tableExists(main, kWaitingEntriesTable))
        return entries;
    Statement s(main,
                "SELECT ABBREVPFO, RECEIVED, ENTRYOFFSET FROM " + table() + " WHERE " + condition
                    + " ORDER BY ABBREVPFO, RECEIVED, ENTRYOFFSET");
    if (key)
        s.bind(1, Value(*key));
    while (s.step())
        entries.push_back({s.column(0).toText(),
                           s.column(1).toText(),
                           static_cast<std::int32_t>(s.columnInteger(2))});
    return entries;
}

// An entry waiting: a stock's, not set aside.
const std::string kWaiting = "ABBREVPFO <> '' AND COALESCE(SETASIDE, 0) = 0";

// Runs the statement, which takes key, file and offset as ?1 to ?3, for each entry in one transaction.
void forEachEntry(Database &main, const std::string &sql, const std::vector<WaitingEntry> &entries)
{
    Transaction t(main);
    Statement statement(main, sql);
    for (const WaitingEntry &entry : entries)
        statement.bind(1, Value(entry.abbrevPfo))
            .bind(2, Value(entry.receivedFile))
            .bindInteger(3, entry.offset)
            .run();
    t.commit();
}

const std::string kOneEntry = " WHERE ABBREVPFO = ?1 AND RECEIVED = ?2 AND ENTRYOFFSET = ?3";

} // namespace

void makeWaitingEntries(Database &main)
{
    createTableIfMissing(main, waitingEntriesDef());
    addMissingFields(main, waitingEntriesDef());
}

void recordWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries)
{
    makeWaitingEntries(main);
    forEachEntry(main,
                 "INSERT OR IGNORE INTO " + table()
                     + " (ABBREVPFO, RECEIVED, ENTRYOFFSET, SETASIDE) VALUES (?1, ?2, ?3, 0)",
                 entries);
}

void recordWaitingEntry(Database &main, const WaitingEntry &entry)
{
    recordWaitingEntries(main, {entry});
}

void dropWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries)
{
    forEachEntry(main, "DELETE FROM " + table() + kOneEntry, entries);
}

void setWaitingEntriesAside(Database &main, const std::vector<WaitingEntry> &entries)
{
    forEachEntry(main, "UPDATE " + table() + " SET SETASIDE = 1" + kOneEntry, entries);
}

std::vector<WaitingEntry> waitingEntries(Database &main)
{
    return readRecords(main, kWaiting);
}

std::vector<WaitingEntry> waitingEntriesOf(Database &main, const std::string &abbrevPfo)
{
    return readRecords(main, kWaiting + " AND ABBREVPFO = ?1", abbrevPfo);
}

std::vector<WaitingEntry> entriesSetAside(Database &main)
{
    return readRecords(main, "ABBREVPFO <> '' AND SETASIDE = 1");
}

void recordUnfinishedDecode(Database &main, const std::string &receivedFile)
{
    recordWaitingEntry(main, {"", receivedFile, 0});
}

void dropUnfinishedDecode(Database &main, const std::string &receivedFile)
{
    if (tableExists(main, kWaitingEntriesTable))
        dropWaitingEntries(main, {{"", receivedFile, 0}});
}

std::vector<std::string> unfinishedDecodes(Database &main)
{
    std::vector<std::string> files;
    for (const WaitingEntry &record : readRecords(main, "ABBREVPFO = ''"))
        files.push_back(record.receivedFile);
    return files;
}

std::set<std::filesystem::path> receivedFilesOfWaitingEntries(
    Database &main,
    const std::filesystem::path &dataDirectory)
{
    std::set<std::filesystem::path> files;
    for (const WaitingEntry &entry : readRecords(main, "1"))
        if (const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory,
                                                                               entry.receivedFile))
            files.insert(*file);
    return files;
}

void rekeyWaitingEntries(Database &main, const std::string &fromKey, const std::string &toKey)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return;
    // An entry the new key holds already is one entry: it is kept once.
    Statement(main, "UPDATE OR REPLACE " + table() + " SET ABBREVPFO = ?2 WHERE ABBREVPFO = ?1")
        .bind(1, Value(fromKey))
        .bind(2, Value(toKey))
        .run();
}

} // namespace qb
