// qbtool render --data-dir DIR STOCK [--size WxH] [--weekly] [--bar-width N] [--codes LIST]
// [--other-investment] [--date-line yyyymmdd] [--gann-st] [--breakout-st] [--gann-lt] [--breakout-lt]
// (--ops | --png FILE) [--state]: one paint of the stock's price graph as the stock view shows it: its
// table as it stands, price bars (a close line for an other investment), the Gann and break-out lines
// asked for, volume bars, its Stop Loss and Start Gain from the stock list, the Date Line, then the
// toolbar's trace codes; a bordered client area of W x H (800 x 600) with a scroll bar 16
// high, placed anew. --ops prints the drawing operations, --png writes the picture; --state then
// prints the window, the scroll bar, every trace's area and scale, the date labels and the lights. FILE
// is relative to the working directory; exit status 1 after an error reported.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "graph/graph.h"
#include "graph/recording_canvas.h"
#include "graph_command_support.h"
#include "platform/notifier.h"
#include "render_png.h"
#include "stock_graph.h"

namespace qbtool {
namespace {

constexpr const char *kRenderName = "render";
const std::string kRenderUsage = std::string(kStockGraphUsage) + " (--ops | --png FILE) [--state]";

struct RenderOptions
{
    StockGraphOptions graph;
    bool ops = false;
    std::string png;
    bool state = false;
};

bool parseRenderOptions(const std::vector<std::string> &args, RenderOptions &options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool taken = false;
        if (!takeStockGraphOption(args, i, options.graph, taken))
            return false;
        if (taken)
            continue;
        const std::string &arg = args[i];
        if (arg == "--ops") {
            options.ops = true;
        } else if (arg == "--png" && i + 1 < args.size()) {
            // Relative to the working directory: the session then enters the data directory.
            options.png = std::filesystem::absolute(args[++i]).string();
        } else if (arg == "--state") {
            options.state = true;
        } else {
            return false;
        }
    }
    return !options.graph.stock.empty() && (options.ops != !options.png.empty());
}

// What the paint showed on the toolbar's lights.
class LightsRecorder final : public qb::GraphLights
{
public:
    void DisplayLights(const qb::SignalLights &letters) override
    {
        shown = std::string(letters.begin(), letters.end());
    }
    void DisplayStockLights() override { shown = "stored"; }

    std::string shown = "none";
};

void printState(qb::TqGraph &graph, qb::GraphDataSet &data, const std::string &lights)
{
    std::string first = "-";
    if (const auto bookmark = graph.FirstVisibleBookmark();
        bookmark && data.BookmarkValid(*bookmark)) {
        data.GotoBookmark(*bookmark);
        first = dayText(data.date());
    }
    std::printf("window %s %s %d %d\n",
                first.c_str(),
                dayText(graph.CurrentDate()).c_str(),
                graph.XStep,
                graph.XOrigin);
    const qb::GraphScrollBar &bar = graph.ScrollBar();
    std::printf("scroll %d %d %d %d %d %d\n",
                bar.position,
                bar.min,
                bar.max,
                bar.visible ? 1 : 0,
                bar.left,
                bar.width);
    const qb::qGraphTraces &traces = graph.Traces();
    for (int i = 0; i < traces.Count(); ++i) {
        const qb::qTrace &t = *traces.Item(i);
        const qb::Rect &a = t.GetArea();
        std::printf("trace %d %d %d %d %d %d %d %s %s %s\n",
                    i,
                    a.left,
                    a.top,
                    a.right,
                    a.bottom,
                    t.Xinc,
                    t.Yinc,
                    valueText(t.Min).c_str(),
                    valueText(t.Max).c_str(),
                    valueText(t.Multiplier).c_str());
    }
    std::string labels;
    for (const std::string &label : graph.XAxisLabels())
        labels += (labels.empty() ? "" : "|") + label;
    std::printf("labels %s\n", labels.c_str());
    std::printf("lights %s\n", lights.c_str());
}

int runRender(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    RenderOptions options;
    if (!parseRenderOptions(context.args, options))
        return usageError(Command{kRenderName, kRenderUsage, "", {}});
    LightsRecorder lights;
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    StockGraph stockGraph(watched, dir, &lights);
    if (!stockGraph.build(options.graph, kRenderName))
        return 1;
    qb::TqGraph &graph = stockGraph.graph();
    const std::int32_t width = options.graph.width, height = options.graph.height;

    std::vector<qb::GraphMessage> messages;
    if (options.ops) {
        qb::RecordingCanvas canvas(width, height);
        messages = graph.Paint(canvas);
        for (const std::string &line : canvas.operations())
            std::printf("%s\n", line.c_str());
    } else {
        std::string error;
        if (!paintToPng(graph, width, height, options.png, messages, error)) {
            std::fprintf(stderr, "qbtool %s: %s\n", kRenderName, error.c_str());
            return 1;
        }
    }
    qb::reportGraphMessages(watching, messages);
    if (options.state)
        printState(graph, stockGraph.data(), lights.shown);
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kRenderName,
           kRenderUsage,
           "one paint of a stock's price graph: its drawing operations or a PNG, and its state",
           runRender);

} // namespace
} // namespace qbtool
