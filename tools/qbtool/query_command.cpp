// qbtool query: runs one of the stock view's list queries and prints its rows.
//   query NAME --data-dir DIR [CODE [N]]
// NAME is PortfolioStocks, GroupStocks, PortfolioHoldings, OtherInvestmentHoldings, GroupHoldings,
// PortfolioTransactions, GroupTransactions, OtherInvestmentTransactions, PortfolioWorth or GroupWorth;
// CODE the list's code (empty when left out), N the sub-branch (0 when left out). Prints the column
// names, then one line per row, fields joined by ",": texts as stored, numbers in general format with
// 15 digits and ".", dates yyyymmdd, NULL empty.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "platform/number_format.h"
#include "platform/query.h"
#include "view/stock_list_queries.h"

namespace qbtool {
namespace {

constexpr const char *kQueryName = "query";
constexpr const char *kQueryUsage = "NAME --data-dir DIR [CODE [N]]";

bool isDateColumn(const std::string &name)
{
    return name == "RECDATE" || name == "DAY1" || name == "TRNDATE";
}

std::string fieldText(const qb::Value &value, bool date)
{
    if (value.isNull())
        return {};
    if (date)
        return qb::yyyymmdd(value.toFloat());
    if (value.kind() == qb::Value::Kind::Float)
        return qb::formatGeneral(value.toFloat(), 15);
    return value.toText();
}

void printRow(const std::vector<std::string> &fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += fields[i];
    }
    std::printf("%s\n", line.c_str());
}

int runQuery(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (args.empty() || args.size() > 3)
        return usageError(Command{kQueryName, kQueryUsage, "", {}});
    const qb::ListQuery *chosen = nullptr;
    for (const qb::ListQuery &q : qb::listQueries())
        if (q.name == args[0])
            chosen = &q;
    const std::string code = args.size() > 1 ? args[1] : std::string();
    const std::optional<long long> n = args.size() > 2 ? qb::parseInteger(args[2]) : 0;
    if (!chosen || !n) {
        std::fprintf(stderr, "qbtool query: unknown query or N is not a whole number\n");
        return usageError(Command{kQueryName, kQueryUsage, "", {}});
    }

    DataModuleSession session(context, dir);
    qb::Query query(session.db());
    chosen->fill(query, code, static_cast<int>(*n));
    std::vector<std::string> fields;
    for (int i = 0; i < query.fieldCount(); ++i)
        fields.push_back(query.fieldName(i));
    printRow(fields);
    for (; !query.Eof(); query.Next()) {
        for (int i = 0; i < query.fieldCount(); ++i)
            fields[static_cast<std::size_t>(i)] = fieldText(query.Fields(i),
                                                            isDateColumn(query.fieldName(i)));
        printRow(fields);
    }
    return 0;
}

QB_COMMAND(kQueryName,
           kQueryUsage,
           "prints the stocks, holdings, transactions or worth of a list",
           runQuery);

} // namespace
} // namespace qbtool
