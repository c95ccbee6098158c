// Price-table reads and indicator writes for the recalculations.
#include "analysis/price_rows.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <type_traits>

#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The table's index order: NULL dates before any date, then by date (ties by row id).
double orderKey(const PriceRow &row)
{
    return row.nullDate ? -std::numeric_limits<double>::infinity() : row.date;
}

// A row from its first seven values (row id, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME), as a statement
// or a function call gives them.
template<typename Real, typename Integer, typename IsNull>
PriceRow priceRowOf(Real real, Integer integer, IsNull isNull)
{
    PriceRow row;
    row.rowid = integer(0);
    row.date = real(1);
    row.dated = row.date != 0.0;
    row.nullDate = !row.dated && isNull(1);
    row.open = static_cast<float>(real(2));
    row.prices.low = static_cast<float>(real(3));
    row.prices.high = static_cast<float>(real(4));
    row.prices.close = static_cast<float>(real(5));
    row.prices.volume = static_cast<std::int32_t>(integer(6));
    return row;
}

std::string columnName(int field)
{
    return quoteName(stockPriceTableDef().fields[static_cast<std::size_t>(field)].name);
}

std::string readSql(bool withIndicators)
{
    std::string sql = "SELECT rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME";
    if (withIndicators) {
        for (int column : kIndicatorColumns)
            sql += ", " + columnName(column);
        // A row comes in either with all its indicator columns or with its prices alone: an empty
        // first zero column tells the second kind (read plain, which costs least per row).
        sql += ", " + columnName(kZeroColumns[0]);
    }
    return sql + " FROM " + quoteName(kFileTableName);
}

// The assignments that put 0 into the zero columns where they are empty; a value there is kept.
std::string zeroColumnsSql()
{
    std::string sql;
    for (int column : kZeroColumns)
        sql += ", " + columnName(column) + " = IFNULL(" + columnName(column) + ", 0.0)";
    return sql;
}

std::string indicatorUpdateSql()
{
    std::string sql = "UPDATE " + quoteName(kFileTableName) + " SET ";
    for (std::size_t i = 0; i < kIndicatorColumns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += columnName(kIndicatorColumns[i]) + " = " + sqlParameter(i + 1);
    }
    return sql + zeroColumnsSql() + " WHERE rowid = " + sqlParameter(kIndicatorColumns.size() + 1);
}

// The functions through which the UPDATE of updateIndicatorsInPassing feeds a row and takes its values.
// SQLite works out a row's new columns in table order: the first indicator column is set to
// kFeedDay(rowid, STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME), which feeds the row and gives its value 0,
// then each other column i to dayValueName(i)(), the same row's value i: a function of no arguments
// for each value, which spares reading an argument on each of the many calls. The calls are checked to
// come in just that order, so that no value can reach another row than the one it was worked out for.
constexpr const char *kFeedDay = "qb_feed_day";
constexpr int kFeedDayArguments = 7;
static_assert(std::is_sorted(kIndicatorColumns.begin(), kIndicatorColumns.end()),
              "value 0 is the first indicator column in table order");

std::string dayValueName(std::size_t i)
{
    return "qb_day_value_" + std::to_string(i);
}

// Stops the UPDATE when its rows cannot be fed in the order it passes them.
struct NotInDateOrder
{};

class RowFeed final : public SqlFunction
{
public:
    explicit RowFeed(const std::function<void(const PriceRow &, IndicatorRow &)> &onRow)
        : onRow_(onRow)
    {}

    void call(FunctionCall &call) override
    {
        const PriceRow row = priceRowOf([&](int i) { return call.argDouble(i); },
                                        [&](int i) { return call.argInteger(i); },
                                        [&](int i) { return call.isNull(i); });
        // Undated rows and rows out of order are for the sorted read to handle (NaN dates too); so is
        // a row whose values were not all taken.
        if (!row.dated || next_ != values_.size()
            || (fed_
                && !(row.date > last_.date || (row.date == last_.date && row.rowid > last_.rowid))))
            throw NotInDateOrder();
        onRow_(row, values_);
        last_ = row;
        fed_ = true;
        next_ = 1;
        call.resultDouble(values_[0]);
    }

    // Every value of the row fed last taken.
    bool complete() const { return next_ == values_.size(); }

    // Value i of the row fed last, taken in order from 1.
    double take(std::int64_t i)
    {
        if (i != static_cast<std::int64_t>(next_))
            throw NotInDateOrder();
        return values_[next_++];
    }

private:
    const std::function<void(const PriceRow &, IndicatorRow &)> &onRow_;
    IndicatorRow values_{};
    std::size_t next_ = values_.size(); // the next value to take
    PriceRow last_;
    bool fed_ = false;
};

class DayValue final : public SqlNumberFunction
{
public:
    explicit DayValue(RowFeed &feed)
        : feed_(feed)
    {}

    double valueFor(std::int64_t i) override { return feed_.take(i); }

private:
    RowFeed &feed_;
};

std::string updateInPassingSql()
{
    std::string sql = "UPDATE " + quoteName(kFileTableName) + " SET "
                      + columnName(kIndicatorColumns[0]) + " = " + kFeedDay + "(rowid";
    for (int field : {spSTKDATE, spOPEN, spLOW, spHIGH, spCLOSE, spVOLUME})
        sql += ", " + columnName(field);
    sql += ")";
    for (std::size_t i = 1; i < kIndicatorColumns.size(); ++i)
        sql += ", " + columnName(kIndicatorColumns[i]) + " = " + dayValueName(i) + "()";
    return sql + zeroColumnsSql();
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
        const PriceRow &row = rows.emplace_back(
            priceRowOf([&](int i) { return read.columnDouble(i); },
                       [&](int i) { return read.columnInteger(i); },
                       [&](int i) { return read.columnIsNull(i); }));
        if (withIndicators) {
            StoredIndicators &stored = table.stored.emplace_back();
            for (std::size_t i = 0; i < kTechniqueCount; ++i) {
                const int column = kFirstIndicator + static_cast<int>(i);
                const double value = read.columnDouble(column);
                // NULL reads as 0: only a 0 needs a closer look.
                stored[i] = value == 0.0 && read.columnIsNull(column) ? kNull : value;
            }
            // A row of prices alone holds no values that spare its writing.
            if (read.columnIsNull(kFirstIndicator + static_cast<int>(kTechniqueCount)))
                stored[0] = kNull;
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

float lastDayOf(Database &db)
{
    Statement &last = db.cached("SELECT STKDATE FROM " + quoteName(kFileTableName)
                                + " ORDER BY STKDATE DESC, rowid DESC LIMIT 1");
    const double date = last.step() ? last.columnDouble(0) : 0.0;
    last.reset();
    return static_cast<float>(std::trunc(date));
}

float lastDayOutside(Database &db, const DaySpans &spans)
{
    Statement &days = db.cached("SELECT STKDATE FROM " + quoteName(kFileTableName)
                                + " ORDER BY STKDATE DESC, rowid DESC");
    double date = 0.0;
    while (days.step())
        if (!spans.carry(days.columnDouble(0))) {
            date = days.columnDouble(0);
            break;
        }
    days.reset();
    return static_cast<float>(std::trunc(date));
}

bool updateIndicatorsInPassing(Database &db,
                               const std::function<void(const PriceRow &, IndicatorRow &)> &onRow)
{
    RowFeed feed(onRow);
    DayValue value(feed);
    const FunctionInUse feeding(db, kFeedDay, kFeedDayArguments, feed);
    std::deque<FunctionInUse> giving;
    for (std::size_t i = 1; i < kIndicatorColumns.size(); ++i)
        giving.emplace_back(db, dayValueName(i), static_cast<std::int64_t>(i), value);
    try {
        db.cached(updateInPassingSql()).run();
        return feed.complete();
    } catch (const NotInDateOrder &) {
        return false;
    }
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
