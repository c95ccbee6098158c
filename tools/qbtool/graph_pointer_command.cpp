// qbtool graph-pointer --data-dir DIR STOCK [render's options] ACTION...: one paint of the stock's price
// graph as `render` makes it, then each action with the mouse as the stock view hands it over, one line
// each:
//   hint:X,Y            "hint TEXT" (the graph's hint text without the view's prefix; "hint" alone
//                       when it wrote none)
//   drag:X1,Y1:X2,Y2    a left press, one move, the release and a paint: "horizontal POS PRICE DATE"
//                       (the line's list position and values after the drop), "dateline DATE",
//                       "freestyle NAME DATE VALUE DATE VALUE" or "freestyle none"
// PRICE and VALUE in the general format with 7 digits, DATE yyyymmdd or 0. Messages go to stderr;
// exit status 1 after an error.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "graph/graph.h"
#include "graph/graph_mouse.h"
#include "graph/recording_canvas.h"
#include "graph_command_support.h"
#include "platform/notifier.h"
#include "stock_graph.h"

namespace qbtool {
namespace {

constexpr const char *kGraphPointerName = "graph-pointer";
const std::string kGraphPointerUsage = std::string(kStockGraphUsage)
                                       + " ACTION... (hint:X,Y | drag:X1,Y1:X2,Y2)";

struct Action
{
    bool drag = false;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// "X,Y"
bool parsePoint(const std::string &text, std::int32_t &x, std::int32_t &y)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    const auto px = parseInt32(text.substr(0, comma)), py = parseInt32(text.substr(comma + 1));
    if (!px || !py)
        return false;
    x = *px;
    y = *py;
    return true;
}

std::optional<Action> parseAction(const std::string &text)
{
    Action action;
    if (text.starts_with("hint:")) {
        if (!parsePoint(text.substr(5), action.x1, action.y1))
            return std::nullopt;
        return action;
    }
    if (!text.starts_with("drag:"))
        return std::nullopt;
    const std::string points = text.substr(5);
    const std::size_t colon = points.find(':');
    if (colon == std::string::npos || !parsePoint(points.substr(0, colon), action.x1, action.y1)
        || !parsePoint(points.substr(colon + 1), action.x2, action.y2))
        return std::nullopt;
    action.drag = true;
    return action;
}

bool parsePointerOptions(const std::vector<std::string> &args,
                         StockGraphOptions &options,
                         std::vector<Action> &actions)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool taken = false;
        if (args[i].starts_with("hint:") || args[i].starts_with("drag:")) {
            const auto action = parseAction(args[i]);
            if (!action)
                return false;
            actions.push_back(*action);
        } else if (!takeStockGraphOption(args, i, options, taken) || !taken) {
            return false;
        }
    }
    return !options.stock.empty() && !actions.empty();
}

std::string date(double day)
{
    return day == 0 ? "0" : dayText(day);
}

// The line the drag ended, as the view would read it.
std::string dragOutcome(qb::GraphMouse::Drag drag,
                        qb::qTrace *horizontal,
                        qb::qGraphTraces &traces,
                        int tracesBefore)
{
    switch (drag) {
    case qb::GraphMouse::Drag::HorizontalLine:
        for (int i = 0; i < traces.Count(); ++i)
            if (traces.Item(i) == horizontal)
                return "horizontal " + std::to_string(i) + " " + valueText(horizontal->FloatValue)
                       + " " + date(horizontal->DateValue);
        return "horizontal none";
    case qb::GraphMouse::Drag::DateLine:
        for (int i = 0; i < traces.Count(); ++i)
            if (traces.Item(i)->TraceType() == qb::TrVertical)
                return "dateline " + date(traces.Item(i)->FloatValue);
        return "dateline none";
    case qb::GraphMouse::Drag::FreeStyle:
    case qb::GraphMouse::Drag::None:
        break;
    }
    if (traces.Count() <= tracesBefore)
        return "freestyle none";
    const qb::qTrace &line = *traces.Item(traces.Count() - 1);
    return "freestyle " + line.Description + " " + date(line.DateValue) + " "
           + valueText(line.FloatValue) + " " + date(line.DateValue1) + " "
           + valueText(line.FloatValue1);
}

int runGraphPointer(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    StockGraphOptions options;
    std::vector<Action> actions;
    if (!parsePointerOptions(context.args, options, actions))
        return usageError(Command{kGraphPointerName, kGraphPointerUsage, "", {}});
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    StockGraph stockGraph(watched, dir, nullptr);
    if (!stockGraph.build(options, kGraphPointerName))
        return 1;
    qb::TqGraph &graph = stockGraph.graph();
    qb::RecordingCanvas canvas(options.width, options.height);
    const auto paint = [&] {
        canvas.clear();
        qb::reportGraphMessages(watching, graph.Paint(canvas));
    };
    paint();

    qb::GraphMouse mouse(graph);
    for (const Action &action : actions) {
        std::string text;
        if (!action.drag) {
            graph.GetHintText(action.x1, action.y1, text);
            std::printf("hint%s%s\n", text.empty() ? "" : " ", text.c_str());
            continue;
        }
        const int before = graph.Traces().Count();
        mouse.Press(canvas, action.x1, action.y1);
        const qb::GraphMouse::Drag drag = mouse.drag();
        mouse.Move(canvas, action.x2, action.y2, text);
        qb::qTrace *horizontal = mouse.Release(action.x2, action.y2);
        paint();
        std::printf("%s\n", dragOutcome(drag, horizontal, graph.Traces(), before).c_str());
    }
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kGraphPointerName,
           kGraphPointerUsage,
           "hints and drags on a stock's price graph as the stock view hands over the mouse",
           runGraphPointer);

} // namespace
} // namespace qbtool
