// qbtool graph-traces [--other-investment] [--display-options HEX [--bar-width N]] [--codes LIST]: the
// trace list as the stock view builds it for a stock (price, volume, Stop Loss, Start Gain and Date
// Line), then the toolbar's saved state (35 bytes as 70 hex digits) and trace codes ("2+" on, "2-" or
// "2" off, comma-separated) applied; prints the bar width and every trace.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "graph/graph.h"
#include "graph_command_support.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

constexpr const char *kGraphTracesName = "graph-traces";
constexpr const char *kGraphTracesUsage
    = "[--other-investment] [--display-options HEX [--bar-width N]] [--codes LIST]";

// barWidth only reaches the graph together with record, since both are passed to
// ApplyDisplayOptions in one call.
struct TracesOptions
{
    bool otherInvestment = false;
    std::optional<qb::GraphDisplayOptions> record;
    std::int32_t barWidth = 1;
    TraceCodes codes;
};

std::optional<qb::GraphDisplayOptions> parseRecord(const std::string &hex)
{
    // The length is checked first so the loop never reads past the text. Each byte is two digits,
    // high first, so "A0" gives 160.
    if (hex.size() != 2 * qb::kGraphDisplayOptionsSize)
        return std::nullopt;
    qb::GraphDisplayOptions record;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char *first = hex.data() + 2 * i;
        const auto [end, ec] = std::from_chars(first, first + 2, record[i], 16);
        // Checking end rejects a pair whose second character is not a hex digit, such as "3g".
        if (ec != std::errc() || end != first + 2)
            return std::nullopt;
    }
    return record;
}

bool parseTracesOptions(const std::vector<std::string> &args, TracesOptions &options)
{
    // This records whether --bar-width was seen, so that it can be refused without
    // --display-options.
    bool barWidthGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // An option that needs a value but comes last fails hasValue. It then falls to the final
        // else and fails the parse.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--other-investment") {
            options.otherInvestment = true;
        } else if (arg == "--display-options" && hasValue) {
            // A later --display-options replaces an earlier one. The same holds for --bar-width
            // and --codes, whose lists are not merged.
            options.record = parseRecord(args[++i]);
            if (!options.record) {
                std::fprintf(stderr,
                             "qbtool %s: the display options must be exactly %zu hex digits\n",
                             kGraphTracesName,
                             2 * qb::kGraphDisplayOptionsSize);
                return false;
            }
        } else if (arg == "--bar-width" && hasValue) {
            const auto width = parseInt32(args[++i]);
            if (!width)
                return false;
            options.barWidth = *width;
            barWidthGiven = true;
        } else if (arg == "--codes" && hasValue) {
            const auto codes = parseTraceCodes(args[++i]);
            if (!codes)
                return false;
            options.codes = *codes;
        } else {
            return false;
        }
    }
    // The check runs after the loop, so the order of the two options does not matter. "--bar-width
    // 3" alone fails, while "--bar-width 3 --display-options HEX" passes.
    return !barWidthGiven || options.record.has_value();
}

const char *yLabelsName(qb::qTraceYLabels labels)
{
    switch (labels) {
    case qb::TrNoYLabels:
        return "TrNoYLabels";
    case qb::TrLeftYLabels:
        return "TrLeftYLabels";
    case qb::TrRightYLabels:
        return "TrRightYLabels";
    }
    // This is reached only for a value outside the three named cases.
    return "?";
}

void printTrace(int position, const qb::qTrace &t)
{
    // There is one pipe-separated line per trace, in the order of the arguments: colours as 8 hex
    // digits, Grid as 0 or 1, and labels by enumerator name.
    std::printf("%d|%s|%s|%d|%d|%d|%d|%d|%d|%s|%s|%s|%s|%d|%d|%d\n",
                position,
                t.Description.c_str(),
                std::string(qb::traceTypeName(t.TraceType())).c_str(),
                t.FieldIndex,
                t.DataSource,
                t.MasterTrace,
                t.MasterGrid,
                t.TraceSize,
                t.Grid ? 1 : 0,
                yLabelsName(t.YAxisLabels()),
                colourHex(t.TraceColor).c_str(),
                colourHex(t.TraceColor1).c_str(),
                colourHex(t.TraceColor2).c_str(),
                t.Width,
                t.Width1,
                t.Width2);
}

int runGraphTraces(Context &context)
{
    TracesOptions options;
    if (!parseTracesOptions(context.args, options))
        return usageError(Command{kGraphTracesName, kGraphTracesUsage, "", {}});
    qb::Registry registry;
    HeadlessGraphHost host;
    // No data source is set, so only the trace list and the graph's settings are shown.
    qb::TqGraph graph(qb::GraphEnvironment{registry, context.notifier, context.locale, host});
    qb::qGraphTraces &traces = graph.Traces();
    // The base list is built before the saved state and the codes are applied, so both act on
    // these traces.
    if (options.otherInvestment)
        traces.ShowPriceLine();
    else
        traces.ShowPriceOhlc();
    traces.AddVolumeBars();
    traces.SetStopLoss(0, 0);
    traces.SetStartGain(0, 0);
    traces.SetDateLine(0);
    // Without --display-options this call is skipped, so OneXWidth prints the graph's own starting
    // value.
    if (options.record)
        graph.ApplyDisplayOptions(*options.record, options.barWidth);
    // The codes are applied in command-line order after the saved state, so a code can override
    // what the record set.
    for (const auto &[code, on] : options.codes)
        graph.ShowTrace(code, on);

    std::printf("OneXWidth %d\n", graph.OneXWidth);
    for (int i = 0; i < traces.Count(); ++i)
        printTrace(i, *traces.Item(i));
    // The status is 0 whenever the options parse; messages the graph reports through the notifier
    // do not change it.
    return 0;
}

QB_COMMAND(kGraphTracesName,
           kGraphTracesUsage,
           "the graph's trace list for a stock after the toolbar's saved state and trace codes",
           runGraphTraces);

} // namespace
} // namespace qbtool
