// Rows on their way into a stock's own price table.
#include "database/pending_price_rows.h"

#include <filesystem>

#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/data_module.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"

namespace qb {

namespace {

const TableDef &pendingTableDef()
{
    // Built once, on first use: ABBREVPFO and PFOCODE, followed by every column of the stock price
    // table in that table's order.
    static const TableDef def = [] {
        TableDef d;
        d.name = kPendingPriceRowsTable;
        d.fields = {{"ABBREVPFO", FieldType::String, 20}, {"PFOCODE", FieldType::String, 10}};
        const std::vector<FieldDef> &prices = stockPriceTableDef().fields;
        d.fields.insert(d.fields.end(), prices.begin(), prices.end());
        return d;
    }();
    return def;
}

// "?first, ?first+1, ..." for count parameters.
std::string parameterList(std::size_t first, std::size_t count)
{
    // For example, first 3 and count 2 give "?3, ?4", and count 0 gives an empty string.
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += (i ? ", " : "") + sqlParameter(first + i);
    return list;
}

StockFiles filesOf(TQuillbarrowDataModule &dm, const std::string &abbrevPfo, const std::string &code)
{
    // stockFilePath gives no path when no file name can be formed from the list code and the
    // stock. That case becomes a FormatError, so the caller keeps the stock's record.
    const std::optional<std::filesystem::path> qb = stockFilePath(dm.sDataDirectory,
                                                                  code,
                                                                  abbrevPfo,
                                                                  ".qb");
    if (!qb)
        throw FormatError("No file can be named for the stock " + abbrevPfo + " of the list "
                          + code);
    return stockFilesOf(*qb, abbrevPfo);
}

// The stock's recorded rows in the order they were recorded (a later row of a date wins).
std::vector<PriceTableRow> recordedRows(Database &main, const std::string &abbrevPfo)
{
    // rowid order is the order of recording. When a date was recorded twice, its later row is
    // written last and wins through writePriceTableRows' upsert.
    Statement s(main,
                "SELECT " + priceTableColumns() + " FROM " + quoteName(kPendingPriceRowsTable)
                    + " WHERE ABBREVPFO = ?1 ORDER BY rowid");
    s.bind(1, Value(abbrevPfo));
    std::vector<PriceTableRow> rows;
    while (s.step())
        rows.push_back(priceTableRow(s));
    return rows;
}

} // namespace

std::string priceTableColumns()
{
    // The names follow stockPriceTableDef's order, so rows read and written with this list line up
    // position by position with PriceTableRow.
    std::string names;
    for (const FieldDef &field : stockPriceTableDef().fields)
        names += (names.empty() ? "" : ", ") + quoteName(field.name);
    return names;
}

PriceTableRow priceTableRow(const Statement &s)
{
    // Holds one value per result column; the caller's SELECT decides what those columns are.
    PriceTableRow row(static_cast<std::size_t>(s.columnCount()));
    for (int i = 0; i < s.columnCount(); ++i)
        row[static_cast<std::size_t>(i)] = s.column(i);
    return row;
}

void recordPendingPriceRows(Database &main, const PendingPriceRows &pending)
{
    // With no rows, nothing is written and the table is not created.
    if (pending.rows.empty())
        return;
    Transaction t(main);
    // The table is created on demand inside the caller's transaction, so it exists only while rows
    // are waiting.
    if (!tableExists(main, kPendingPriceRowsTable))
        createTable(main, pendingTableDef());
    const std::size_t columns = stockPriceTableDef().fields.size();
    Statement insert(main,
                     "INSERT INTO " + quoteName(kPendingPriceRowsTable) + " (ABBREVPFO, PFOCODE, "
                         + priceTableColumns() + ") VALUES (" + parameterList(1, columns + 2) + ")");
    for (const PriceTableRow &row : pending.rows) {
        insert.bind(1, Value(pending.abbrevPfo)).bind(2, Value(pending.listCode));
        for (std::size_t i = 0; i < row.size(); ++i)
            insert.bind(static_cast<int>(i + 3), row[i]);
        insert.run();
    }
    t.commit();
}

void writePriceTableRows(Database &own, const std::vector<PriceTableRow> &rows)
{
    const std::vector<FieldDef> &fields = stockPriceTableDef().fields;
    std::string assignments;
    for (std::size_t i = 1; i < fields.size(); ++i) // all but STKDATE, the key
        assignments += (i > 1 ? ", " : "") + quoteName(fields[i].name) + " = excluded."
                       + quoteName(fields[i].name);
    // A row whose STKDATE is already in the table has every other column replaced by the new
    // values; a row with a new date is inserted.
    Statement replace(own,
                      "INSERT INTO " + quoteName(kFileTableName) + " (" + priceTableColumns()
                          + ") VALUES (" + parameterList(1, fields.size())
                          + ") ON CONFLICT (STKDATE) DO UPDATE SET " + assignments);
    for (const PriceTableRow &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            replace.bind(static_cast<int>(i + 1), row[i]);
        replace.run();
    }
}

void completePendingPriceRows(TQuillbarrowDataModule &dm,
                              const std::string &abbrevPfo,
                              const std::string &listCode)
{
    const StockFiles files = filesOf(dm, abbrevPfo, listCode);
    // The .qb is removed before the main database is touched. If the removal throws, the record
    // stays and the next start tries the stock again.
    std::filesystem::remove(files.qb);
    // A .tdf that holds received days, or cannot be read, stays for the recalculation, which applies
    // its days or keeps it aside.
    if (!readPendingListFile(files.tdf).daysMayWait())
        std::filesystem::remove(files.tdf);
    faultPoint("pending price rows: state files removed");
    Database &main = dm.mainDatabase();
    Transaction t(main);
    // CALCD is cleared in the same transaction that drops the stock's record, so the two changes
    // commit together.
    Statement(main, "UPDATE mainPFO SET CALCD = 0 WHERE ABBREVPFO = ?1")
        .bind(1, Value(abbrevPfo))
        .run();
    if (tableExists(main, kPendingPriceRowsTable)) {
        Statement(main, "DELETE FROM " + quoteName(kPendingPriceRowsTable) + " WHERE ABBREVPFO = ?1")
            .bind(1, Value(abbrevPfo))
            .run();
        // Gone when nothing waits, as it is between the routines' runs.
        if (rowCount(main, kPendingPriceRowsTable) == 0)
            dropTable(main, kPendingPriceRowsTable);
    }
    t.commit();
}

void finishPendingPriceRowsOf(TQuillbarrowDataModule &dm, const std::string &abbrevPfo)
{
    Database &main = dm.mainDatabase();
    // No table means no stock has rows waiting.
    if (!tableExists(main, kPendingPriceRowsTable))
        return;
    Statement code(main,
                   "SELECT PFOCODE FROM " + quoteName(kPendingPriceRowsTable)
                       + " WHERE ABBREVPFO = ?1 LIMIT 1");
    code.bind(1, Value(abbrevPfo));
    // Any one row gives the list code, since recordPendingPriceRows binds the same code to every
    // row of a stock.
    if (!code.step())
        return;
    const std::string listCode = code.column(0).toText();
    code.reset();
    // The lock is held until the function returns, covering the table's write and the completion.
    const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
    const StockFiles files = filesOf(dm, abbrevPfo, listCode);
    const std::vector<PriceTableRow> rows = recordedRows(main, abbrevPfo);
    // A table that cannot be opened becomes a DatabaseError, so the stock keeps its record.
    if (!dm.OpenStock1(files.table.string()))
        throw DatabaseError("The table " + files.table.string() + " could not be opened");
    Transaction t(dm.Stock1.database());
    writePriceTableRows(dm.Stock1.database(), rows);
    // The stock's table commits before the completion. If the completion then throws, the same
    // rows are written again at the next start, and the upsert just rewrites them.
    t.commit();
    completePendingPriceRows(dm, abbrevPfo, listCode);
}

std::vector<std::string> finishPendingPriceRows(TQuillbarrowDataModule &dm)
{
    Database &main = dm.mainDatabase();
    std::vector<std::string> stocks, finished;
    if (!tableExists(main, kPendingPriceRowsTable))
        return finished;
    {
        // The stocks are collected first, and the statement ends at the brace before any stock is
        // finished, since finishing the last stock drops the table.
        Statement s(main,
                    "SELECT DISTINCT ABBREVPFO FROM " + quoteName(kPendingPriceRowsTable)
                        + " ORDER BY ABBREVPFO");
        while (s.step())
            stocks.push_back(s.column(0).toText());
    }
    for (const std::string &abbrevPfo : stocks) {
        // One stock's failure is reported and the loop goes on; only the stocks that finished are
        // returned.
        try {
            finishPendingPriceRowsOf(dm, abbrevPfo);
            finished.push_back(abbrevPfo);
        } catch (const std::exception &e) {
            dm.notifier().error("Quillbarrow Data Module Creation Error",
                                "The new prices of " + abbrevPfo
                                    + " could not be written into its table: " + exceptionText(e)
                                    + ". They are kept and written at the next start.");
        }
    }
    return finished;
}

} // namespace qb
