// Moving one stock's data onto another.
#include "maintenance/stock_renaming.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "analysis/update_failures.h"
#include "database/data_module.h"
#include "database/pending_price_rows.h"
#include "database/portfolio_store.h"
#include "database/reconciliation.h"
#include "database/reply_day_spans.h"
#include "database/stock_summary.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb {
namespace {

constexpr const char *kSelectionError = "Stock Name Selection Error";

struct RenamedStockRow
{
    std::string abbrev, listCode;
};

std::optional<RenamedStockRow> findStockToRename(Database &db, const std::string &abbrevPfo)
{
    Statement s(db, "SELECT ABBREV, PFOCODE FROM mainPFO WHERE ABBREVPFO = ?1");
    s.bind(1, Value(abbrevPfo));
    if (!s.step())
        return std::nullopt;
    return RenamedStockRow{s.column(0).toText(), s.column(1).toText()};
}

// The from stock's days that move: every row of its own table, its pending days brought in first
// (none when it has no table), and the day from which its row asks for its days again.
struct FromStockDays
{
    std::vector<PriceTableRow> rows;
    std::optional<float> askAgainFrom;
};

FromStockDays fromStockDays(TQuillbarrowDataModule &dm,
                            const std::string &abbrevPfo,
                            const std::filesystem::path &qb)
{
    const StockFiles files = stockFilesOf(qb, abbrevPfo);
    if (std::filesystem::exists(files.tdf) && !dm.AddToStock1IfReqd(abbrevPfo, qb.string()))
        throw DatabaseError("The days waiting for " + abbrevPfo + " could not be brought in");
    FromStockDays days;
    if (!std::filesystem::exists(files.table))
        return days;
    Database from(files.table, Database::Mode::ReadOnly);
    Statement s(from,
                "SELECT " + priceTableColumns() + " FROM " + quoteName(kFileTableName)
                    + " ORDER BY STKDATE");
    while (s.step())
        days.rows.push_back(priceTableRow(s));
    days.askAgainFrom = askAgainFrom(mainDatabaseOf(dm), abbrevPfo, lastDayOf(from));
    return days;
}

// The rows that would change the to stock's table: those not equal in every column to its row of
// their date.
std::vector<PriceTableRow> rowsThatChange(Database &to, std::vector<PriceTableRow> rows)
{
    const std::vector<FieldDef> &fields = stockPriceTableDef().fields;
    std::string equal;
    for (std::size_t i = 0; i < fields.size(); ++i)
        equal += (i ? " AND " : "") + quoteName(fields[i].name) + " IS " + sqlParameter(i + 1);
    Statement same(to, "SELECT 1 FROM " + quoteName(kFileTableName) + " WHERE " + equal);
    std::erase_if(rows, [&](const PriceTableRow &row) {
        for (std::size_t i = 0; i < row.size(); ++i)
            same.bind(static_cast<int>(i + 1), row[i]);
        const bool unchanged = same.step();
        same.reset();
        return unchanged;
    });
    return rows;
}

// "Stock", "Trans" and the portfolio lines move to the to stock, within the caller's transaction.
void moveCommonRows(Database &db,
                    const std::string &from,
                    const std::string &to,
                    const RenamedStockRow &toRow)
{
    Statement(db,
              "DELETE FROM Stock WHERE ABBREVPFO = :to AND STKDATE IN "
              "(SELECT STKDATE FROM Stock WHERE ABBREVPFO = :from)")
        .bind(":to", Value(to))
        .bind(":from", Value(from))
        .run();
    for (const char *table : {"Stock", "Trans"}) {
        Statement(db,
                  std::string("UPDATE ") + table
                      + " SET ABBREV = :abbrev, ABBREVPFO = :to, PFOCODE = :code "
                        "WHERE ABBREVPFO = :from")
            .bind(":abbrev", Value(toRow.abbrev))
            .bind(":to", Value(to))
            .bind(":code", Value(toRow.listCode))
            .bind(":from", Value(from))
            .run();
    }
    movePortfolioLines(db, from, to, toRow.listCode);
}

// The from stock's rows merged into the to stock's table (open in Stock1) and "Stock", "Trans" and
// the portfolio lines moved: these rows, the to stock's RECDATE, DAY1 and PRICE, the days replies
// carried for the from stock and both stocks' holdings change in one transaction with the record of
// the merged rows, which the to stock's table commits after it; a to stock that gained or changed a
// day is then completed. The reconciliation's boxes go to `reports`.
void moveStock(TQuillbarrowDataModule &dm,
               const std::string &from,
               const std::string &to,
               const RenamedStockRow &toRow,
               const FromStockDays &fromDays,
               Notifier &reports)
{
    Database &own = dm.Stock1.database();
    Database &main = mainDatabaseOf(dm);
    Transaction ownChanges(own);
    const float lastDayBefore = lastDayOf(own);
    const std::vector<PriceTableRow> merged = rowsThatChange(own, fromDays.rows);
    writePriceTableRows(own, merged);
    {
        Transaction mainChanges(main);
        moveCommonRows(main, from, to, toRow);
        // The to stock's last price and day are its merged table's last day's: the from stock's, or a
        // later one of the to stock's own. Its DAY1 stays where either stock's row was left to ask
        // for days again, so that no day left out of a download is lost.
        takeLastDayOfTable(main, to, own, {lastDayBefore, {}, fromDays.askAgainFrom});
        // The from stock's days are the to stock's too: no earlier reply's day replaces them.
        copyReplyDays(main, from, to);
        // The trades moved: both stocks' rows and the to stock's portfolio lines (one where a
        // portfolio held both) show them at once, worked out as the reconciliation of the same
        // trades works them out, at the merged table's last price.
        for (const std::string &stock : {from, to})
            reconcileStockTransactions(main, reports, stock);
        recordPendingPriceRows(main, {to, toRow.listCode, merged});
        mainChanges.commit();
    }
    faultPoint("renaming: common rows moved");
    ownChanges.commit();
    faultPoint("renaming: rows merged");
    if (!merged.empty())
        completePendingPriceRows(dm, to, toRow.listCode);
}

} // namespace

bool ChangeStockName(TQuillbarrowDataModule &dm,
                     const std::string &sAbbrevPfoFrom,
                     const std::string &sAbbrevPfoTo)
{
    Notifier &notifier = dm.notifier();
    if (sAbbrevPfoFrom == sAbbrevPfoTo) {
        notifier.error(kSelectionError,
                       "The from and To stocks that have been selected are the same. Choose "
                       "different stocks.");
        return false;
    }
    try {
        Database &db = mainDatabaseOf(dm);
        const std::optional<RenamedStockRow> fromRow = findStockToRename(db, sAbbrevPfoFrom);
        if (!fromRow) {
            notifier.error(kSelectionError, "Unable to locate stock to change from.");
            return false;
        }
        const std::optional<RenamedStockRow> toRow = findStockToRename(db, sAbbrevPfoTo);
        if (!toRow) {
            notifier.error(kSelectionError, "Unable to locate stock to change to.");
            return false;
        }
        for (const std::string &stock : {sAbbrevPfoFrom, sAbbrevPfoTo})
            finishPendingPriceRowsOf(dm, stock);
        const TwoStockLocks held = lockInKeyOrder(dm.stockLocks(), sAbbrevPfoFrom, sAbbrevPfoTo);
        const std::filesystem::path fromQb = stockQbPath(dm, fromRow->listCode, sAbbrevPfoFrom);
        const std::filesystem::path toQb = stockQbPath(dm, toRow->listCode, sAbbrevPfoTo);
        const FromStockDays rows = fromStockDays(dm, sAbbrevPfoFrom, fromQb);
        if (!openStockForPrices(dm, sAbbrevPfoTo, toQb))
            throw DatabaseError("The table of " + sAbbrevPfoTo + " could not be opened");
        HeldReports reconciled; // told once nothing holds the database
        moveStock(dm, sAbbrevPfoFrom, sAbbrevPfoTo, *toRow, rows, reconciled);
        reconciled.passOn(notifier);
    } catch (const std::exception &e) {
        notifier.error("Change Name Error", exceptionText(e));
        return false;
    }
    notifier.information("Name Change", "Transaction and Stock data updated.");
    return true;
}

} // namespace qb
