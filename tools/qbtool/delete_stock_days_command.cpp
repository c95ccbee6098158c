// qbtool delete-stock-days: deletes the days of the common price table strictly between two dates.
//   delete-stock-days --data-dir DIR AFTER BEFORE      dates yyyymmdd; prints "deleted <n> rows"
#include <cstdio>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "platform/day_number.h"
#include "platform/table_def.h"

namespace qbtool {
namespace {

constexpr const char *kDeleteStockDaysName = "delete-stock-days";
constexpr const char *kDeleteStockDaysUsage = "--data-dir DIR AFTER BEFORE   (yyyymmdd, both kept)";

// Both dates are checked before the session opens, so malformed dates exit with status 2 without
// opening the data module.
int runDeleteStockDays(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 2)
        return usageError(Command{kDeleteStockDaysName, kDeleteStockDaysUsage, "", {}});
    const std::optional<qb::DayNumber> after = qb::parseYyyymmdd(context.args[0]);
    const std::optional<qb::DayNumber> before = qb::parseYyyymmdd(context.args[1]);
    if (!after || !before) {
        std::fprintf(stderr, "qbtool %s: AFTER and BEFORE must be yyyymmdd\n", kDeleteStockDaysName);
        return 2;
    }
    DataModuleSession session(context, dir);
    // The row count is taken before deleting, and the difference is reported: 500 rows before and
    // 470 after print "deleted 30 rows".
    const std::int64_t rows = qb::rowCount(session.db(), qb::kStockTable);
    // Only a return of exactly 1 counts as success; any other value exits 1 without printing a
    // count.
    if (session.dm().DeleteStockBetweenDates(*after, *before) != 1)
        return 1;
    std::printf("deleted %lld rows\n",
                static_cast<long long>(rows - qb::rowCount(session.db(), qb::kStockTable)));
    return 0;
}

QB_COMMAND(kDeleteStockDaysName,
           kDeleteStockDaysUsage,
           "deletes the common price table's days between two dates",
           runDeleteStockDays);

} // namespace
} // namespace qbtool
