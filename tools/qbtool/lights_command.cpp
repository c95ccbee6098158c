// qbtool lights --data-dir DIR STOCK [yyyymmdd]: the 22 signal lights the graph decides for the
// stock's record of that day (default its last record) with the stored technique parameters.
#include <cstdio>
#include <string>

#include "analysis/technique_parameters.h"
#include "command.h"
#include "data_module_session.h"
#include "database/settings_records.h"
#include "graph/graph.h"
#include "graph_command_support.h"
#include "platform/day_number.h"

namespace qbtool {
namespace {

constexpr const char *kLightsName = "lights";
constexpr const char *kLightsUsage = "--data-dir DIR STOCK [yyyymmdd]";

int runLights(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::vector<std::string> &args = context.args;
    // One or two arguments; a first one starting with "-" is refused so that a stray option is not
    // taken as the stock's code.
    if (args.empty() || args.size() > 2 || args[0].starts_with("-"))
        return usageError(Command{kLightsName, kLightsUsage, "", {}});
    std::optional<qb::DayNumber> day;
    // The day is parsed and assigned inside the test, so an unparseable second argument gives a
    // usage error before any session is opened.
    if (args.size() == 2 && !(day = qb::parseYyyymmdd(args[1])))
        return usageError(Command{kLightsName, kLightsUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::GraphDataSet data;
    if (!loadStockTable(session.dm(), args[0], data, kLightsName))
        return 1;
    // An empty data set is refused before positioning, since neither Last nor Locate would leave a
    // record for the graph.
    if (data.IsEmpty()) {
        std::fprintf(stderr, "qbtool %s: %s has no prices\n", kLightsName, args[0].c_str());
        return 1;
    }
    // Without a day the data set moves to its last record; with one, Locate must succeed or the
    // command stops with exit 1, so the graph works on the chosen record.
    if (!day) {
        data.Last();
    } else if (!data.Locate(*day)) {
        std::fprintf(stderr,
                     "qbtool %s: %s has no record on %s\n",
                     kLightsName,
                     args[0].c_str(),
                     args[1].c_str());
        return 1;
    }

    qb::Registry registry;
    HeadlessGraphHost host;
    qb::TqGraph graph(qb::GraphEnvironment{registry, context.notifier, context.locale, host});
    graph.SetDataSource(&data);
    qb::TechniqueParameters parameters;
    // The parameters come from the registry, as they were stored, before the lights are asked for.
    qb::LoadAdvancedSelection(registry, parameters);
    // Zero-initialised so every one of the letters has a defined value before GetLights fills
    // them; they print as one string.
    qb::SignalLights letters{};
    qb::GraphMessages messages;
    graph.GetLights(parameters, letters, messages);
    // These go to main's watching notifier, so an error among them turns the exit status 0 into 1
    // there.
    qb::reportGraphMessages(context.notifier, messages.list());
    std::printf("%s\n", std::string(letters.begin(), letters.end()).c_str());
    return 0;
}

QB_COMMAND(kLightsName,
           kLightsUsage,
           "the 22 signal lights the graph decides for a stock's day",
           runLights);

} // namespace
} // namespace qbtool
