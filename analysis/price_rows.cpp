// Price-table reads and indicator writes for the recalculations.
#include "analysis/price_rows.h"

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The table's index order: NULL dates before any date, then by date (ties by row id).
double orderKey(const PriceRow &row)
{
    return row.nullDate ? -std::numeric_limits<double>::infinity() : row.date;
}

std::string readSql(bool withIndicators)
{
    const TableDef &def = stockPriceTableDef();
    std::string sql = "SELECT rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME";
    if (withIndicators)
        for (int column : kIndicatorColumns)
            sql += ", " + quoteName(def.fields[static_cast<std::size_t>(column)].name);
    return sql + " FROM " + quoteName(def.name);
}

std::string indicatorUpdateSql()
{
    const TableDef &def = stockPriceTableDef();
    std::string sql = "UPDATE " + quoteName(def.name) + " SET ";
    for (std::size_t i = 0; i < kIndicatorColumns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += quoteName(def.fields[static_cast<std::size_t>(kIndicatorColumns[i])].name) + " = "
               + sqlParameter(i + 1);
    }
    return sql + " WHERE rowid = " + sqlParameter(kIndicatorColumns.size() + 1);
}

} // namespace

void readPriceRows(Database &db, PriceTableRows &table, bool withIndicators)
{
    constexpr int kFirstIndicator = 7;
    constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
    std::vector<PriceRow> &rows = table.rows;
    rows.clear();
    table.stored.clear();
    Statement &read = db.cached(readSql(withIndicators));
    bool sorted = true;
    while (read.step()) {
        PriceRow &row = rows.emplace_back();
        row.rowid = read.columnInteger(0);
        row.date = read.columnDouble(1);
        row.dated = row.date != 0.0;
        row.nullDate = !row.dated && read.columnIsNull(1);
        row.open = static_cast<float>(read.columnDouble(2));
        row.prices.low = static_cast<float>(read.columnDouble(3));
        row.prices.high = static_cast<float>(read.columnDouble(4));
        row.prices.close = static_cast<float>(read.columnDouble(5));
        row.prices.volume = static_cast<std::int32_t>(read.columnInteger(6));
        if (withIndicators) {
            StoredIndicators &stored = table.stored.emplace_back();
            for (std::size_t i = 0; i < kTechniqueCount; ++i) {
                const int column = kFirstIndicator + static_cast<int>(i);
                const double value = read.columnDouble(column);
                // NULL reads as 0: only a 0 needs a closer look.
                stored[i] = value == 0.0 && read.columnIsNull(column) ? kNull : value;
            }
        }
        sorted = sorted && (rows.size() == 1 || !(orderKey(row) < orderKey(rows[rows.size() - 2])));
    }
    read.reset();
    if (sorted)
        return;
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double ka = orderKey(rows[a]), kb = orderKey(rows[b]);
        return ka != kb ? ka < kb : rows[a].rowid < rows[b].rowid;
    });
    auto permuted = [&order](const auto &items) {
        std::remove_cvref_t<decltype(items)> out;
        out.reserve(items.size());
        for (std::size_t i : order)
            out.push_back(items[i]);
        return out;
    };
    rows = permuted(rows);
    if (withIndicators)
        table.stored = permuted(table.stored);
}

bool holdsIndicators(const StoredIndicators &stored, const IndicatorRow &values)
{
    for (std::size_t i = 0; i < kTechniqueCount; ++i)
        if (!(stored[i] == static_cast<double>(values[i])))
            return false;
    return true;
}

void deleteRow(Database &db, std::int64_t rowid)
{
    Statement &remove = db.cached("DELETE FROM " + quoteName(kFileTableName) + " WHERE rowid = ?1");
    remove.bindInteger(1, rowid);
    remove.run();
}

IndicatorWriter::IndicatorWriter(Database &db)
    : update_(db.cached(indicatorUpdateSql()))
{}

void IndicatorWriter::write(std::int64_t rowid, const IndicatorRow &values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        update_.bindDouble(static_cast<int>(i + 1), values[i]);
    update_.bindInteger(static_cast<int>(values.size() + 1), rowid);
    update_.run();
}

} // namespace qb
