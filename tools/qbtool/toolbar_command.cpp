// qbtool toolbar: the main toolbar's saved state in the settings store ($QUILLBARROW_REGISTRY) and
// the lights it shows for a stock.
//   show                     "Button Save: 35 bytes" and what the record restores, or why it
//                            restores nothing
//   set [ToolButtonN...] [--xwidth N]
//                            writes the record with those buttons down and the bar width (1 unless
//                            given)
//   lights --data-dir DIR STOCK
//                            the 22 stored letters as the toolbar reads them and the image each shows
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "graph_command_support.h"
#include "platform/registry.h"
#include "view/lights.h"
#include "view/toolbar_state.h"

namespace qbtool {
namespace {

// Keeps the main toolbar's saved record in the settings store and shows a stock's toolbar lights.
// runToolbar picks the action from the first argument. show reads the stored state once and prints
// it from the decoded record. set builds a per-button Down array from the arguments and writes it,
// converted to display options, together with a width. lights opens a data-module session and maps
// each stored letter through lightImage by its position.
constexpr const char *kToolbarName = "toolbar";
constexpr const char *kToolbarUsage
    = "show | set [ToolButtonN...] [--xwidth N] | lights --data-dir DIR STOCK";

// Builds a Command with only the name and usage filled in, so every action reports the same usage
// text.
int toolbarUsageError()
{
    return usageError(Command{kToolbarName, kToolbarUsage, "", {}});
}

std::string buttonName(int button)
{
    return "ToolButton" + std::to_string(button);
}

int showToolbar()
{
    qb::Registry registry;
    const qb::StoredToolBarState state = qb::ReadToolBarState(registry);
    // A missing size means nothing is stored. A size without a record means the bytes exist but
    // cannot be restored. Both still exit 0, because show reports the state rather than failing on
    // it.
    if (!state.storedSize) {
        std::printf("Button Save: missing (not restored)\n");
        return 0;
    }
    if (!state.record) {
        std::printf("Button Save: %zu bytes (not restored)\n", *state.storedSize);
        return 0;
    }
    std::printf("Button Save: %zu bytes\n", *state.storedSize);
    std::string line = "down:";
    const qb::ToolButtonStates down = qb::downStatesFromDisplayOptions(*state.record);
    // The array is indexed by button number and slot 0 is never read. For example, buttons 2 and 5
    // down print "down: ToolButton2 ToolButton5".
    for (int button = 1; button <= qb::kLastToolButton; ++button)
        if (down[static_cast<std::size_t>(button)]) {
            line += ' ';
            line += buttonName(button);
        }
    std::printf("%s\n", line.c_str());
    line = "traces:";
    for (qb::GraphTraceCode code : qb::restoredTraceCodes(*state.record)) {
        line += ' ';
        line += std::to_string(code);
    }
    std::printf("%s\n", line.c_str());
    const qb::GannFlags gann = qb::restoredGannFlags(*state.record);
    std::printf("gann: short-term %s, long-term %s\n",
                gann.shortTerm ? "yes" : "no",
                gann.longTerm ? "yes" : "no");
    std::printf("XWidth: %d\n", state.xWidth);
    return 0;
}

// ToolButtonN of a button that has a byte in the record.
std::optional<int> parseButton(const std::string &arg)
{
    const std::string prefix = "ToolButton";
    if (!arg.starts_with(prefix))
        return std::nullopt;
    // The prefix match is case-sensitive, so "toolbutton3" is refused. "ToolButton3" gives 3,
    // while "ToolButton6" and numbers outside 1..kLastToolButton give nullopt.
    const auto number = parseInt32(arg.substr(prefix.size()));
    if (!number || *number < 1 || *number > qb::kLastToolButton || *number == 6)
        return std::nullopt;
    return *number;
}

int set(const std::vector<std::string> &args)
{
    // Value-initialised, so every button starts up and only the named ones are set down. Naming a
    // button twice is harmless.
    qb::ToolButtonStates down{};
    // Without --xwidth the record is written with width 1. A later --xwidth overrides an earlier
    // one.
    std::int32_t xWidth = 1;
    // Starts at 1 to skip the "set" word.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A trailing "--xwidth" with no value fails the bounds check, falls through to
        // parseButton, is refused, and gives a usage error.
        if (args[i] == "--xwidth" && i + 1 < args.size()) {
            const auto width = parseInt32(args[++i]);
            if (!width)
                return toolbarUsageError();
            xWidth = *width;
        } else if (const auto button = parseButton(args[i])) {
            down[static_cast<std::size_t>(*button)] = true;
        } else {
            return toolbarUsageError();
        }
    }
    qb::Registry registry;
    if (!qb::WriteToolBarState(registry, qb::displayOptionsFromDownStates(down), xWidth)) {
        std::fprintf(stderr, "qbtool toolbar: the settings store refused the toolbar state\n");
        return 1;
    }
    return 0;
}

int lights(Context &context)
{
    // "lights" is removed first, so once the data directory is taken the only argument expected is
    // STOCK.
    context.args.erase(context.args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 1)
        return toolbarUsageError();
    DataModuleSession session(context, dir);
    const auto letters = qb::readStockLightLetters(session.db(), context.args[0]);
    if (!letters) {
        std::fprintf(stderr, "qbtool toolbar: no stock %s in mainPFO\n", context.args[0].c_str());
        return 1;
    }
    std::string text = "letters: ";
    std::string images = "images:";
    for (std::size_t position = 0; position < letters->size(); ++position) {
        // The two break-out positions are never passed to lightImage. They print '?' and '-'
        // whatever letter is stored.
        const bool breakOut = position == qb::kShortBreakOutLight
                              || position == qb::kLongBreakOutLight;
        const char letter = (*letters)[position];
        // Only printable ASCII is echoed. A letter such as 0x07, or a negative char, prints as
        // '.'.
        text += breakOut ? '?' : (letter >= 0x20 && letter < 0x7F ? letter : '.');
        images += ' ';
        images += breakOut ? std::string("-")
                           : std::to_string(qb::lightImage(static_cast<int>(position), letter));
    }
    std::printf("%s\n%s\n", text.c_str(), images.c_str());
    return 0;
}

int runToolbar(Context &context)
{
    const std::vector<std::string> &args = context.args;
    if (args.empty())
        return toolbarUsageError();
    // "show" followed by anything else is a usage error. set and lights check their own arguments.
    if (args[0] == "show" && args.size() == 1)
        return showToolbar();
    if (args[0] == "set")
        return set(args);
    if (args[0] == "lights")
        return lights(context);
    return toolbarUsageError();
}

} // namespace

QB_COMMAND(kToolbarName,
           kToolbarUsage,
           "the main toolbar's saved Down states and bar width (show, set) and a stock's lights",
           runToolbar);

} // namespace qbtool
