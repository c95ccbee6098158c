// qbtool price add: enters one day's prices of a stock as the price dialog does: its checks in their
// order, then the day in the stock's own price table, its last price, its recalculation and its
// holdings. Prints the refusal's text (exit 1) or "added".
//   price add --data-dir DIR STOCK DATE OPEN LOW HIGH CLOSE VOLUME    DATE yyyymmdd, '.' decimals
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "view/hand_entered_prices.h"

namespace qbtool {
namespace {

constexpr const char *kPriceName = "price";
constexpr const char *kPriceUsage = "add --data-dir DIR STOCK DATE OPEN LOW HIGH CLOSE VOLUME";

int runPrice(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty() || args[0] != "add")
        return usageError(Command{kPriceName, kPriceUsage, "", {}});
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (args.size() != 7)
        return usageError(Command{kPriceName, kPriceUsage, "", {}});
    // The dialog takes the date as the locale writes it.
    const std::optional<qb::DayNumber> day = qb::parseYyyymmdd(args[1]);
    const std::string date = day ? qb::formatDate(*day, context.locale) : args[1];

    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    if (!qb::findPricedStock(dm, args[0]))
        dm.notifier().error(args[0], "Unable to locate abbrevpfo for New prices");
    const std::optional<qb::Refusal> refusal
        = qb::AddDayPrices(dm, args[0], {date, args[2], args[3], args[4], args[5], args[6]});
    if (refusal) {
        std::printf("%s\n", refusal->text.c_str());
        return 1;
    }
    std::printf("added\n");
    return 0;
}

QB_COMMAND(
    kPriceName,
    kPriceUsage,
    "enters one day's prices of a stock as the price dialog does (checks, table, recalculation)",
    runPrice);

} // namespace
} // namespace qbtool
