// Scaling a stock's prices over a range of days.
#include "maintenance/splits.h"

#include <cmath>
#include <filesystem>

#include "database/data_module.h"
#include "maintenance/module_access.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {
namespace {

constexpr const char *kSplitsErrorCaption = "Splits/Capitalisation Error";

bool validShareNumber(double v)
{
    return std::isfinite(v) && v > 0;
}

// The price times the factor, stored as the table keeps prices.
double scaled(double price, double factor)
{
    return Currency::fromDouble(price * factor).toDouble();
}

// Scales the days of the range in one transaction; the number of days changed.
int scaleRange(Database &table, DayNumber firstDay, DayNumber lastDay, double factor)
{
    const std::string name = quoteName(kFileTableName);
    Transaction t(table);
    Statement rows(table,
                   "SELECT rowid, OPEN, CLOSE, LOW, HIGH FROM " + name
                       + " WHERE STKDATE >= :first AND STKDATE <= :last ORDER BY STKDATE");
    rows.bind(":first", Value(firstDay)).bind(":last", Value(lastDay));
    Statement write(table,
                    "UPDATE " + name
                        + " SET OPEN = :open, CLOSE = :close, LOW = :low, HIGH = :high "
                          "WHERE rowid = :row");
    int count = 0;
    while (rows.step()) {
        write.bind(":open", Value(scaled(rows.columnDouble(1), factor)))
            .bind(":close", Value(scaled(rows.columnDouble(2), factor)))
            .bind(":low", Value(scaled(rows.columnDouble(3), factor)))
            .bind(":high", Value(scaled(rows.columnDouble(4), factor)))
            .bind(":row", Value(rows.columnInteger(0)))
            .run();
        ++count;
    }
    t.commit();
    return count;
}

std::optional<std::string> listCodeOf(Database &db, const std::string &abbrevPfo)
{
    Statement s(db, "SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = ?1");
    s.bind(1, Value(abbrevPfo));
    if (!s.step())
        return std::nullopt;
    return s.column(0).toText();
}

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
        const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
        const std::filesystem::path qb = stockQbPath(dm, *listCode, abbrevPfo);
        if (!dm.AddToStock1IfReqd(abbrevPfo, qb.string()))
            return 0;
        count = scaleRange(dm.Stock1.database(), firstDay, lastDay, m / n);
        markForRecalculation(dm, abbrevPfo, qb);
    } catch (const std::exception &e) {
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
    dm.notifier().information("Splits / Capitalisations",
                              "Complete. " + std::to_string(count) + " days changed.");
    return count;
}

} // namespace qb
