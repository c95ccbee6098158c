// qbtool trans: enters a transaction, and saves and restores the transactions as Trans.xml.
//   trans add --data-dir DIR STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE]
// enters one transaction of a stock as the transaction dialog does: its entries read and its amounts
// worked out, the stock added to the portfolio when it lacks it, then the stock's holdings brought up
// to date. STOCK is the key (BHPASX), TYPE B, S, D or I, DATE yyyymmdd, '.' decimals. For a dividend
// PRICE is the gross dividend; for an instalment PRICE is the instalment's amount (QTY and COMMISSION
// are not stored then). With --portfolio the transaction belongs to that portfolio. A transaction the
// rule of the Trans table refuses (a day outside 1900 to 2100, a negative quantity or unit price) is
// reported as the dialog reports it, with exit status 1.
//   trans save --data-dir DIR [--from-paradox FILE] [XML]   the Trans table, or the old program's
//                                                          table file, to XML (Trans.xml)
//   trans restore --data-dir DIR [XML]                      appends the transactions of XML; exit
//                                                          status 1 after any error reported
// FILE and XML are relative to the working directory; without XML, Trans.xml of the data directory.
//   trans rename-restore --data-dir DIR                     sets Trans aside to restore Trans.xml at
//                                                          the next start (asks; --yes/--no answer)
//   trans edit --data-dir DIR INDEX FIELD VALUE   edits one column of the transaction as the Financial
//                                                 grid does (FIELD its column: TrnDate, Dividend,
//                                                 Quantity, UnitPrice, Comm, ImpCredit, TaxDeducted;
//                                                 a date yyyymmdd, '.' decimals); prints
//                                                 "BOUGHTFOR b SOLDFOR s EFFB4TAX e" ("NULL" for none),
//                                                 or the refusal on stderr with exit status 1
//   trans delete --data-dir DIR INDEX             deletes the transaction
//   trans allot --data-dir DIR INDEX CODE         allots the transaction to the user portfolio CODE,
//                                                 which gets the transaction's stock when it lacks it
#include <cstdio>
#include <string>
#include <strings.h>

#include "command.h"
#include "data_module_session.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "database/trans_xml.h"
#include "options.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/locale_format.h"
#include "platform/notifier.h"
#include "platform/table_def.h"
#include "view/new_transaction.h"
#include "view/portfolio_lists.h"
#include "view/transaction_allocation.h"
#include "view/transaction_grid.h"

namespace qbtool {
namespace {

constexpr const char *kTransName = "trans";
constexpr const char *kTransUsage
    = "add|save|restore|rename-restore|edit|delete|allot --data-dir DIR ...\n"
      "      add STOCK TYPE DATE QTY PRICE COMMISSION [--portfolio CODE] | "
      "save [--from-paradox FILE] [XML] | restore [XML] | rename-restore | "
      "edit INDEX FIELD VALUE | delete INDEX | allot INDEX CODE";

int transUsageError()
{
    return usageError(Command{kTransName, kTransUsage, "", {}});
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
        return transUsageError();
    const std::optional<qb::TransType> type = qb::transTypeFromCode(args[1]);
    const std::optional<qb::DayNumber> date = qb::parseYyyymmdd(args[2]);
    if (!type)
        return fail("TYPE must be B, S, D or I");
    if (!date)
        return fail("DATE must be yyyymmdd");

    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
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
    return watching.errors() == 0 ? 0 : 1;
}

// The file given, relative to the working directory (taken before the session enters the data
// directory); nullopt for none.
std::optional<std::string> givenFile(const std::optional<std::string> &given)
{
    if (!given)
        return std::nullopt;
    return std::filesystem::absolute(*given).string();
}

// XML as given, else Trans.xml of the data directory.
std::string xmlPath(DataModuleSession &session, const std::optional<std::string> &given)
{
    std::string xml = given.value_or(qb::kTransXmlFile);
    session.dm().MakeDataPath(xml);
    return xml;
}

std::optional<std::string> xmlArgument(const std::vector<std::string> &args)
{
    return givenFile(args.empty() ? std::nullopt : std::optional(args[0]));
}

int save(Context &context, const std::filesystem::path &dir)
{
    const std::optional<std::string> oldFile = givenFile(takeOption(context.args, "--from-paradox"));
    if (context.args.size() > 1)
        return transUsageError();
    const std::optional<std::string> given = xmlArgument(context.args);
    DataModuleSession session(context, dir);
    std::string table = "Trans.db";
    session.dm().MakeDataPath(table);
    const std::string xml = xmlPath(session, given);
    if (!session.dm().SaveTransTable(oldFile.value_or(table), xml))
        return 1;
    std::printf("Saved to %s\n", xml.c_str());
    return 0;
}

int restore(Context &context, const std::filesystem::path &dir)
{
    if (context.args.size() > 1)
        return transUsageError();
    const std::optional<std::string> given = xmlArgument(context.args);
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    const std::string xml = xmlPath(session, given);
    if (!std::filesystem::exists(xml))
        return fail("no file " + xml);
    const std::int64_t before = qb::rowCount(session.db(), qb::kTransTable);
    if (!session.dm().RestoreTransTable(xml))
        return 1;
    std::printf("restored %lld transactions\n",
                static_cast<long long>(qb::rowCount(session.db(), qb::kTransTable) - before));
    // The working out of the holdings reports what it cannot reckon with (an unknown type).
    return watching.errors() == 0 ? 0 : 1;
}

int renameRestore(Context &context, const std::filesystem::path &dir)
{
    if (!context.args.empty())
        return transUsageError();
    DataModuleSession session(context, dir);
    session.dm().RenameRestoreTransTable();
    if (!session.endRequested())
        return 1;
    if (qb::tableExists(session.db(), qb::kTransTable))
        return fail("Trans could not be set aside");
    std::printf("Trans set aside as LastTrans\n");
    return 0;
}

// The value as the grid takes it in the data module's locale: a date in the locale's order, the
// locale's decimal point.
std::optional<std::string> gridText(const std::string &field,
                                    std::string value,
                                    const qb::LocaleFormat &locale)
{
    if (field.size() == 7 && ::strncasecmp(field.c_str(), "TrnDate", 7) == 0) {
        const std::optional<qb::DayNumber> day = qb::parseYyyymmdd(value);
        if (!day)
            return std::nullopt;
        return qb::formatDate(*day, locale);
    }
    for (char &c : value)
        if (c == '.')
            c = locale.decimalSeparator;
    return value;
}

std::string storedAmount(const qb::Value &v)
{
    return v.isNull() ? "NULL" : qb::currencyText(qb::Currency::fromDouble(v.toFloat()));
}

int edit(Context &context, const std::filesystem::path &dir)
{
    const std::vector<std::string> &args = context.args;
    if (args.size() != 3)
        return transUsageError();
    const std::optional<std::int32_t> index = parseInt32(args[0]);
    if (!index)
        return fail("INDEX must be a whole number");
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    const std::optional<std::string> text = gridText(args[1], args[2], dm.locale());
    if (!text)
        return fail("a date must be yyyymmdd");
    const int year = qb::dateFromDayNumber(context.clock.now()).year;
    if (const auto refusal = qb::editTransactionField(dm, *index, args[1], *text, year)) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        return 1;
    }
    qb::Statement row(session.db(),
                      "SELECT BOUGHTFOR, SOLDFOR, EFFB4TAX FROM Trans WHERE \"INDEX\" = :iIndex");
    row.bind(":iIndex", qb::Value(*index));
    if (!row.step())
        return fail("the transaction is gone");
    std::printf("BOUGHTFOR %s SOLDFOR %s EFFB4TAX %s\n",
                storedAmount(row.column(0)).c_str(),
                storedAmount(row.column(1)).c_str(),
                storedAmount(row.column(2)).c_str());
    return 0;
}

int remove(Context &context, const std::filesystem::path &dir)
{
    if (context.args.size() != 1)
        return transUsageError();
    const std::optional<std::int32_t> index = parseInt32(context.args[0]);
    if (!index)
        return fail("INDEX must be a whole number");
    DataModuleSession session(context, dir);
    if (!qb::deleteTransaction(session.dm(), *index))
        return fail("no transaction " + context.args[0]);
    std::printf("deleted %d\n", *index);
    return 0;
}

int allot(Context &context, const std::filesystem::path &dir)
{
    const std::vector<std::string> &args = context.args;
    if (args.size() != 2)
        return transUsageError();
    const std::optional<std::int32_t> index = parseInt32(args[0]);
    if (!index)
        return fail("INDEX must be a whole number");
    DataModuleSession session(context, dir);
    const std::optional<qb::ListRow> portfolio = qb::findListByCode(session.db(), args[1]);
    if (!portfolio || portfolio->service != qb::ServiceKind::UserPortfolio)
        return fail("no user portfolio " + args[1]);
    qb::PortfolioLists lists(session.dm());
    if (!qb::allotTransaction(session.dm(), lists, *index, portfolio->code))
        return fail("no transaction " + args[0]);
    std::printf("allotted %d to %s\n", *index, portfolio->code.c_str());
    return 0;
}

int runTrans(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty())
        return transUsageError();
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
    if (action == "edit")
        return edit(context, dir);
    if (action == "delete")
        return remove(context, dir);
    if (action == "allot")
        return allot(context, dir);
    return transUsageError();
}

QB_COMMAND(kTransName,
           kTransUsage,
           "enters, edits, deletes and allots transactions; saves and restores them as Trans.xml",
           runTrans);

} // namespace
} // namespace qbtool
