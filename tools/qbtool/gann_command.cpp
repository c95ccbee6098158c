// qbtool gann --data-dir DIR STOCK [--gann-st] [--breakout-st] [--gann-lt] [--breakout-lt]: the Gann
// and break-out lines of the kinds named over the stock's table as it stands, one line each in list
// order: "NAME COLOUR WIDTH DATE VALUE DATE VALUE" (COLOUR 8 upper-case hex digits, DATE yyyymmdd,
// VALUE in the general format with 7 digits). Messages go to stderr; exit status 1 after an error.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "graph/graph.h"
#include "graph_command_support.h"
#include "platform/notifier.h"
#include "platform/number_format.h"

namespace qbtool {
namespace {

constexpr const char *kGannName = "gann";
constexpr const char *kGannUsage
    = "--data-dir DIR STOCK [--gann-st] [--breakout-st] [--gann-lt] [--breakout-lt]";

int runGann(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    std::string stock;
    bool kinds[4] = {};
    constexpr const char *kFlags[4] = {"--gann-st", "--breakout-st", "--gann-lt", "--breakout-lt"};
    for (const std::string &arg : context.args) {
        bool known = false;
        for (int k = 0; k < 4; ++k)
            if (arg == kFlags[k])
                known = kinds[k] = true;
        if (known)
            continue;
        if (!stock.empty() || arg.starts_with("-"))
            return usageError(Command{kGannName, kGannUsage, "", {}});
        stock = arg;
    }
    if (stock.empty())
        return usageError(Command{kGannName, kGannUsage, "", {}});

    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    qb::GraphDataSet data;
    if (!loadStockTable(session.dm(), stock, data, kGannName))
        return 1;
    qb::Registry registry;
    HeadlessGraphHost host;
    qb::TqGraph graph(qb::GraphEnvironment{registry, watching, context.locale, host});
    graph.SetDataSource(&data);
    graph.AddGann(kinds[0], kinds[1], kinds[2], kinds[3]);
    const qb::qGraphTraces &traces = graph.Traces();
    for (int i = 0; i < traces.Count(); ++i) {
        const qb::qTrace &line = *traces.Item(i);
        std::printf("%s %s %d %s %s %s %s\n",
                    line.Description.c_str(),
                    colourHex(line.TraceColor).c_str(),
                    line.Width,
                    dayText(line.DateValue).c_str(),
                    qb::formatGeneral(line.FloatValue, 7).c_str(),
                    dayText(line.DateValue1).c_str(),
                    qb::formatGeneral(line.FloatValue1, 7).c_str());
    }
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kGannName, kGannUsage, "the Gann and break-out lines of a stock's price table", runGann);

} // namespace
} // namespace qbtool
