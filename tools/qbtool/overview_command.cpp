// qbtool overview: the Financial page's overview of a stock or of a list, as the view shows it.
//   overview --data-dir DIR STOCK [--in CODE]
//   overview --data-dir DIR --list CODE [--sub N]
// A stock is shown as under the list CODE (all its transactions without --in); a list as its node (or
// its sub-branch N) shows it; a stock or list that is not there is refused (exit status 1). Prints six
// lines "Bought", "Sold", "Worth", "Dividends", "Gain" and "Internal Rate of Return", each followed by
// a tab and the label's text (possibly empty).
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/list_rows.h"
#include "options.h"
#include "view/financial_overview.h"

namespace qbtool {
namespace {

constexpr const char *kOverviewName = "overview";
constexpr const char *kOverviewUsage = "--data-dir DIR (STOCK [--in CODE] | --list CODE [--sub N])";

void printLabels(const qb::OverviewLabels &labels)
{
    const std::pair<const char *, const std::string *> lines[] = {
        {"Bought", &labels.bought},
        {"Sold", &labels.sold},
        {"Worth", &labels.worth},
        {"Dividends", &labels.dividends},
        {"Gain", &labels.gain},
        {"Internal Rate of Return", &labels.rate},
    };
    for (const auto &[caption, text] : lines)
        std::printf("%s\t%s\n", caption, text->c_str());
}

// The list of the code; reported on stderr when there is none.
std::optional<qb::ListRow> listOf(qb::Database &db, const std::string &code)
{
    std::optional<qb::ListRow> list = qb::findListByCode(db, code);
    if (!list)
        std::fprintf(stderr, "qbtool overview: no list %s\n", code.c_str());
    return list;
}

int runOverview(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> listCode = takeOption(context.args, "--list");
    const std::optional<std::string> sub = takeOption(context.args, "--sub");
    const std::optional<std::string> in = takeOption(context.args, "--in");
    const std::optional<std::int32_t> n = sub ? parseInt32(*sub) : std::optional<std::int32_t>(0);
    const bool stockShown = !listCode && !sub && context.args.size() == 1;
    const bool listShown = listCode && !in && context.args.empty() && n && *n >= 0
                           && *n <= qb::kLastGroupNumber;
    if (!stockShown && !listShown)
        return usageError(Command{kOverviewName, kOverviewUsage, "", {}});

    DataModuleSession session(context, dir);
    qb::Database &db = session.db();
    if (stockShown) {
        const std::string &stock = context.args[0];
        if (!session.dm().MainPFOTable.Locate("ABBREVPFO", {qb::Value(stock)})) {
            std::fprintf(stderr, "qbtool overview: %s is not in the stock list\n", stock.c_str());
            return 1;
        }
        std::optional<std::int64_t> group;
        if (in) {
            const std::optional<qb::ListRow> list = listOf(db, *in);
            if (!list)
                return 1;
            group = list->pfoIndex;
        }
        printLabels(qb::stockFinancialOverview(db, context.notifier, stock, group));
        return 0;
    }
    const std::optional<qb::ListRow> list = listOf(db, *listCode);
    if (!list)
        return 1;
    printLabels(qb::groupFinancialOverview(db, context.notifier, {list->code, list->service, *n}));
    return 0;
}

QB_COMMAND(kOverviewName,
           kOverviewUsage,
           "prints the Financial page's overview of a stock or of a list",
           runOverview);

} // namespace
} // namespace qbtool
