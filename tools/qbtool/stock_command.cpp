// qbtool stock add: puts a stock into the stock list "mainPFO" with its last price, so that portfolios,
// transactions and alerts can be tried without a download. A test driver, as the download and the
// other-investment dialog are the program's ways to add stocks.
//   stock add --data-dir DIR LIST ABBREV DESCRIPTION PRICE DATE     DATE yyyymmdd, '.' decimals
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "platform/currency.h"

namespace qbtool {
namespace {

constexpr const char *kName = "stock";
constexpr const char *kUsage = "add --data-dir DIR LIST ABBREV DESCRIPTION PRICE DATE";

int runStock(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty() || args[0] != "add")
        return usageError(Command{kName, kUsage, "", {}});
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (args.size() != 5)
        return usageError(Command{kName, kUsage, "", {}});
    const std::optional<qb::Currency> price = qb::parseCurrency(args[3]);
    const std::optional<qb::DayNumber> date = qb::parseYyyymmdd(args[4]);
    if (!price || !date) {
        std::fprintf(stderr, "qbtool stock: PRICE must be an amount and DATE yyyymmdd\n");
        return 1;
    }
    DataModuleSession session(context, dir);
    qb::Table &stocks = session.dm().MainPFOTable;
    const std::string key = args[1] + args[0];
    if (stocks.Locate("ABBREVPFO", {qb::Value(key)})) {
        std::fprintf(stderr, "qbtool stock: %s is already in mainPFO\n", key.c_str());
        return 1;
    }
    stocks.Append();
    stocks.FieldByName("ABBREVPFO").setString(key);
    stocks.FieldByName("PFOCODE").setString(args[0]);
    stocks.FieldByName("ABBREV").setString(args[1]);
    stocks.FieldByName("DESCRIP").setString(args[2]);
    stocks.FieldByName("PRICE").setFloat(price->toDouble());
    stocks.FieldByName("RECDATE").setDateTime(*date);
    stocks.Post();
    std::printf("%s\n", key.c_str());
    return 0;
}

QB_COMMAND(kName,
           kUsage,
           "adds a stock with its last price to the stock list (a test driver)",
           runStock);

} // namespace
} // namespace qbtool
