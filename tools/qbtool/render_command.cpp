// qbtool render --data-dir DIR STOCK [--size WxH] [--weekly] [--bar-width N] [--codes LIST]
// [--other-investment] [--date-line yyyymmdd] (--ops | --png FILE) [--state]: one paint of the stock's
// price graph as the stock view shows it: its table as it stands, price bars (a close line for an
// other investment), volume bars, its Stop Loss and Start Gain from the stock list, the Date Line,
// then the toolbar's trace codes; a bordered client area of W x H (800 x 600) with a scroll bar 16
// high, placed anew. --ops prints the drawing operations, --png writes the picture; --state then
// prints the window, the scroll bar, every trace's area and scale, the date labels and the lights.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "graph/graph.h"
#include "graph/recording_canvas.h"
#include "graph_command_support.h"
#include "platform/day_number.h"
#include "platform/number_format.h"
#include "render_png.h"

namespace qbtool {
namespace {

constexpr const char *kName = "render";
constexpr const char *kUsage
    = "--data-dir DIR STOCK [--size WxH] [--weekly] [--bar-width N] [--codes LIST] "
      "[--other-investment] [--date-line yyyymmdd] (--ops | --png FILE) [--state]";

struct Options
{
    std::string stock;
    std::int32_t width = 800, height = 600;
    bool weekly = false;
    std::int32_t barWidth = 1;
    TraceCodes codes;
    bool otherInvestment = false;
    double dateLine = 0;
    bool ops = false;
    std::string png;
    bool state = false;
};

bool parseSize(const std::string &text, Options &options)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const auto width = parseInt32(text.substr(0, x)), height = parseInt32(text.substr(x + 1));
    constexpr std::int32_t kLargest = 1 << 15;
    if (!width || !height || *width < 1 || *height < 1 || *width > kLargest || *height > kLargest)
        return false;
    options.width = *width;
    options.height = *height;
    return true;
}

bool parseOptions(const std::vector<std::string> &args, Options &options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--size" && hasValue) {
            if (!parseSize(args[++i], options))
                return false;
        } else if (arg == "--weekly") {
            options.weekly = true;
        } else if (arg == "--bar-width" && hasValue) {
            const auto width = parseInt32(args[++i]);
            if (!width || *width < 1)
                return false;
            options.barWidth = *width;
        } else if (arg == "--codes" && hasValue) {
            const auto codes = parseTraceCodes(args[++i]);
            if (!codes)
                return false;
            options.codes = *codes;
        } else if (arg == "--other-investment") {
            options.otherInvestment = true;
        } else if (arg == "--date-line" && hasValue) {
            const auto day = qb::parseYyyymmdd(args[++i]);
            if (!day)
                return false;
            options.dateLine = *day;
        } else if (arg == "--ops") {
            options.ops = true;
        } else if (arg == "--png" && hasValue) {
            options.png = args[++i];
        } else if (arg == "--state") {
            options.state = true;
        } else if (options.stock.empty() && !arg.starts_with("-")) {
            options.stock = arg;
        } else {
            return false;
        }
    }
    return !options.stock.empty() && (options.ops != !options.png.empty());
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

std::string number(float value)
{
    return qb::formatGeneral(value, 7);
}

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
                    number(t.Min).c_str(),
                    number(t.Max).c_str(),
                    number(t.Multiplier).c_str());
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
    Options options;
    if (!parseOptions(context.args, options))
        return usageError(Command{kName, kUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    qb::GraphDataSet data;
    if (!loadStockTable(dm, options.stock, data, kName))
        return 1;
    const auto field = [&](const char *name) { return dm.MainPFOTable.FieldByName(name).asFloat(); };
    const double stopLoss = field("STOPLOSS"), stopLossDate = field("SLDATE");
    const double startGain = field("STARTGAIN"), startGainDate = field("SGDATE");

    qb::Registry registry;
    HeadlessGraphHost host;
    LightsRecorder lights;
    qb::TqGraph graph(qb::GraphEnvironment{registry, context.notifier, {}, host, &lights});
    graph.SetDataSource(&data);
    qb::qGraphTraces &traces = graph.Traces();
    if (options.otherInvestment)
        traces.ShowPriceLine();
    else
        traces.ShowPriceOhlc();
    traces.AddVolumeBars();
    traces.SetStopLoss(stopLossDate, static_cast<float>(stopLoss));
    traces.SetStartGain(startGainDate, static_cast<float>(startGain));
    traces.SetDateLine(static_cast<float>(options.dateLine));
    for (const auto &[code, on] : options.codes)
        graph.ShowTrace(code, on);
    graph.OneXWidth = options.barWidth;
    graph.SetKind(qb::gkXY);
    graph.SetBorderStyle(qb::bsSingle);
    graph.SetTimeBase(options.weekly ? 1 : 0);
    graph.SetSize(options.width, options.height);
    graph.Rescale();

    std::vector<qb::GraphMessage> messages;
    if (options.ops) {
        qb::RecordingCanvas canvas(options.width, options.height);
        messages = graph.Paint(canvas);
        for (const std::string &line : canvas.operations())
            std::printf("%s\n", line.c_str());
    } else {
        std::string error;
        if (!paintToPng(graph, options.width, options.height, options.png, messages, error)) {
            std::fprintf(stderr, "qbtool %s: %s\n", kName, error.c_str());
            return 1;
        }
    }
    qb::reportGraphMessages(context.notifier, messages);
    if (options.state)
        printState(graph, data, lights.shown);
    return 0;
}

QB_COMMAND(kName,
           kUsage,
           "one paint of a stock's price graph: its drawing operations or a PNG, and its state",
           runRender);

} // namespace
} // namespace qbtool
