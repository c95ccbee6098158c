// Scaling a stock's prices over a range of days.
#include "maintenance/splits.h"

#include <cmath>
#include <filesystem>

#include "analysis/stock_price_table.h"
#include "database/data_module.h"
#include "database/pending_price_rows.h"
#include "maintenance/module_access.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb {
namespace {

constexpr const char *kSplitsErrorCaption = "Splits/Capitalisation Error";

// Rejects zero, negative numbers, NaN and infinity.
bool validShareNumber(double v)
{
    return std::isfinite(v) && v > 0;
}

// The price times the factor, stored as the table keeps prices.
double scaled(double price, double factor)
{
    // Rounds through Currency, so a scaled price is held at the precision the table stores rather
    // than as a raw double.
    return Currency::fromDouble(price * factor).toDouble();
}

// The stock's own rows of the range, whole, with OPEN, LOW, HIGH and CLOSE scaled.
std::vector<PriceTableRow> scaledOwnRows(Database &own,
                                         DayNumber firstDay,
                                         DayNumber lastDay,
                                         double factor)
{
    // Positions of the four price columns in the table definition, looked up by name so the column
    // order does not matter.
    std::vector<std::size_t> prices;
    for (const char *name : {"OPEN", "LOW", "HIGH", "CLOSE"})
        prices.push_back(static_cast<std::size_t>(stockPriceTableDef().fieldIndex(name)));
    Statement s(own,
                "SELECT " + priceTableColumns() + " FROM " + quoteName(kFileTableName)
                    + " WHERE STKDATE >= :first AND STKDATE <= :last ORDER BY STKDATE");
    // Both ends of the range are included.
    s.bind(":first", Value(firstDay)).bind(":last", Value(lastDay));
    std::vector<PriceTableRow> rows;
    while (s.step()) {
        // The whole row is kept, so VOLUME and the indicator columns are written back unchanged.
        PriceTableRow row = priceTableRow(s);
        for (const std::size_t price : prices)
            row[price] = Value(scaled(row[price].toFloat(), factor));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Scales the stock's rows of "Stock" in the range.
void scaleCommonRows(Database &main,
                     const std::string &abbrevPfo,
                     DayNumber firstDay,
                     DayNumber lastDay,
                     double factor)
{
    // Matches the stock's Stock rows in the same inclusive range. Each row is updated by its rowid
    // through one reused UPDATE statement.
    Statement rows(main,
                   "SELECT rowid, OPEN, CLOSE, LOW, HIGH FROM Stock WHERE ABBREVPFO = :key "
                   "AND STKDATE >= :first AND STKDATE <= :last");
    rows.bind(":key", Value(abbrevPfo)).bind(":first", Value(firstDay)).bind(":last", Value(lastDay));
    Statement write(main,
                    "UPDATE Stock SET OPEN = :open, CLOSE = :close, LOW = :low, HIGH = :high "
                    "WHERE rowid = :row");
    while (rows.step()) {
        write.bind(":open", Value(scaled(rows.columnDouble(1), factor)))
            .bind(":close", Value(scaled(rows.columnDouble(2), factor)))
            .bind(":low", Value(scaled(rows.columnDouble(3), factor)))
            .bind(":high", Value(scaled(rows.columnDouble(4), factor)))
            .bind(":row", Value(rows.columnInteger(0)))
            .run();
    }
}

// Scales the range in the stock's own table (open in Stock1) and in "Stock": the common rows change
// in one transaction with the record of the own table's new rows, which commit after it; then the stock
// is completed. The number of days of the own table changed.
int scaleStockAndCommonRows(TQuillbarrowDataModule &dm,
                            const std::string &abbrevPfo,
                            const std::string &listCode,
                            DayNumber firstDay,
                            DayNumber lastDay,
                            double factor)
{
    // Order of steps: the own table's rows are written but not yet committed. Then the Stock rows
    // and the record of those own rows commit together in one main transaction. Only then does the
    // own table commit. If the process dies between the two commits, the record still holds the
    // rows; the fault points mark each step.
    Database &own = dm.Stock1.database();
    Database &main = mainDatabaseOf(dm);
    Transaction ownChanges(own);
    const std::vector<PriceTableRow> rows = scaledOwnRows(own, firstDay, lastDay, factor);
    writePriceTableRows(own, rows);
    {
        Transaction mainChanges(main);
        scaleCommonRows(main, abbrevPfo, firstDay, lastDay, factor);
        recordPendingPriceRows(main, {abbrevPfo, listCode, rows});
        mainChanges.commit();
    }
    faultPoint("split: common rows scaled");
    ownChanges.commit();
    faultPoint("split: own rows scaled");
    completePendingPriceRows(dm, abbrevPfo, listCode);
    // The count is the own table's rows in the range, not the number of Stock rows changed.
    return static_cast<int>(rows.size());
}

// The stock's PFOCODE from mainPFO, or nullopt for an unknown key.
std::optional<std::string> listCodeOf(Database &db, const std::string &abbrevPfo)
{
    Statement s(db, "SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = ?1");
    s.bind(1, Value(abbrevPfo));
    if (!s.step())
        return std::nullopt;
    return s.column(0).toText();
}

// Prices are multiplied by m / n. For example, n = 2 and m = 1 gives 0.5, so a close of 10 becomes
// 5. On every failure this returns 0.
int scaleStock(TQuillbarrowDataModule &dm,
               const std::string &abbrevPfo,
               DayNumber firstDay,
               DayNumber lastDay,
               double n,
               double m)
{
    if (!validShareNumber(n) || !validShareNumber(m)) {
        dm.notifier().error(kSplitsErrorCaption, "The numbers of shares must be greater than 0.");
        return 0;
    }
    int count = 0;
    try {
        const std::optional<std::string> listCode = listCodeOf(mainDatabaseOf(dm), abbrevPfo);
        if (!listCode) {
            dm.notifier().error(kSplitsErrorCaption, "Unable to locate abbreviation.");
            return 0;
        }
        // Pending days are brought into the own table before the lock is taken, so the scaling
        // sees them.
        finishPendingPriceRowsOf(dm, abbrevPfo);
        // The lock is held until the end of the try block, covering the whole scaling.
        const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
        const std::filesystem::path qb = stockQbPath(dm, *listCode, abbrevPfo);
        // A false result returns 0 without a message from this function.
        if (!dm.AddToStock1IfReqd(abbrevPfo, qb.string()))
            return 0;
        count = scaleStockAndCommonRows(dm, abbrevPfo, *listCode, firstDay, lastDay, m / n);
    } catch (const std::exception &e) {
        // An exception thrown before the assignment below leaves the count at 0.
        dm.notifier().error(kSplitsErrorCaption, exceptionText(e));
    }
    return count;
}

} // namespace

int ApplySplitCapitalisation(TQuillbarrowDataModule &dm,
                             const std::string &abbrevPfo,
                             DayNumber firstDay,
                             DayNumber lastDay,
                             double n,
                             double m)
{
    const int count = scaleStock(dm, abbrevPfo, firstDay, lastDay, n, m);
    // Shown on every run, even after a refusal or error, in which case it reads "Complete. 0 days
    // changed."
    dm.notifier().information("Splits / Capitalisations",
                              "Complete. " + std::to_string(count) + " days changed.");
    return count;
}

} // namespace qb
