// qbtool trans: enters a transaction, and saves and restores the transactions as Trans.xml.
//   trans add --data-dir DIR STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE]
// enters one transaction of a stock as the transaction dialog does: its entries read and its amounts
// worked out, the stock added to the portfolio when it lacks it, then the stock's holdings brought up
// to date. STOCK is the key (BHPASX), TYPE B, S, D or I, DATE yyyymmdd, '.' decimals. For a dividend
// PRICE is the gross dividend; for an instalment PRICE is the instalment's amount (QTY and COMMISSION
// are not stored then). With --portfolio the transaction belongs to that portfolio.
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
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/table_def.h"
#include "view/new_transaction.h"
#include "view/portfolio_lists.h"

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

// The dialog's three entries for the type, from the command's QTY, PRICE and COMMISSION.
void fillEntries(qb::TransactionEntries &entries, const std::vector<std::string> &args)
{
    const std::string &quantity = args[3], &price = args[4], &commission = args[5];
    switch (entries.type) {
    case qb::TransType::Buy:
    case qb::TransType::Sell:
        entries.entry2 = quantity;
        entries.entry3 = price;
        entries.entry4 = commission;
        break;
    case qb::TransType::Dividend: // no imputation credits, no tax deducted
        entries.entry2 = price;
        entries.entry3 = entries.entry4 = std::string(1, '0');
        break;
    case qb::TransType::Instalment:
        entries.entry2 = price;
        break;
    }
}

int add(Context &context, const std::filesystem::path &dir)
{
    std::vector<std::string> &args = context.args;
    const std::string portfolio = takeOption(args, "--portfolio").value_or("");
    if (args.size() != 6)
        return usage();
    const std::optional<qb::TransType> type = qb::transTypeFromCode(args[1]);
    const std::optional<qb::DayNumber> date = qb::parseYyyymmdd(args[2]);
    if (!type)
        return fail("TYPE must be B, S, D or I");
    if (!date)
        return fail("DATE must be yyyymmdd");

    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    if (!portfolio.empty()) {
        qb::Statement list(session.db(), "SELECT 1 FROM PFOList WHERE CODE = :sCode");
        list.bind(":sCode", qb::Value(portfolio));
        if (!list.step())
            return fail("no portfolio " + portfolio);
    }
    qb::TransactionEntries entries{args[0], *type, *date, {}, {}, {}, portfolio};
    fillEntries(entries, args);
    qb::PortfolioLists lists(dm);
    const std::optional<qb::TransactionAmounts> amounts = qb::EnterTransaction(dm, lists, entries);
    if (!amounts)
        return 1;
    std::printf("added %s %s %s EFFB4TAX %s\n",
                args[0].c_str(),
                args[1].c_str(),
                args[2].c_str(),
                qb::currencyText(amounts->effB4Tax).c_str());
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
