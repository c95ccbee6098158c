// The stock's row of the main stock list by its key.
#include "database/stock_summary.h"

#include "database/schema.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The summary's forty columns from parameter `first` on, after `set`.
std::string summaryUpdateSql(const std::string &set, int first)
{
    std::string sql = "UPDATE " + quoteName(kMainPfoTable) + " SET " + set;
    int parameter = first - 1;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        sql += ", " + quoteName(kSummarySignalFields[i]) + " = " + sqlParameter(++parameter);
        sql += ", " + quoteName(kSummaryValueFields[i]) + " = " + sqlParameter(++parameter);
    }
    return sql + " WHERE ABBREVPFO = ?1";
}

void bindSummary(Statement &update, int first, const TechniqueSummary &summary)
{
    int parameter = first - 1;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        update.bindInteger(++parameter, summary.signalCodes[i]);
        update.bindDouble(++parameter, summary.values[i]);
    }
}

} // namespace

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
    static const std::string sql = summaryUpdateSql("CALCD = 1, " + movedBackSql("RECDATE", "?2")
                                                        + ", " + movedBackSql("DAY1", "?2"),
                                                    3);
    Statement &update = db.cached(sql);
    update.bind(1, Value(abbrevPfo)).bindDouble(2, lastDay);
    bindSummary(update, 3, summary);
    if (update.run() != 1)
        throw DatabaseError("Unable to locate " + abbrevPfo + " in main portfolio");
}

void writeReceivedSummary(Database &db,
                          const std::string &abbrevPfo,
                          std::optional<float> day,
                          double price,
                          const TechniqueSummary &summary)
{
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
    read.reset();
    return calcd;
}

void clearStockCalculated(Database &db, const std::string &abbrevPfo)
{
    db.cached("UPDATE mainPFO SET CALCD = 0 WHERE ABBREVPFO = ?1 AND CALCD <> 0")
        .bind(1, Value(abbrevPfo))
        .run();
}

void clearEveryStockCalculated(Database &db)
{
    db.exec("UPDATE mainPFO SET CALCD = 0 WHERE CALCD <> 0");
}

void takeLastDayOfTable(Database &db,
                        const std::string &abbrevPfo,
                        const std::filesystem::path &table)
{
    Database prices(table, Database::Mode::ReadOnly);
    takeLastDayOfTable(db, abbrevPfo, prices);
}

void takeLastDayOfTable(Database &db, const std::string &abbrevPfo, Database &prices)
{
    Statement last(prices,
                   "SELECT STKDATE, CLOSE FROM " + quoteName(kFileTableName)
                       + " ORDER BY STKDATE DESC LIMIT 1");
    if (!last.step())
        return;
    // DAY1 goes with RECDATE, as a download's decode sets both, unless it lies before RECDATE: the
    // user moved it back there to have those days sent again, and the next download's decode sets it.
    Statement(
        db,
        "UPDATE mainPFO SET RECDATE = ?1, PRICE = ?2, DAY1 = CASE WHEN DAY1 < RECDATE THEN DAY1 "
        "ELSE ?1 END WHERE ABBREVPFO = ?3 AND (RECDATE IS NOT ?1 OR PRICE IS NOT ?2 OR (DAY1 IS "
        "NOT ?1 AND NOT IFNULL(DAY1 < RECDATE, 0)))")
        .bind(1, last.column(0))
        .bind(2, last.column(1))
        .bind(3, Value(abbrevPfo))
        .run();
}

void moveReceivedDayBack(Database &db, const std::string &abbrevPfo, float day)
{
    static const std::string sql = "UPDATE mainPFO SET " + movedBackSql("RECDATE", "?2") + ", "
                                   + movedBackSql("DAY1", "?2") + " WHERE ABBREVPFO = ?1";
    Statement &update = db.cached(sql);
    if (update.bind(1, Value(abbrevPfo)).bindDouble(2, day).run() != 1)
        throw DatabaseError("Unable to locate " + abbrevPfo + " in main portfolio");
}

} // namespace qb
