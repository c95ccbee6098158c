// The stock's row of the main stock list by its key.
#include "database/stock_summary.h"

#include <algorithm>

#include "database/schema.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The summary's forty columns from parameter `first` on, after `set`.
std::string summaryUpdateSql(const std::string &set, int first)
{
    // Starts from the caller's assignments and appends a signal and a value column for each
    // technique, numbered on from `first`: with first 3, technique 0 takes ?3 and ?4, and
    // technique 1 takes ?5 and ?6. ?1 stays free for the stock's key in the WHERE clause.
    std::string sql = "UPDATE " + quoteName(kMainPfoTable) + " SET " + set;
    int parameter = first - 1;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        sql += ", " + quoteName(kSummarySignalFields[i]) + " = " + sqlParameter(++parameter);
        sql += ", " + quoteName(kSummaryValueFields[i]) + " = " + sqlParameter(++parameter);
    }
    return sql + " WHERE ABBREVPFO = ?1";
}

// Binds in the same interleaved order and from the same `first` as summaryUpdateSql, so each
// signal code and value lands on its own column; a different `first` here would shift every
// binding.
void bindSummary(Statement &update, int first, const TechniqueSummary &summary)
{
    int parameter = first - 1;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        update.bindInteger(++parameter, summary.signalCodes[i]);
        update.bindDouble(++parameter, summary.values[i]);
    }
}

} // namespace

// Example with the day ?2 bound to 45000: a field of NULL, 0 or 45010 becomes 45000, and one of
// 44990 stays. A bound day of 0 leaves the field whatever it holds.
std::string movedBackSql(const char *field, const std::string &day)
{
    const std::string f = field;
    return f + " = CASE WHEN " + day + " > 0 AND (IFNULL(" + f + ", 0) <= 0 OR " + f + " > " + day
           + ") THEN " + day + " ELSE " + f + " END";
}

void writeStockSummary(Database &db,
                       const std::string &abbrevPfo,
                       const TechniqueSummary &summary,
                       float lastDay)
{
    // Built once: ?1 is the key, ?2 is the last day shared by both moved-back fields, and the
    // summary takes ?3 onwards.
    static const std::string sql = summaryUpdateSql("CALCD = 1, " + movedBackSql("RECDATE", "?2")
                                                        + ", " + movedBackSql("DAY1", "?2"),
                                                    3);
    Statement &update = db.cached(sql);
    update.bind(1, Value(abbrevPfo)).bindDouble(2, lastDay);
    bindSummary(update, 3, summary);
    // Any count of changed rows other than one is reported as a stock missing from the main list.
    if (update.run() != 1)
        throw DatabaseError("Unable to locate " + abbrevPfo + " in main portfolio");
}

void writeReceivedSummary(Database &db,
                          const std::string &abbrevPfo,
                          std::optional<float> day,
                          double price,
                          const TechniqueSummary &summary)
{
    // With a day, ?3 sets both RECDATE and DAY1 and the summary starts at ?4; without one it
    // starts at ?3, and the bindings below follow the same choice.
    static const std::string withDay
        = summaryUpdateSql("CALCD = 0, PRICE = ?2, RECDATE = ?3, DAY1 = ?3", 4);
    static const std::string withoutDay = summaryUpdateSql("CALCD = 0, PRICE = ?2", 3);
    Statement &update = db.cached(day ? withDay : withoutDay);
    update.bind(1, Value(abbrevPfo)).bindDouble(2, price);
    if (day)
        update.bindDouble(3, *day);
    bindSummary(update, day ? 4 : 3, summary);
    if (update.run() != 1)
        throw DatabaseError("Unable to locate " + abbrevPfo + " in main portfolio");
}

std::optional<bool> stockCalculated(Database &db, const std::string &abbrevPfo)
{
    Statement &read = db.cached("SELECT CALCD FROM mainPFO WHERE ABBREVPFO = ?1");
    read.bind(1, Value(abbrevPfo));
    std::optional<bool> calcd;
    if (read.step())
        calcd = read.column(0).toInteger() != 0;
    // Reset before returning, whether a row was found or not, so that the next call can bind and
    // step the cached statement again.
    read.reset();
    return calcd;
}

void clearStockCalculated(Database &db, const std::string &abbrevPfo)
{
    // The CALCD <> 0 condition makes an already clear row match nothing, so that row is not
    // written.
    db.cached("UPDATE mainPFO SET CALCD = 0 WHERE ABBREVPFO = ?1 AND CALCD <> 0")
        .bind(1, Value(abbrevPfo))
        .run();
}

void clearEveryStockCalculated(Database &db)
{
    db.exec("UPDATE mainPFO SET CALCD = 0 WHERE CALCD <> 0");
}

LeftOutDays earlierOf(LeftOutDays a, LeftOutDays b)
{
    // A day not above 0 on either side gives 0: 45010 and 45005 give 45005, while 0 and 45005 give
    // 0.
    if (!(a.dayBefore > 0) || !(b.dayBefore > 0))
        return {};
    return {std::min(a.dayBefore, b.dayBefore)};
}

// With no days left out, the result is the last day taken; with days left out before any day, it
// is none. Otherwise it is the earlier of the two, so a last day of 45020 with a day before of
// 45005 gives 45005.
std::optional<double> receivedDayWithin(double last, const std::optional<LeftOutDays> &leftOut)
{
    if (!leftOut)
        return last;
    if (!(leftOut->dayBefore > 0))
        return std::nullopt;
    return std::min(last, static_cast<double>(leftOut->dayBefore));
}

std::optional<float> askAgainFrom(std::optional<double> recDate,
                                  std::optional<double> day1,
                                  double tableLastDay)
{
    // Days of 0 or less count as absent. Trace with a table last day of 45010: RECDATE 45000 and
    // DAY1 44990 give 44990; both at 45000 give 45000; RECDATE 45010 with DAY1 45000 gives 45000;
    // both at 45010 give none.
    const double received = recDate && *recDate > 0 ? *recDate : 0;
    const std::optional<double> first = day1 && *day1 > 0 ? day1 : std::nullopt;
    const bool movedBack = received > 0 && first && *first < received;
    if (received < tableLastDay) {
        // Behind the table's days: from RECDATE, or from a DAY1 before it.
        if (movedBack || (!(received > 0) && first))
            return static_cast<float>(*first);
        return received > 0 ? std::optional(static_cast<float>(received)) : std::nullopt;
    }
    return movedBack ? std::optional(static_cast<float>(*first)) : std::nullopt;
}

namespace {

struct ReceivedRow
{
    std::optional<double> recDate, day1;
};

// A NULL column comes back as nullopt, and a key with no row gives nullopt for the whole row.
std::optional<ReceivedRow> receivedRow(Database &db, const std::string &abbrevPfo)
{
    Statement &read = db.cached("SELECT RECDATE, DAY1 FROM mainPFO WHERE ABBREVPFO = ?1");
    read.bind(1, Value(abbrevPfo));
    std::optional<ReceivedRow> row;
    if (read.step()) {
        const auto day = [&](int column) {
            return read.columnIsNull(column) ? std::nullopt
                                             : std::optional(read.columnDouble(column));
        };
        row = ReceivedRow{day(0), day(1)};
    }
    read.reset();
    return row;
}

Value dayValue(std::optional<double> day)
{
    return day ? Value(*day) : Value();
}

} // namespace

std::optional<float> askAgainFrom(Database &db, const std::string &abbrevPfo, double tableLastDay)
{
    const std::optional<ReceivedRow> row = receivedRow(db, abbrevPfo);
    return row ? askAgainFrom(row->recDate, row->day1, tableLastDay) : std::nullopt;
}

void takeLastDayOfTable(Database &db,
                        const std::string &abbrevPfo,
                        Database &prices,
                        const DaysTakenIn &taken)
{
    Statement last(prices,
                   "SELECT STKDATE, CLOSE FROM " + quoteName(kFileTableName)
                       + " ORDER BY STKDATE DESC LIMIT 1");
    if (!last.step())
        return;
    // The row is read again under the write lock: the user may have moved its DAY1 meanwhile.
    Transaction transaction(db);
    const std::optional<ReceivedRow> row = receivedRow(db, abbrevPfo);
    if (!row)
        return;
    std::optional<double> recDate = row->recDate, day1 = row->day1;
    // When a received day results, RECDATE and DAY1 both move to it; otherwise both keep the row's
    // values.
    if (const std::optional<double> received = receivedDayWithin(last.columnDouble(0),
                                                                 taken.leftOut)) {
        recDate = received;
        day1 = received;
    }
    // Each ask-again day lowers DAY1 when it is earlier or DAY1 is empty. One comes from the row
    // as it was read, measured against the table's last day before the new days; the other comes
    // from a merged history. Example: a last day of 45020 sets DAY1 to 45020, but an earlier
    // RECDATE of 45000 with lastDayBefore 45010 brings DAY1 back to 45000.
    for (const std::optional<float> from :
         {askAgainFrom(row->recDate, row->day1, taken.lastDayBefore), taken.askAgainFrom})
        if (from && (!day1 || *from < *day1))
            day1 = *from;
    // The IS NOT comparisons also treat NULL as differing from a value. A row already showing all
    // three values matches nothing, so it is not written.
    Statement(db,
              "UPDATE mainPFO SET RECDATE = ?1, PRICE = ?2, DAY1 = ?3 WHERE ABBREVPFO = ?4 AND "
              "(RECDATE IS NOT ?1 OR PRICE IS NOT ?2 OR DAY1 IS NOT ?3)")
        .bind(1, dayValue(recDate))
        .bind(2, last.column(1))
        .bind(3, dayValue(day1))
        .bind(4, Value(abbrevPfo))
        .run();
    transaction.commit();
}

void moveReceivedDayBack(Database &db, const std::string &abbrevPfo, float day)
{
    static const std::string sql = "UPDATE mainPFO SET " + movedBackSql("RECDATE", "?2") + ", "
                                   + movedBackSql("DAY1", "?2") + " WHERE ABBREVPFO = ?1";
    Statement &update = db.cached(sql);
    // Throws unless exactly one row matched the key.
    if (update.bind(1, Value(abbrevPfo)).bindDouble(2, day).run() != 1)
        throw DatabaseError("Unable to locate " + abbrevPfo + " in main portfolio");
}

} // namespace qb
