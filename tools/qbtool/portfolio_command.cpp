// qbtool portfolio: makes, fills, empties, deletes and lists the portfolios of a data directory through
// the data module's operations (the same ones the stock view calls).
//   portfolio new --data-dir DIR [--selection|--other] DESCRIPTION   prints the new code
//   portfolio add --data-dir DIR CODE STOCK                          STOCK is the key, e.g. BHPASX
//   portfolio remove --data-dir DIR CODE STOCK
//   portfolio delete --data-dir DIR CODE      an other-investment list goes with its investments
//   portfolio list --data-dir DIR             every list below SERVICE 0 with its stocks and results
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "money_text.h"
#include "platform/line_reader.h"
#include "platform/number_format.h"
#include "platform/query.h"

namespace qbtool {
namespace {

constexpr const char *kPortfolioName = "portfolio";
// The text shared by the usage error, the registration and the help.
constexpr const char *kPortfolioUsage
    = "new|add|remove|delete|list --data-dir DIR ...\n"
      "      new [--selection|--other] DESCRIPTION | add CODE STOCK | "
      "remove CODE STOCK | delete CODE | list";

int portfolioUsageError()
{
    return usageError(Command{kPortfolioName, kPortfolioUsage, "", {}});
}

// Unknown SERVICE values print as "list".
const char *listKindName(std::int64_t service)
{
    switch (service) {
    case qb::ServiceKind::UserPortfolio:
        return "portfolio";
    case qb::ServiceKind::SelectionPortfolio:
        return "search";
    case qb::ServiceKind::OtherInvestments:
        return "other investments";
    default:
        return "list";
    }
}

// runPortfolio has already checked that args holds one entry or two, so args.back() is always the
// description; the flag counts only with two entries, so a lone "--other" becomes a plain
// portfolio described as "--other".
int newList(DataModuleSession &session, const std::vector<std::string> &args)
{
    auto make = &qb::TQuillbarrowDataModule::NewPortfolio;
    if (args[0] == "--selection" && args.size() == 2)
        make = &qb::TQuillbarrowDataModule::NewSelectionPortfolio;
    if (args[0] == "--other" && args.size() == 2)
        make = &qb::TQuillbarrowDataModule::NewOtherInvestmentPortfolio;
    std::string code;
    // The call goes through the chosen member pointer; on failure nothing is printed and the exit
    // status is 1.
    if (!(session.dm().*make)(code, args.back()))
        return 1;
    std::printf("%s\n", code.c_str());
    return 0;
}

// True when the code names a list below SERVICE 0 (a portfolio, search result or other investments).
bool isPortfolio(DataModuleSession &session, const std::string &code)
{
    qb::Query list(session.db(), "SELECT 1 FROM PFOList WHERE CODE = :sCode AND SERVICE < 0");
    list.ParamByName("sCode", qb::Value(code));
    list.Open();
    return !list.IsEmpty();
}

int deleteList(DataModuleSession &session, const std::string &code)
{
    // The same filter as isPortfolio, with 0 bound as a parameter; SERVICE is read to choose how
    // the list is deleted.
    qb::Query list(session.db(),
                   "SELECT SERVICE FROM PFOList WHERE CODE = :sCode AND SERVICE < :iService");
    list.ParamByName("sCode", qb::Value(code));
    list.ParamByName("iService", qb::Value(0));
    list.Open();
    if (list.IsEmpty()) {
        std::fprintf(stderr, "qbtool portfolio: no portfolio %s\n", code.c_str());
        return 1;
    }
    // Other-investment lists count as deleted only when DeleteOIPortfolio returns 1; the result of
    // DeletePortfolio is not looked at, so that path always exits 0.
    if (list.Fields(0).toInteger() == qb::ServiceKind::OtherInvestments)
        return session.dm().DeleteOIPortfolio(code) == 1 ? 0 : 1;
    session.dm().DeletePortfolio(code);
    return 0;
}

int listLists(DataModuleSession &session)
{
    qb::Database &db = session.db();
    // Lists come out in PFOINDEX order, and each one is followed by its own query for its stocks.
    qb::Query lists(
        db,
        "SELECT CODE, SERVICE, DESCRIP FROM PFOList WHERE SERVICE < :iService ORDER BY PFOINDEX");
    lists.ParamByName("iService", qb::Value(0));
    lists.Open();
    for (; !lists.Eof(); lists.Next()) {
        const std::string code = lists.Fields(0).toText();
        std::printf("%s\t%s\t%s\n",
                    code.c_str(),
                    listKindName(lists.Fields(1).toInteger()),
                    lists.Fields(2).toText().c_str());
        // Keys are sorted without regard to case; INDEX orders lines that share a key. The money
        // columns go through moneyText, and IRR is printed fixed with 2 as its last argument.
        qb::Query stocks(db,
                         "SELECT ABBREVPFO, QUANTITY, BOUGHTFOR, SOLDFOR, DIVIDEND, IRR FROM PFO "
                         "WHERE PFO = :sCode "
                         "ORDER BY ABBREVPFO COLLATE NOCASE, \"INDEX\"");
        stocks.ParamByName("sCode", qb::Value(code));
        stocks.Open();
        for (; !stocks.Eof(); stocks.Next())
            std::printf("  %s\tQUANTITY %s\tBOUGHTFOR %s\tSOLDFOR %s\tDIVIDEND %s\tIRR %s\n",
                        stocks.Fields(0).toText().c_str(),
                        stocks.Fields(1).toText().c_str(),
                        moneyText(stocks.Fields(2)).c_str(),
                        moneyText(stocks.Fields(3)).c_str(),
                        moneyText(stocks.Fields(4)).c_str(),
                        qb::formatFixed(stocks.Fields(5).toFloat(), 15, 2).c_str());
    }
    return 0;
}

int runPortfolio(Context &context)
{
    if (context.args.empty())
        return portfolioUsageError();
    // The action is copied before it is erased; after the erase, every count below refers only to
    // the arguments that follow it.
    const std::string action = context.args.front();
    context.args.erase(context.args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::vector<std::string> &args = context.args;
    // For example, ["Shares"] and ["--other", "Gold"] pass, and so does ["--other"] (one entry);
    // ["--other", "a", "b"] does not.
    const bool newArgs = args.size() == 1
                         || (args.size() == 2 && (args[0] == "--selection" || args[0] == "--other"));
    // Every usage check is made before the session is opened, so a bad command line returns
    // without touching the data directory.
    const bool known = (action == "new" && newArgs) || (action == "add" && args.size() == 2)
                       || (action == "remove" && args.size() == 2)
                       || (action == "delete" && args.size() == 1)
                       || (action == "list" && args.empty());
    if (!known)
        return portfolioUsageError();
    DataModuleSession session(context, dir);
    if (action == "new")
        return newList(session, args);
    // add and remove need a code with SERVICE below 0; delete makes its own check inside
    // deleteList.
    if ((action == "add" || action == "remove") && !isPortfolio(session, args[0])) {
        std::fprintf(stderr, "qbtool portfolio: no portfolio %s\n", qb::shortened(args[0]).c_str());
        return 1;
    }
    if (action == "add")
        return session.dm().NewPortfolioAbbrev(args[0], args[1]) == 0 ? 0 : 1;
    if (action == "remove")
        return session.dm().DeleteAbbrevPfo(args[0], args[1]) ? 0 : 1;
    if (action == "delete")
        return deleteList(session, args[0]);
    // Only "list" with no arguments is left at this point.
    return listLists(session);
}

QB_COMMAND(kPortfolioName,
           kPortfolioUsage,
           "makes, fills, deletes and lists the portfolios of a data directory",
           runPortfolio);

} // namespace
} // namespace qbtool
