// qbtool trans add: enters one transaction of a stock, with its amounts worked out as the transaction
// dialog works them out, then brings the stock's holdings up to date. A test driver until the dialog
// exists.
//   trans add --data-dir DIR STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE]
// STOCK is the key (BHPASX), TYPE B, S, D or I, DATE yyyymmdd, '.' decimals. For a dividend PRICE is the
// dividend; for an instalment PRICE is the instalment's amount (QTY and COMMISSION are not stored then).
// With --portfolio the transaction belongs to that portfolio, which gets the stock when it lacks it.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "platform/currency.h"
#include "platform/locale_format.h"

namespace qbtool {
namespace {

constexpr const char *kName = "trans";
constexpr const char *kUsage
    = "add --data-dir DIR STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE]";

std::optional<std::string> takeOption(std::vector<std::string> &args, const std::string &name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name)
            continue;
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return value;
    }
    return std::nullopt;
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "qbtool trans: %s\n", what.c_str());
    return 1;
}

int runTrans(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty() || args[0] != "add")
        return usageError(Command{kName, kUsage, "", {}});
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::string portfolio = takeOption(args, "--portfolio").value_or("");
    if (args.size() != 6)
        return usageError(Command{kName, kUsage, "", {}});
    const std::string &stock = args[0];
    const std::optional<qb::TransType> type = qb::transTypeFromCode(args[1]);
    const std::optional<qb::DayNumber> date = qb::parseYyyymmdd(args[2]);
    const std::optional<long long> quantity = qb::parseInteger(args[3]);
    const std::optional<qb::Currency> price = qb::parseCurrency(args[4]);
    const std::optional<qb::Currency> commission = qb::parseCurrency(args[5]);
    if (!type)
        return fail("TYPE must be B, S, D or I");
    if (!date)
        return fail("DATE must be yyyymmdd");
    if (!quantity || !price || !commission)
        return fail("QTY must be a whole number, PRICE and COMMISSION amounts");

    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    if (!dm.MainPFOTable.Locate("ABBREVPFO", {qb::Value(stock)}))
        return fail("no stock " + stock + " in mainPFO");
    const std::string listCode = dm.MainPFOTable.FieldByName("PFOCODE").asString();
    const std::string abbrev = dm.MainPFOTable.FieldByName("ABBREV").asString();
    if (!portfolio.empty()) {
        if (!dm.PFOListTable.Locate("CODE", {qb::Value(portfolio)}))
            return fail("no portfolio " + portfolio);
        if (!dm.PortfolioContents.Locate("ABBREVPFO;PFO", {qb::Value(stock), qb::Value(portfolio)})
            && dm.NewPortfolioAbbrev(portfolio, stock) != 0)
            return 1;
    }

    const bool trade = *type == qb::TransType::Buy || *type == qb::TransType::Sell;
    const qb::TransactionAmounts amounts = qb::transactionAmounts(*type,
                                                                  *quantity,
                                                                  *price,
                                                                  *commission,
                                                                  *price);
    qb::Table &trans = dm.TransactionTable;
    trans.Append();
    trans.FieldByName("TRNDATE").setDateTime(*date);
    trans.FieldByName("PFOCODE").setString(listCode);
    trans.FieldByName("ABBREV").setString(abbrev);
    trans.FieldByName("ABBREVPFO").setString(stock);
    trans.FieldByName("TRANSTYPE").setString(args[1]);
    if (trade) {
        trans.FieldByName("QUANTITY").setInteger(*quantity);
        trans.FieldByName("COMM").setFloat(commission->toDouble());
    }
    if (*type == qb::TransType::Dividend)
        trans.FieldByName("DIVIDEND").setFloat(price->toDouble());
    else
        trans.FieldByName("UNITPRICE").setFloat(price->toDouble());
    if (*type == qb::TransType::Sell)
        trans.FieldByName("SOLDFOR").setFloat(amounts.soldFor.toDouble());
    else if (*type != qb::TransType::Dividend)
        trans.FieldByName("BOUGHTFOR").setFloat(amounts.boughtFor.toDouble());
    trans.FieldByName("EFFB4TAX").setFloat(amounts.effB4Tax.toDouble());
    trans.FieldByName("AUXPFOCODE").setString(portfolio);
    trans.Post();
    dm.ReconcileStockTransactions(stock);
    std::printf("added %s %s %s EFFB4TAX %s\n",
                stock.c_str(),
                args[1].c_str(),
                args[2].c_str(),
                qb::currencyText(amounts.effB4Tax).c_str());
    return 0;
}

QB_COMMAND(kName,
           kUsage,
           "enters a transaction of a stock and brings its holdings up to date",
           runTrans);

} // namespace
} // namespace qbtool
