// qbtool split: scales a stock's prices over a range of days by m / n.
//   split --data-dir DIR STOCK FIRST LAST N M       (days yyyymmdd) prints "changed <count>"; exit
// status 1 after an error (numbers refused, stock unknown, a failure)
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/splits.h"
#include "platform/day_number.h"
#include "platform/notifier.h"

namespace qbtool {
namespace {

constexpr const char *kSplitName = "split";
constexpr const char *kSplitUsage = "--data-dir DIR STOCK FIRST LAST N M";

std::optional<double> parseSplitNumber(const std::string &text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int runSplit(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::vector<std::string> &a = context.args;
    if (a.size() != 5)
        return usageError(Command{kSplitName, kSplitUsage, "", {}});
    const auto first = qb::parseYyyymmdd(a[1]);
    const auto last = qb::parseYyyymmdd(a[2]);
    const auto n = parseSplitNumber(a[3]);
    const auto m = parseSplitNumber(a[4]);
    if (!first || !last || !n || !m)
        return usageError(Command{kSplitName, kSplitUsage, "", {}});
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    std::printf("changed %d\n",
                qb::ApplySplitCapitalisation(session.dm(), a[0], *first, *last, *n, *m));
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kSplitName, kSplitUsage, "scales a stock's prices from FIRST to LAST by M / N", runSplit);

} // namespace
} // namespace qbtool
