// One day of a stock's prices deleted.
#include "view/stock_day_deletion.h"

#include <filesystem>

#include "analysis/stock_files.h"
#include "database/data_module.h"

namespace qb {

namespace {

// Marks the stock for recalculation before anything is deleted, so that a failure part way leaves
// it recalculated at its next showing rather than shown from states that no longer fit its table.
void markForRecalculation(TQuillbarrowDataModule &dm,
                          const std::string &abbrevPfo,
                          const std::filesystem::path &qb)
{
    Statement(dm.mainDatabase(), "UPDATE mainPFO SET CALCD = 0 WHERE ABBREVPFO = :sAbbrevPfo")
        .bind(":sAbbrevPfo", Value(abbrevPfo))
        .run();
    std::filesystem::remove(qb);
}

// Leaves Stock1 on the day's row of the stock's own table when it is there.
bool locateInOwnTable(TQuillbarrowDataModule &dm, const std::filesystem::path &table, DayNumber day)
{
    return std::filesystem::exists(table) && dm.OpenStock1(table.string())
           && dm.Stock1.Locate("STKDATE", {Value(day)});
}

// RECDATE and PRICE from the own table's last row, when the deleted day was RECDATE; left as they
// are when no row remains.
void takeLastRow(TQuillbarrowDataModule &dm,
                 const std::string &abbrevPfo,
                 DayNumber recDate,
                 DayNumber day)
{
    if (recDate != day || !dm.Stock1.Active())
        return;
    Table &stock = dm.Stock1;
    stock.Last();
    if (stock.IsEmpty())
        return;
    Statement(
        dm.mainDatabase(),
        "UPDATE mainPFO SET RECDATE = :dtDate, PRICE = :cuClose WHERE ABBREVPFO = :sAbbrevPfo")
        .bind(":dtDate", Value(stock.FieldByName("STKDATE").asDateTime()))
        .bind(":cuClose", Value(stock.FieldByName("CLOSE").asFloat()))
        .bind(":sAbbrevPfo", Value(abbrevPfo))
        .run();
}

} // namespace

StockDayDeletion DeleteStockDay(TQuillbarrowDataModule &dm,
                                const std::string &abbrevPfo,
                                DayNumber day)
{
    Statement stock(dm.mainDatabase(),
                    "SELECT PFOCODE, RECDATE FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    stock.bind(":sAbbrevPfo", Value(abbrevPfo));
    if (!stock.step())
        return StockDayDeletion::NoSuchDay;
    const std::string listCode = stock.column(0).toText();
    const DayNumber recDate = stock.column(1).isNull() ? 0 : stock.column(1).toFloat();
    const auto table = stockFilePath(dm.sDataDirectory, listCode, abbrevPfo, ".db");
    const auto qb = stockFilePath(dm.sDataDirectory, listCode, abbrevPfo, ".qb");
    if (!table || !qb)
        return StockDayDeletion::NoSuchDay;

    const StockLocks::Held held = dm.stockLocks().lock(abbrevPfo);
    Statement common(dm.mainDatabase(),
                     "SELECT 1 FROM Stock WHERE ABBREVPFO = :sAbbrevPfo AND STKDATE = :dtDate");
    common.bind(":sAbbrevPfo", Value(abbrevPfo)).bind(":dtDate", Value(day));
    const bool inCommon = common.step();
    const bool inOwn = locateInOwnTable(dm, *table, day);
    if (!inCommon && !inOwn)
        return StockDayDeletion::NoSuchDay;

    markForRecalculation(dm, abbrevPfo, *qb);
    if (inOwn)
        dm.Stock1.Delete();
    if (inCommon)
        Statement(dm.mainDatabase(),
                  "DELETE FROM Stock WHERE ABBREVPFO = :sAbbrevPfo AND STKDATE = :dtDate")
            .bind(":sAbbrevPfo", Value(abbrevPfo))
            .bind(":dtDate", Value(day))
            .run();
    if (inOwn)
        takeLastRow(dm, abbrevPfo, recDate, day);
    return StockDayDeletion::Deleted;
}

} // namespace qb
