// qbtool delist: moves a service's stocks not updated since a day (or never: 0) into its delisted list.
//   delist --data-dir DIR SERVICE [yyyymmdd|0]
// prints "<old> -> <new>" per stock moved ("(merged)" after one merged into the history its new key
// held), then "moved <n>"; a stock that another program moved first is logged as moved by it, and one
// that a download updated after it was chosen is logged as staying; neither is counted. Exit status 1
// after an error (an unknown service, a stock that could not move, a failure).
#include <charconv>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/delisting.h"
#include "platform/day_number.h"
#include "platform/notifier.h"

namespace qbtool {
namespace {

constexpr const char *kDelistName = "delist";
constexpr const char *kDelistUsage = "--data-dir DIR SERVICE [yyyymmdd|0]";

int runDelist(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::vector<std::string> &a = context.args;
    int service = 0;
    const bool serviceRead = !a.empty()
                             && std::from_chars(a[0].data(), a[0].data() + a[0].size(), service).ptr
                                    == a[0].data() + a[0].size();
    std::optional<qb::DayNumber> day = 0;
    if (a.size() == 2 && a[1] != "0")
        day = qb::parseYyyymmdd(a[1]);
    if (!serviceRead || a.size() > 2 || !day)
        return usageError(Command{kDelistName, kDelistUsage, "", {}});
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    session.dm().ProgressListBox = &context.progress;
    const qb::Delisting result = qb::DelistAppropriate(session.dm(), service, *day);
    session.dm().ProgressListBox = nullptr;
    for (const qb::DelistedStock &stock : result.moved)
        std::printf("%s -> %s%s\n",
                    stock.oldKey.c_str(),
                    stock.newKey.c_str(),
                    stock.merged ? " (merged)" : "");
    std::printf("moved %zu\n", result.moved.size());
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kDelistName,
           kDelistUsage,
           "moves a service's stale stocks into its delisted list",
           runDelist);

} // namespace
} // namespace qbtool
