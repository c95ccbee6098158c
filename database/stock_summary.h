// A stock's row of the main stock list as the recalculations, the update and the workers reach it: by
// the stock's key, on any connection to the main database, whatever row a cursor stands on. The
// summary of its techniques with CALCD, CALCD alone, and RECDATE with DAY1.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "analysis/stock_update.h"
#include "analysis/technique_set.h"

namespace qb {

class Database;

// The SQL assignment that moves the field (RECDATE or DAY1) back to the day (an expression) where it is
// empty (NULL or no day) or lies after it, never forward; a day of 0 leaves it.
std::string movedBackSql(const char *field, const std::string &day);

// CALCD true, the twenty signal codes and the twenty summary values, and RECDATE and DAY1 moved back to
// lastDay where they are empty (NULL or no day) or lie after it (0: left as they are). DatabaseError when the stock
// has no row.
void writeStockSummary(Database &db,
                       const std::string &abbrevPfo,
                       const TechniqueSummary &summary,
                       float lastDay = 0);
// What a download leaves in the row: RECDATE and DAY1 the last day received (none: left as they are),
// PRICE its close, the summary of the states fed, CALCD false (the table is still to be brought up to
// date). DatabaseError when the stock has no row.
void writeReceivedSummary(Database &db,
                          const std::string &abbrevPfo,
                          std::optional<float> day,
                          double price,
                          const TechniqueSummary &summary);
// The stock's CALCD; nullopt when it has no row.
std::optional<bool> stockCalculated(Database &db, const std::string &abbrevPfo);
// Clears CALCD (writing nothing when it is clear already).
void clearStockCalculated(Database &db, const std::string &abbrevPfo);
// Clears CALCD of every stock (writing nothing where it is clear already).
void clearEveryStockCalculated(Database &db);
// Day records left out of the days a stock took in (damaged): its received day reaches no further
// than the day before the earliest of them, so that the next download asks for them again; a day of 0
// (one was left out before any day) keeps RECDATE and DAY1 where they were.
struct LeftOutDays
{
    float dayBefore = 0;
};
// Both left out: the earlier day before them, a day of 0 winning over all.
LeftOutDays earlierOf(LeftOutDays a, LeftOutDays b);
// The received day of a stock whose last day taken is `last`: none when left out before any day (the
// row keeps its received day).
std::optional<double> receivedDayWithin(double last, const std::optional<LeftOutDays> &leftOut);

// The day from which a stock's next download must ask at the latest so that no day its row was left
// to ask for again is lost, from its RECDATE and DAY1 (none: empty) as they stood before new days came
// into its table, and the table's last day then (0: none):
// - a RECDATE before that day (none, with days in the table) marks days left out of a download, asked
//   for again: DAY1 or RECDATE, whichever is earlier;
// - else a DAY1 before RECDATE, which the user moved back (or this program left there);
// - else none: DAY1 moves on with RECDATE, as it does for a stock that has received no day yet.
std::optional<float> askAgainFrom(std::optional<double> recDate,
                                  std::optional<double> day1,
                                  double tableLastDay);
// The same of the stock's row (none when it has none).
std::optional<float> askAgainFrom(Database &db, const std::string &abbrevPfo, double tableLastDay);

// Days that came into a stock's table from elsewhere than a download's decode: entries that waited
// for it, or another history merged into it.
struct DaysTakenIn
{
    float lastDayBefore = 0;            // the table's last day before they came in (0: none)
    std::optional<LeftOutDays> leftOut; // day records left out of them
    std::optional<float> askAgainFrom;  // a merged history's (askAgainFrom), kept too
};
// RECDATE and PRICE from the last day of the stock's table, within the days left out, and DAY1 with
// RECDATE unless its row, as it stood before the days came in, or a merged history asks from earlier
// (askAgainFrom): so that the row ends as a download's decode of the same days leaves it, and no day
// left out is lost. In a transaction of its own (a savepoint within the caller's), which reads the row
// again; nothing when the table holds no day, and nothing written when the row shows it already.
void takeLastDayOfTable(Database &db,
                        const std::string &abbrevPfo,
                        Database &prices,
                        const DaysTakenIn &taken);
// Moves RECDATE and DAY1 back to the day where they are empty (NULL or no day) or lie after it (never
// forward), so that the next download asks for the stock's days from it again; throws DatabaseError
// when the stock has no row.
void moveReceivedDayBack(Database &db, const std::string &abbrevPfo, float day);

// The stock's row on a connection to the main database, as the update of a stock writes it.
class MainStockRow final : public StockRow
{
public:
    MainStockRow(Database &db, std::string abbrevPfo)
        : db_(db)
        , abbrevPfo_(std::move(abbrevPfo))
    {}
    void clearCalculated() override { clearStockCalculated(db_, abbrevPfo_); }
    void moveReceivedDayBack(float day) override { qb::moveReceivedDayBack(db_, abbrevPfo_, day); }
    void storeSummary(const TechniqueSummary &summary, float lastDay) override
    {
        writeStockSummary(db_, abbrevPfo_, summary, lastDay);
    }

private:
    Database &db_;
    std::string abbrevPfo_;
};

} // namespace qb
