// Moving one stock's data onto another.
#include "maintenance/stock_renaming.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/data_module.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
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

using OwnTableRow = std::vector<Value>;

// The price table's columns in table order, quoted and joined.
std::string priceColumns()
{
    std::string names;
    for (const FieldDef &field : stockPriceTableDef().fields)
        names += (names.empty() ? "" : ", ") + quoteName(field.name);
    return names;
}

// Every row of the from stock's own table, its pending days brought in first; none when it has no
// table.
std::vector<OwnTableRow> fromStockRows(TQuillbarrowDataModule &dm,
                                       const std::string &abbrevPfo,
                                       const std::filesystem::path &qb)
{
    const StockFiles files = stockFilesOf(qb, abbrevPfo);
    if (std::filesystem::exists(files.tdf) && !dm.AddToStock1IfReqd(abbrevPfo, qb.string()))
        throw DatabaseError("The days waiting for " + abbrevPfo + " could not be brought in");
    std::vector<OwnTableRow> rows;
    if (!std::filesystem::exists(files.table))
        return rows;
    Database from(files.table, Database::Mode::ReadOnly);
    Statement s(from,
                "SELECT " + priceColumns() + " FROM " + quoteName(kFileTableName)
                    + " ORDER BY STKDATE");
    while (s.step()) {
        OwnTableRow row(static_cast<std::size_t>(s.columnCount()));
        for (int i = 0; i < s.columnCount(); ++i)
            row[static_cast<std::size_t>(i)] = s.column(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Merges the rows into the to stock's table in one transaction: a row replaces the row of its date
// unless that row is equal in every column. True when a row was written.
bool mergeInto(Database &to, const std::vector<OwnTableRow> &rows)
{
    const std::vector<FieldDef> &fields = stockPriceTableDef().fields;
    std::string parameters, equal;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        parameters += (i ? ", " : "") + sqlParameter(i + 1);
        equal += (i ? " AND " : "") + quoteName(fields[i].name) + " IS " + sqlParameter(i + 1);
    }
    const std::string table = quoteName(kFileTableName);
    Transaction t(to);
    Statement same(to, "SELECT 1 FROM " + table + " WHERE " + equal);
    Statement replace(to,
                      "INSERT OR REPLACE INTO " + table + " (" + priceColumns() + ") VALUES ("
                          + parameters + ")");
    bool changed = false;
    for (const OwnTableRow &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            same.bind(static_cast<int>(i + 1), row[i]);
        const bool unchanged = same.step();
        same.reset();
        if (unchanged)
            continue;
        for (std::size_t i = 0; i < row.size(); ++i)
            replace.bind(static_cast<int>(i + 1), row[i]);
        replace.run();
        changed = true;
    }
    t.commit();
    return changed;
}

// "Stock" and "Trans" move to the to stock in one transaction.
void moveCommonRows(Database &db,
                    const std::string &from,
                    const std::string &to,
                    const RenamedStockRow &toRow)
{
    Transaction t(db);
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
    t.commit();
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
        // Always in the same order, so that two routines taking both never wait on each other.
        const bool fromFirst = sAbbrevPfoFrom < sAbbrevPfoTo;
        const StockLocks::Held first = dm.stockLocks().lock(fromFirst ? sAbbrevPfoFrom
                                                                      : sAbbrevPfoTo);
        const StockLocks::Held second = dm.stockLocks().lock(fromFirst ? sAbbrevPfoTo
                                                                       : sAbbrevPfoFrom);
        const std::filesystem::path fromQb = stockQbPath(dm, fromRow->listCode, sAbbrevPfoFrom);
        const std::filesystem::path toQb = stockQbPath(dm, toRow->listCode, sAbbrevPfoTo);
        const std::vector<OwnTableRow> rows = fromStockRows(dm, sAbbrevPfoFrom, fromQb);
        if (!openStockForPrices(dm, sAbbrevPfoTo, toQb))
            throw DatabaseError("The table of " + sAbbrevPfoTo + " could not be opened");
        if (mergeInto(dm.Stock1.database(), rows))
            markForRecalculation(dm, sAbbrevPfoTo, toQb);
        moveCommonRows(db, sAbbrevPfoFrom, sAbbrevPfoTo, *toRow);
    } catch (const std::exception &e) {
        notifier.error("Change Name Error", exceptionText(e));
        return false;
    }
    notifier.information("Name Change", "Transaction and Stock data updated.");
    return true;
}

} // namespace qb
