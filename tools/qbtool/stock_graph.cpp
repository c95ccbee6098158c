// The stock's price graph as the stock view shows it.
#include "stock_graph.h"

#include "platform/day_number.h"

namespace qbtool {
namespace {

// Splits "WxH" at the first 'x'; both sides must parse as int32 in 1..32768. "1024x768" sets 1024
// and 768, while "0x10", "800" or "800x" return false and leave the options unchanged.
bool parseSize(const std::string &text, StockGraphOptions &options)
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

} // namespace

bool takeStockGraphOption(const std::vector<std::string> &args,
                          std::size_t &i,
                          StockGraphOptions &options,
                          bool &taken)
{
    const std::string &arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // `taken` is set first and reset only by the final fall-through, so a matched option whose
    // value fails returns false with `taken` still true.
    taken = true;
    // Options with a value match only when another argument follows. A trailing "--size" falls
    // through to the end, where it is not taken because it starts with '-'.
    if (arg == "--size" && hasValue)
        return parseSize(args[++i], options);
    if (arg == "--weekly") {
        options.weekly = true;
        return true;
    }
    if (arg == "--bar-width" && hasValue) {
        const auto width = parseInt32(args[++i]);
        if (!width || *width < 1)
            return false;
        options.barWidth = *width;
        return true;
    }
    if (arg == "--codes" && hasValue) {
        const auto codes = parseTraceCodes(args[++i]);
        if (!codes)
            return false;
        options.codes = *codes;
        return true;
    }
    if (arg == "--other-investment") {
        options.otherInvestment = true;
        return true;
    }
    // The four line flags share one loop, and each pair points at the bool that its flag sets.
    for (const auto &[flag, on] : {std::pair{"--gann-st", &options.gannST},
                                   std::pair{"--breakout-st", &options.breakOutST},
                                   std::pair{"--gann-lt", &options.gannLT},
                                   std::pair{"--breakout-lt", &options.breakOutLT}}) {
        if (arg == flag) {
            *on = true;
            return true;
        }
    }
    if (arg == "--date-line" && hasValue) {
        const auto day = qb::parseYyyymmdd(args[++i]);
        if (!day)
            return false;
        options.dateLine = *day;
        return true;
    }
    // The first argument not starting with '-' becomes the stock; a second one is not taken
    // because the stock is already set.
    if (options.stock.empty() && !arg.starts_with("-")) {
        options.stock = arg;
        return true;
    }
    // Returning true means nothing was invalid; the caller decides what to do with an argument
    // that was not taken.
    taken = false;
    return true;
}

// The graph receives references to registry_ and host_. Those members are declared before graph_,
// so they are already constructed when graph_ is built.
StockGraph::StockGraph(Context &context,
                       const std::filesystem::path &dataDirectory,
                       qb::GraphLights *lights)
    : session_(context, dataDirectory)
    , graph_(std::make_unique<qb::TqGraph>(
          qb::GraphEnvironment{registry_, context.notifier, {}, host_, lights}))
{}

bool StockGraph::build(const StockGraphOptions &options, const char *command)
{
    qb::TQuillbarrowDataModule &dm = session_.dm();
    // On failure it returns before the graph is touched, leaving it unbuilt.
    if (!loadStockTable(dm, options.stock, data_, command))
        return false;
    // Reads a float from whatever row MainPFOTable is on after loadStockTable; the stop-loss and
    // start-gain dates and levels come from there.
    const auto field = [&](const char *name) { return dm.MainPFOTable.FieldByName(name).asFloat(); };
    qb::TqGraph &graph = *graph_;
    graph.SetDataSource(&data_);
    qb::qGraphTraces &traces = graph.Traces();
    if (options.otherInvestment)
        traces.ShowPriceLine();
    else
        traces.ShowPriceOhlc();
    // AddGann is called only when at least one of the four lines is asked for.
    if (options.gannST || options.breakOutST || options.gannLT || options.breakOutLT)
        graph.AddGann(options.gannST, options.breakOutST, options.gannLT, options.breakOutLT);
    traces.AddVolumeBars();
    traces.SetStopLoss(field("SLDATE"), static_cast<float>(field("STOPLOSS")));
    traces.SetStartGain(field("SGDATE"), static_cast<float>(field("STARTGAIN")));
    traces.SetDateLine(static_cast<float>(options.dateLine));
    // The toolbar codes are applied after the traces above are set up, in the order that `codes`
    // holds them.
    for (const auto &[code, on] : options.codes)
        graph.ShowTrace(code, on);
    graph.OneXWidth = options.barWidth;
    graph.SetKind(qb::gkXY);
    graph.SetBorderStyle(qb::bsSingle);
    // A weekly graph uses time base 1; otherwise the time base is 0.
    graph.SetTimeBase(options.weekly ? 1 : 0);
    graph.SetSize(options.width, options.height);
    // Rescale comes last, after the data source, traces, kind and size are all set.
    graph.Rescale();
    return true;
}

} // namespace qbtool
