// qbtool copy-to-stock-tables, copy-to-common and last-days: the copies between the common price table
// and the stocks' own tables, and every stock's last day.
//   copy-to-stock-tables --data-dir DIR               "Loading <key>" per stock, then
//                                                     "written <n> unchanged <u>"
//   copy-to-common --data-dir DIR --from yyyymmdd     the same for the days after the date
//   last-days --data-dir DIR                          "<ABBREVPFO> <yyyymmdd>" per stock
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/table_copies.h"
#include "platform/day_number.h"

namespace qbtool {
namespace {

void printCounts(const qb::CopyCounts &counts)
{
    std::printf("written %d unchanged %d\n", counts.written, counts.unchanged);
}

int runCopyToStockTables(Context &context)
{
    const Command self{"copy-to-stock-tables", "--data-dir DIR", "", {}};
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return usageError(self);
    DataModuleSession session(context, dir);
    printCounts(qb::CopyAllStockData(session.dm(), context.progress));
    return 0;
}

int runCopyToCommon(Context &context)
{
    const Command self{"copy-to-common", "--data-dir DIR --from yyyymmdd", "", {}};
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 2 || context.args[0] != "--from")
        return usageError(self);
    const std::optional<qb::DayNumber> from = qb::parseYyyymmdd(context.args[1]);
    if (!from)
        return usageError(self);
    DataModuleSession session(context, dir);
    printCounts(qb::CopyFromMultipleToSingle(session.dm(), context.progress, *from, *from));
    return 0;
}

int runLastDays(Context &context)
{
    const Command self{"last-days", "--data-dir DIR", "", {}};
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return usageError(self);
    DataModuleSession session(context, dir);
    std::vector<qb::StockLastDay> days;
    if (!qb::GetLastDaysData(session.dm(), &days))
        return 1;
    for (const qb::StockLastDay &stock : days)
        std::printf("%s %s\n", stock.abbrevPfo.c_str(), qb::yyyymmdd(stock.day).c_str());
    return 0;
}

QB_COMMAND("copy-to-stock-tables",
           "--data-dir DIR",
           "copies the common price table into the stocks' own tables",
           runCopyToStockTables);
QB_COMMAND("copy-to-common",
           "--data-dir DIR --from yyyymmdd",
           "copies the stocks' own days after the date into the common price table",
           runCopyToCommon);
QB_COMMAND("last-days",
           "--data-dir DIR",
           "sets every stock's last day from both price tables and prints it",
           runLastDays);

} // namespace
} // namespace qbtool
