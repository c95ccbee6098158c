// Price-table reads and indicator writes for the recalculations.
#include "analysis/price_rows.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The table's index order: NULL dates before any date, then by date, then by row id.
double orderKey(const PriceRow& row, bool isNull) { return isNull ? -std::numeric_limits<double>::infinity() : row.date; }

std::string indicatorUpdateSql() {
  const TableDef& def = stockPriceTableDef();
  std::string sql = "UPDATE " + quoteName(def.name) + " SET ";
  for (std::size_t i = 0; i < kIndicatorColumns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteName(def.fields[static_cast<std::size_t>(kIndicatorColumns[i])].name) + " = " + sqlParameter(i + 1);
  }
  return sql + " WHERE rowid = " + sqlParameter(kIndicatorColumns.size() + 1);
}

}  // namespace

void readPriceRows(Database& db, std::vector<PriceRow>& rows) {
  rows.clear();
  Statement& read =
      db.cached("SELECT rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME, STKDATE IS NULL FROM " + quoteName(kFileTableName));
  std::vector<double> keys;
  bool sorted = true;
  while (read.step()) {
    PriceRow row;
    row.rowid = read.columnInteger(0);
    row.date = read.columnDouble(1);
    row.dated = row.date != 0.0;
    row.open = static_cast<float>(read.columnDouble(2));
    row.prices.low = static_cast<float>(read.columnDouble(3));
    row.prices.high = static_cast<float>(read.columnDouble(4));
    row.prices.close = static_cast<float>(read.columnDouble(5));
    row.prices.volume = static_cast<std::int32_t>(read.columnInteger(6));
    const double key = orderKey(row, read.columnInteger(7) != 0);
    sorted = sorted && (keys.empty() || keys.back() <= key);
    keys.push_back(key);
    rows.push_back(row);
  }
  read.reset();
  if (sorted) return;
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return keys[a] != keys[b] ? keys[a] < keys[b] : rows[a].rowid < rows[b].rowid;
  });
  std::vector<PriceRow> inOrder;
  inOrder.reserve(rows.size());
  for (std::size_t i : order) inOrder.push_back(rows[i]);
  rows = std::move(inOrder);
}

void deleteRow(Database& db, std::int64_t rowid) {
  Statement& remove = db.cached("DELETE FROM " + quoteName(kFileTableName) + " WHERE rowid = ?1");
  remove.bindInteger(1, rowid);
  remove.run();
}

IndicatorWriter::IndicatorWriter(Database& db) : update_(db.cached(indicatorUpdateSql())) {}

void IndicatorWriter::write(std::int64_t rowid, const IndicatorRow& values) {
  for (std::size_t i = 0; i < values.size(); ++i) update_.bindDouble(static_cast<int>(i + 1), values[i]);
  update_.bindInteger(static_cast<int>(values.size() + 1), rowid);
  update_.run();
}

}  // namespace qb
