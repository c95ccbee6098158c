// qbtool trace-styles [set T COLOUR WIDTH]: prints the 55 trace styles of the graph ("T COLOUR WIDTH",
// COLOUR as 8 hex digits) in the Graph Properties order, or stores one style.
#include <cstdio>
#include <string>

#include "command.h"
#include "database/trace_styles.h"
#include "graph_command_support.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

// Lists the graph's trace styles from the settings store or stores one. With no arguments it walks
// traceStyleTable in table order and reads each style's colour and width from the registry. With
// exactly "set T COLOUR WIDTH" it resolves the name, parses both numbers and writes the style.
constexpr const char *kTraceStylesName = "trace-styles";
constexpr const char *kTraceStylesUsage = "[set T COLOUR WIDTH]";

int setStyle(const std::vector<std::string> &args)
{
    // All three values are parsed before any check, and an unknown style name is reported ahead of
    // a bad number.
    const auto style = qb::traceStyleNamed(args[1]);
    const auto colour = parseColour(args[2]);
    const auto width = parseInt32(args[3]);
    if (!style) {
        std::fprintf(stderr, "qbtool %s: no trace style '%s'\n", kTraceStylesName, args[1].c_str());
        return 1;
    }
    if (!colour || !width) {
        std::fprintf(stderr,
                     "qbtool %s: COLOUR and WIDTH must be 32-bit numbers\n",
                     kTraceStylesName);
        return 1;
    }
    qb::Registry registry;
    if (!qb::SetTraceStyle(registry, *style, *colour, *width)) {
        std::fprintf(stderr, "qbtool %s: the style could not be stored\n", kTraceStylesName);
        return 1;
    }
    return 0;
}

int runTraceStyles(Context &context)
{
    const std::vector<std::string> &args = context.args;
    // "set" with the wrong number of arguments falls through to the usage error below.
    if (args.size() == 4 && args[0] == "set")
        return setStyle(args);
    if (!args.empty())
        return usageError(Command{kTraceStylesName, kTraceStylesUsage, "", {}});
    qb::Registry registry;
    for (const qb::TraceStyleEntry &entry : qb::traceStyleTable()) {
        // The width is preset to 0 and filled through the reference by GetTraceStyle, while the
        // colour comes back as the return value.
        std::int32_t width = 0;
        const qb::TColor colour = qb::GetTraceStyle(registry, entry.style, width);
        std::printf("%s %s %d\n", std::string(entry.name).c_str(), colourHex(colour).c_str(), width);
    }
    return 0;
}

QB_COMMAND(kTraceStylesName,
           kTraceStylesUsage,
           "prints the graph's trace styles (colour and pen width) or stores one "
           "(COLOUR decimal or 0x hex)",
           runTraceStyles);

} // namespace
} // namespace qbtool
