// A stock's row of the main stock list as the recalculations, the update and the workers reach it: by
// the stock's key, on any connection to the main database, whatever row a cursor stands on. The
// summary of its techniques with CALCD, CALCD alone, and RECDATE with DAY1.
#pragma once

#include <filesystem>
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
// RECDATE and PRICE from the last day of the stock's table, and DAY1 with RECDATE unless it lies
// before RECDATE (moved back by the user); left as they are when the table holds no day, and not
// written when they are that day's already: for a stock whose table took days from elsewhere than a
// download's decode (a merge of two histories, days that waited for it), which need not end on the
// day its row shows, so that the row ends as that decode leaves it.
void takeLastDayOfTable(Database &db,
                        const std::string &abbrevPfo,
                        const std::filesystem::path &table);
// The same through a connection to the stock's table, which sees the changes it has not committed yet.
void takeLastDayOfTable(Database &db, const std::string &abbrevPfo, Database &prices);
// Moves RECDATE and DAY1 back to the day where they are empty (NULL or no day) or lie after it (never
// forward), so that
// the next download asks for the stock's days from it again; throws DatabaseError when the stock has no
// row.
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
