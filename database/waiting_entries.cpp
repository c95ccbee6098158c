// The account of what received files still owe the stocks' tables. A decode not ended is a record
// without a stock (no stock's key is empty); an entry set aside carries SETASIDE; ARRIVAL numbers the
// received files in the order their decodes began, and an entry takes its file's number.
#include "database/waiting_entries.h"

#include <optional>

#include "analysis/pending_list.h"
#include "database/reply_day_spans.h"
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
                               {"SETASIDE", FieldType::Boolean, 0},
                               {"ARRIVAL", FieldType::Integer, 0}},
                              {{"", {"ABBREVPFO", "RECEIVED", "ENTRYOFFSET"}, ixPrimary}}};
    return def;
}

std::string table()
{
    return quoteName(kWaitingEntriesTable);
}

// The order in which the days of a stock's entries go into its table: the order their files came (a
// record an earlier version made, without a number, first), and within a file the order of its
// entries.
const std::string kArrivalOrder = "COALESCE(ARRIVAL, 0), RECEIVED, ENTRYOFFSET";

// The records that the condition picks, by key, then in the order they came, in one read
// transaction.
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
                    + " ORDER BY ABBREVPFO, " + kArrivalOrder);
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

// The number the next received file to come takes: after every number the account and the days of
// the replies still kept (ReplyDaySpans) know, so that no later file takes a number before theirs.
const std::string kNextArrival
    = "(SELECT COALESCE(MAX(n), 0) + 1 FROM (SELECT MAX(ARRIVAL) AS n FROM " + table()
      + " UNION ALL SELECT MAX(ARRIVAL) FROM " + quoteName(kReplyDaySpansTable) + "))";

// The highest number that the statement's records carry (0 for one an earlier version recorded
// without one); none when it reads none.
std::optional<std::int64_t> arrivalRead(Statement &s)
{
    std::optional<std::int64_t> arrival;
    if (s.step() && !s.columnIsNull(0))
        arrival = s.columnInteger(0);
    s.reset();
    return arrival;
}

} // namespace

void makeWaitingEntries(Database &main)
{
    createTableIfMissing(main, waitingEntriesDef());
    addMissingFields(main, waitingEntriesDef());
    makeReplyDaySpans(main);
}

void recordWaitingEntries(Database &main, const std::vector<WaitingEntry> &entries)
{
    makeWaitingEntries(main);
    // An entry takes the number of its file's decode (a decode an earlier version recorded, without
    // a number, came first); one recorded again comes with its file's decode of now.
    forEachEntry(
        main,
        "INSERT INTO " + table()
            + " (ABBREVPFO, RECEIVED, ENTRYOFFSET, SETASIDE, ARRIVAL) VALUES (?1, ?2, ?3, 0, "
              "COALESCE((SELECT COALESCE(ARRIVAL, 0) FROM "
            + table() + " WHERE ABBREVPFO = '' AND RECEIVED = ?2), " + kNextArrival
            + ")) ON CONFLICT DO UPDATE SET ARRIVAL = excluded.ARRIVAL "
              "WHERE COALESCE(SETASIDE, 0) = 0",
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

bool daysWaitFor(Database &main, const std::string &abbrevPfo)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return false;
    Statement &s = main.cached("SELECT 1 FROM " + table() + " WHERE " + kWaiting
                               + " AND ABBREVPFO = ?1 LIMIT 1");
    const bool waiting = s.bind(1, Value(abbrevPfo)).step();
    s.reset();
    return waiting;
}

std::vector<WaitingEntry> entriesSetAside(Database &main)
{
    return readRecords(main, "ABBREVPFO <> '' AND SETASIDE = 1");
}

void recordUnfinishedDecode(Database &main, const std::string &receivedFile)
{
    makeWaitingEntries(main);
    Transaction t(main);
    // A file decoded again comes now.
    Statement(main,
              "INSERT INTO " + table()
                  + " (ABBREVPFO, RECEIVED, ENTRYOFFSET, SETASIDE, ARRIVAL) VALUES ('', ?1, 0, 0, "
                  + kNextArrival + ") ON CONFLICT DO UPDATE SET ARRIVAL = excluded.ARRIVAL")
        .bind(1, Value(receivedFile))
        .run();
    t.commit();
}

void dropUnfinishedDecode(Database &main, const std::string &receivedFile)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return;
    // Whatever offset a record of the file carries: a decode is recorded at 0, and no other record
    // without a stock is ever read as an entry.
    Transaction t(main);
    Statement(main, "DELETE FROM " + table() + " WHERE ABBREVPFO = '' AND RECEIVED = ?1")
        .bind(1, Value(receivedFile))
        .run();
    t.commit();
}

std::optional<std::int64_t> decodeArrival(Database &main, const std::string &receivedFile)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return std::nullopt;
    Statement &s = main.cached("SELECT MAX(COALESCE(ARRIVAL, 0)) FROM " + table()
                               + " WHERE ABBREVPFO = '' AND RECEIVED = ?1");
    s.bind(1, Value(receivedFile));
    return arrivalRead(s);
}

std::optional<std::int64_t> entryArrival(Database &main, const WaitingEntry &entry)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return std::nullopt;
    Statement &s = main.cached("SELECT MAX(COALESCE(ARRIVAL, 0)) FROM " + table() + kOneEntry);
    s.bind(1, Value(entry.abbrevPfo)).bind(2, Value(entry.receivedFile)).bindInteger(3, entry.offset);
    return arrivalRead(s);
}

bool decodeUnfinished(Database &main, const std::string &receivedFile)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return false;
    Statement s(main,
                "SELECT 1 FROM " + table() + " WHERE ABBREVPFO = '' AND RECEIVED = ?1 LIMIT 1");
    return s.bind(1, Value(receivedFile)).step();
}

std::vector<std::string> unfinishedDecodes(Database &main)
{
    std::vector<std::string> files;
    Transaction reading(main, Transaction::Kind::Read);
    if (!tableExists(main, kWaitingEntriesTable))
        return files;
    Statement s(main,
                "SELECT RECEIVED FROM " + table()
                    + " WHERE ABBREVPFO = '' GROUP BY RECEIVED ORDER BY COALESCE(MIN(ARRIVAL), 0), "
                      "RECEIVED");
    while (s.step())
        files.push_back(s.column(0).toText());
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
