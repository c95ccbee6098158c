// qbtool reconcile: works out the holdings, money and rate of return of every stock and portfolio line
// from the transactions (or of one stock and its lines), then prints them.
//   reconcile --data-dir DIR [STOCK]
// Without STOCK the full pass prints its progress lines first; the results follow for every stock that
// has transactions and every portfolio line, in the columns QUANTITY, BOUGHTFOR, SOLDFOR, DIVIDEND, IRR.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "money_text.h"
#include "platform/number_format.h"
#include "platform/query.h"

namespace qbtool {
namespace {

constexpr const char *kReconcileName = "reconcile";
constexpr const char *kReconcileUsage = "--data-dir DIR [STOCK]";

void printRows(qb::Query &rows, const char *kind)
{
    for (; !rows.Eof(); rows.Next())
        std::printf("%-6s %-8s %-20s %10s %14s %14s %14s %9s\n",
                    kind,
                    rows.Fields(0).toText().c_str(),
                    rows.Fields(1).toText().c_str(),
                    rows.Fields(2).toText().c_str(),
                    moneyText(rows.Fields(3)).c_str(),
                    moneyText(rows.Fields(4)).c_str(),
                    moneyText(rows.Fields(5)).c_str(),
                    qb::formatFixed(rows.Fields(6).toFloat(), 15, 2).c_str());
}

int runReconcile(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() > 1)
        return usageError(Command{kReconcileName, kReconcileUsage, "", {}});
    const std::string stock = context.args.empty() ? "" : context.args[0];
    DataModuleSession session(context, dir);
    if (stock.empty())
        session.dm().ReconcileTransactions(context.progress);
    else
        session.dm().ReconcileStockTransactions(stock);

    qb::Database &db = session.db();
    const char *columns = "QUANTITY, BOUGHTFOR, SOLDFOR, DIVIDEND, IRR";
    qb::Query
        stocks(db,
               std::string("SELECT '', ABBREVPFO, ") + columns
                   + " FROM mainPFO m WHERE (:sStock = '' AND EXISTS (SELECT 1 FROM Trans t WHERE "
                     "t.ABBREVPFO = m.ABBREVPFO)) OR ABBREVPFO = :sStock ORDER BY ABBREVPFO");
    qb::Query lines(db,
                    std::string("SELECT PFO, ABBREVPFO, ") + columns
                        + " FROM PFO WHERE :sStock = '' OR ABBREVPFO = :sStock ORDER BY PFO, "
                          "ABBREVPFO, \"INDEX\"");
    std::printf("%-6s %-8s %-20s %10s %14s %14s %14s %9s\n",
                "",
                "",
                "",
                "QUANTITY",
                "BOUGHTFOR",
                "SOLDFOR",
                "DIVIDEND",
                "IRR");
    for (auto [query, kind] : {std::pair{&stocks, "stock"}, std::pair{&lines, "line"}}) {
        query->ParamByName("sStock", qb::Value(stock));
        query->Open();
        printRows(*query, kind);
    }
    return 0;
}

QB_COMMAND(kReconcileName,
           kReconcileUsage,
           "works out holdings and rates of return from the transactions and prints them",
           runReconcile);

} // namespace
} // namespace qbtool
