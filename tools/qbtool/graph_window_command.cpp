// qbtool graph-window --data-dir DIR STOCK --xstep N --width N [--weekly] [scroll:P|xdate:X ...]: the
// graph's window over a stock's price table as it stands, placed from the last record as a rescale
// places it: "window FIRST POSITION MIN MAX" (the first visible record's date as yyyymmdd, "-" when
// there is none, and the scroll bar). Then each action in turn: scroll:P moves the scroll bar to P
// and prints the window the next paint shows; xdate:X prints "xdate X yyyymmdd", the date under the
// x pixel with the bars starting at x 0.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "graph/graph.h"
#include "graph_command_support.h"
#include "platform/day_number.h"

namespace qbtool {
namespace {

constexpr const char *kGraphWindowName = "graph-window";
constexpr const char *kGraphWindowUsage
    = "--data-dir DIR STOCK --xstep N --width N [--weekly] [scroll:P|xdate:X ...]";

struct GraphWindowOptions
{
    std::string stock;
    std::optional<std::int32_t> xStep, width;
    bool weekly = false;
    std::vector<std::string> actions;
};

bool parseGraphWindowOptions(const std::vector<std::string> &args, GraphWindowOptions &options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--xstep" && hasValue)
            options.xStep = parseInt32(args[++i]);
        else if (arg == "--width" && hasValue)
            options.width = parseInt32(args[++i]);
        else if (arg == "--weekly")
            options.weekly = true;
        else if (arg.starts_with("scroll:") || arg.starts_with("xdate:"))
            options.actions.push_back(arg);
        else if (options.stock.empty() && !arg.starts_with("-"))
            options.stock = arg;
        else
            return false;
    }
    return !options.stock.empty() && options.xStep && options.width;
}

class WindowPrinter
{
public:
    WindowPrinter(qb::TqGraph &graph, qb::GraphDataSet &data, std::int32_t width)
        : graph_(graph)
        , data_(data)
        , width_(width)
    {}

    // The window as the next paint has it: placed from the last record when it is to be placed anew.
    void printWindow()
    {
        if (!graph_.FirstVisibleBookmark()) {
            data_.Last();
            graph_.SetFirstVisibleDate(width_);
        }
        std::string first = "-";
        if (const auto bookmark = graph_.FirstVisibleBookmark()) {
            data_.GotoBookmark(*bookmark);
            first = dayText(data_.date());
        }
        const qb::GraphScrollBar &bar = graph_.ScrollBar();
        std::printf("window %s %d %d %d\n", first.c_str(), bar.position, bar.min, bar.max);
    }

private:
    qb::TqGraph &graph_;
    qb::GraphDataSet &data_;
    std::int32_t width_;
};

int runGraphWindow(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    GraphWindowOptions options;
    if (!parseGraphWindowOptions(context.args, options))
        return usageError(Command{kGraphWindowName, kGraphWindowUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    qb::GraphDataSet data;
    if (!loadStockTable(dm, options.stock, data, kGraphWindowName))
        return 1;

    qb::Registry registry;
    HeadlessGraphHost host;
    qb::TqGraph graph(qb::GraphEnvironment{registry, context.notifier, context.locale, host});
    graph.SetDataSource(&data);
    graph.SetTimeBase(options.weekly ? 1 : 0);
    graph.XStep = *options.xStep;
    WindowPrinter printer(graph, data, *options.width);
    printer.printWindow();
    for (const std::string &action : options.actions) {
        const bool scroll = action.starts_with("scroll:");
        const auto value = parseInt32(action.substr(action.find(':') + 1));
        if (!value)
            return usageError(Command{kGraphWindowName, kGraphWindowUsage, "", {}});
        if (scroll) {
            std::int32_t position = *value;
            graph.ScrollBarScroll(position);
            printer.printWindow();
        } else {
            double date = 0;
            const bool found = graph.GetXDate(*value, date);
            std::printf("xdate %d %s\n", *value, found ? dayText(date).c_str() : "-");
        }
    }
    return 0;
}

QB_COMMAND(
    kGraphWindowName,
    kGraphWindowUsage,
    "the graph's window over a stock's prices, after scroll-bar moves, and the dates under x "
    "pixels",
    runGraphWindow);

} // namespace
} // namespace qbtool
