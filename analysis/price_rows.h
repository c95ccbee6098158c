// The recalculations' direct access to a stock's price table (the one table of its file): all day rows
// in one read, in the table's date order, and the twenty indicator columns written by row id through a
// statement prepared once. Callers hold the write transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/technique_set.h"

namespace qb {

class Database;
class Statement;

struct PriceRow {
  std::int64_t rowid = 0;
  double date = 0;  // STKDATE; 0 when it is NULL
  bool dated = false;  // STKDATE is neither NULL nor 0
  DayPrices prices;
  float open = 0;
};

// Every row in the order of the table's date index (NULL dates first, ties by row id). The table is
// read in row-id order, which is date order for rows appended day by day; other tables are sorted here.
void readPriceRows(Database& db, std::vector<PriceRow>& rows);

void deleteRow(Database& db, std::int64_t rowid);

class IndicatorWriter {
 public:
  explicit IndicatorWriter(Database& db);
  void write(std::int64_t rowid, const IndicatorRow& values);

 private:
  Statement& update_;
};

}  // namespace qb
