// The days each reply carried for a stock, by the reply's number.
#include "database/reply_day_spans.h"

#include "database/waiting_entries.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// Built once on first use; the ByStock index on ABBREVPFO then ARRIVAL serves the lookups by stock
// and arrival below.
const TableDef &spansDef()
{
    static const TableDef def{kReplyDaySpansTable,
                              {{"ABBREVPFO", FieldType::String, 20},
                               {"ARRIVAL", FieldType::Integer, 0},
                               {"FIRSTDAY", FieldType::Float, 0},
                               {"LASTDAY", FieldType::Float, 0}},
                              {{"ByStock", {"ABBREVPFO", "ARRIVAL"}, 0}}};
    return def;
}

std::string spansTable()
{
    return quoteName(kReplyDaySpansTable);
}

} // namespace

// Creates the table only when it is missing, so it can run before every insert.
void makeReplyDaySpans(Database &main)
{
    createTableIfMissing(main, spansDef());
}

void recordReplyDays(Database &main,
                     const std::string &abbrevPfo,
                     std::int64_t arrival,
                     const DaySpan &days)
{
    // Making the table inside the insert's transaction commits both together.
    Transaction t(main);
    makeReplyDaySpans(main);
    main.cached("INSERT INTO " + spansTable()
                + " (ABBREVPFO, ARRIVAL, FIRSTDAY, LASTDAY) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, Value(abbrevPfo))
        .bindInteger(2, arrival)
        .bindDouble(3, days.first)
        .bindDouble(4, days.last)
        .run();
    t.commit();
}

// A NULL SETASIDE counts as not set aside and a NULL ARRIVAL as 0, so an entry with no arrival is
// owed before any positive arrival; with no waiting table, nothing is owed.
bool earlierReplyOwed(Database &main, std::int64_t arrival)
{
    if (!tableExists(main, kWaitingEntriesTable))
        return false;
    Statement &s = main.cached("SELECT 1 FROM " + quoteName(kWaitingEntriesTable)
                               + " WHERE COALESCE(SETASIDE, 0) = 0 AND COALESCE(ARRIVAL, 0) < ?1 "
                                 "LIMIT 1");
    const bool owed = s.bindInteger(1, arrival).step();
    s.reset();
    return owed;
}

// Only replies that arrived strictly after `arrival` count; with no table the result is empty, and
// the stored doubles are narrowed to float.
DaySpans daysOfLaterReplies(Database &main, const std::string &abbrevPfo, std::int64_t arrival)
{
    DaySpans later;
    if (!tableExists(main, kReplyDaySpansTable))
        return later;
    Statement &s = main.cached("SELECT FIRSTDAY, LASTDAY FROM " + spansTable()
                               + " WHERE ABBREVPFO = ?1 AND ARRIVAL > ?2");
    s.bind(1, Value(abbrevPfo)).bindInteger(2, arrival);
    while (s.step())
        later.spans.push_back(
            {static_cast<float>(s.columnDouble(0)), static_cast<float>(s.columnDouble(1))});
    s.reset();
    return later;
}

// Renames every span of fromKey in place; with no table there is nothing to move.
void moveReplyDays(Database &main, const std::string &fromKey, const std::string &toKey)
{
    if (!tableExists(main, kReplyDaySpansTable))
        return;
    Statement(main, "UPDATE " + spansTable() + " SET ABBREVPFO = ?2 WHERE ABBREVPFO = ?1")
        .bind(1, Value(fromKey))
        .bind(2, Value(toKey))
        .run();
}

// The copies keep the same arrival and days under toKey, and fromKey's rows stay as they are.
void copyReplyDays(Database &main, const std::string &fromKey, const std::string &toKey)
{
    if (!tableExists(main, kReplyDaySpansTable))
        return;
    Statement(main,
              "INSERT INTO " + spansTable()
                  + " (ABBREVPFO, ARRIVAL, FIRSTDAY, LASTDAY) SELECT ?2, ARRIVAL, FIRSTDAY, "
                    "LASTDAY FROM "
                  + spansTable() + " WHERE ABBREVPFO = ?1")
        .bind(1, Value(fromKey))
        .bind(2, Value(toKey))
        .run();
}

void dropReplyDaysNoLongerNeeded(Database &main)
{
    if (!tableExists(main, kReplyDaySpansTable) || !tableExists(main, kWaitingEntriesTable))
        return;
    // The earliest reply still owed: every span of a reply up to it came after every reply owed.
    Transaction t(main);
    // Deletes spans arriving at or before the earliest owed arrival, e.g. owed 5 and 8 drops spans
    // up to 5; when nothing is owed, COALESCE falls back to each row's own ARRIVAL, so every span
    // with an arrival is dropped.
    main.cached("DELETE FROM " + spansTable()
                + " WHERE ARRIVAL <= COALESCE((SELECT MIN(COALESCE(ARRIVAL, 0)) FROM "
                + quoteName(kWaitingEntriesTable) + " WHERE COALESCE(SETASIDE, 0) = 0), ARRIVAL)")
        .run();
    t.commit();
}

} // namespace qb
