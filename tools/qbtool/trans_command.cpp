// qbtool trans: enters a transaction, and saves and restores the transactions as Trans.xml.
//   trans add --data-dir DIR STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE]
// enters one transaction of a stock, with its amounts worked out as the transaction dialog works them
// out, then brings the stock's holdings up to date (a test driver until the dialog exists). STOCK is the
// key (BHPASX), TYPE B, S, D or I, DATE yyyymmdd, '.' decimals. For a dividend PRICE is the dividend;
// for an instalment PRICE is the instalment's amount (QTY and COMMISSION are not stored then). With
// --portfolio the transaction belongs to that portfolio, which gets the stock when it lacks it.
//   trans save --data-dir DIR [--from-paradox FILE] [XML]   the Trans table, or the old program's
//                                                          table file, to XML (Trans.xml)
//   trans restore --data-dir DIR [XML]                      appends the transactions of XML
//   trans rename-restore --data-dir DIR                     sets Trans aside to restore Trans.xml at
//                                                          the next start (asks; --yes/--no answer)
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "database/trans_xml.h"
#include "database/transaction_amounts.h"
#include "platform/currency.h"
#include "platform/locale_format.h"
#include "platform/table_def.h"

namespace qbtool {
namespace {

constexpr const char *kName = "trans";
constexpr const char *kUsage
    = "add|save|restore|rename-restore --data-dir DIR ...\n"
      "      add STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE] | "
      "save [--from-paradox FILE] [XML] | restore [XML] | rename-restore";

int usage()
{
    return usageError(Command{kName, kUsage, "", {}});
}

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

int add(Context &context, const std::filesystem::path &dir)
{
    std::vector<std::string> &args = context.args;
    const std::string portfolio = takeOption(args, "--portfolio").value_or("");
    if (args.size() != 6)
        return usage();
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

// XML as given, else Trans.xml of the data directory.
std::string xmlPath(DataModuleSession &session, const std::vector<std::string> &args)
{
    std::string xml = args.empty() ? std::string(qb::kTransXmlFile) : args[0];
    if (args.empty())
        session.dm().MakeDataPath(xml);
    return xml;
}

int save(Context &context, const std::filesystem::path &dir)
{
    std::optional<std::string> oldFile = takeOption(context.args, "--from-paradox");
    if (context.args.size() > 1)
        return usage();
    DataModuleSession session(context, dir);
    std::string table = "Trans.db";
    session.dm().MakeDataPath(table);
    const std::string xml = xmlPath(session, context.args);
    if (!session.dm().SaveTransTable(oldFile.value_or(table), xml))
        return 1;
    std::printf("Saved to %s\n", xml.c_str());
    return 0;
}

int restore(Context &context, const std::filesystem::path &dir)
{
    if (context.args.size() > 1)
        return usage();
    DataModuleSession session(context, dir);
    const std::string xml = xmlPath(session, context.args);
    if (!std::filesystem::exists(xml))
        return fail("no file " + xml);
    const std::int64_t before = qb::rowCount(session.db(), qb::kTransTable);
    if (!session.dm().RestoreTransTable(xml))
        return 1;
    std::printf("restored %lld transactions\n",
                static_cast<long long>(qb::rowCount(session.db(), qb::kTransTable) - before));
    return 0;
}

int renameRestore(Context &context, const std::filesystem::path &dir)
{
    if (!context.args.empty())
        return usage();
    DataModuleSession session(context, dir);
    session.dm().RenameRestoreTransTable();
    if (!session.endRequested())
        return 1;
    if (qb::tableExists(session.db(), qb::kTransTable))
        return fail("Trans could not be set aside");
    std::printf("Trans set aside as LastTrans\n");
    return 0;
}

int runTrans(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty())
        return usage();
    const std::string action = args[0];
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (action == "add")
        return add(context, dir);
    if (action == "save")
        return save(context, dir);
    if (action == "restore")
        return restore(context, dir);
    if (action == "rename-restore")
        return renameRestore(context, dir);
    return usage();
}

QB_COMMAND(kName,
           kUsage,
           "enters a transaction; saves and restores the transactions as Trans.xml",
           runTrans);

} // namespace
} // namespace qbtool
