// qbtool selection: the selection dialog's work without its window.
//   selection describe TECHNIQUE DIRECTION
//     prints the description the dialog shows for the technique (0-9) and direction (0 buy, 1 sell,
//     -1 none);
//   selection store TERM TECHNIQUE DIRECTION PERCENT-TEXT VOLUME-TEXT PRESSED
//     stores the settings and the lights pattern as OK does, from the item indexes, the two edits'
//     texts and the light buttons pressed (22 letters in pattern positions, 'B' where a button is
//     down), and prints the stored record and pattern.
#include <cstdio>
#include <string>

#include "command.h"
#include "database/settings_records.h"
#include "options.h"
#include "platform/registry.h"
#include "view/selection_dialog.h"

namespace qbtool {
namespace {

constexpr const char *kSelectionName = "selection";
constexpr const char *kSelectionUsage
    = "describe TECHNIQUE DIRECTION | store TERM TECHNIQUE DIRECTION "
      "PERCENT-TEXT VOLUME-TEXT PRESSED";

int runSelection(Context &context)
{
    const std::vector<std::string> &args = context.args;
    const bool describe = !args.empty() && args[0] == "describe" && args.size() == 3;
    const bool store = !args.empty() && args[0] == "store" && args.size() == 7;
    std::optional<std::int32_t> indexes[3];
    for (std::size_t i = 0; i < 3 && i + 1 < args.size(); ++i)
        indexes[i] = parseInt32(args[i + 1]);
    if (describe && indexes[0] && indexes[1]) {
        std::printf("%s\n", qb::SelectionDescription(*indexes[0], *indexes[1]).c_str());
        return 0;
    }
    if (!store || !indexes[0] || !indexes[1] || !indexes[2])
        return usageError(Command{kSelectionName, kSelectionUsage, "", {}});
    const qb::SelectionSettings settings = qb::selectionFromControls(*indexes[0],
                                                                     *indexes[1],
                                                                     *indexes[2],
                                                                     args[4],
                                                                     args[5]);
    const std::string pattern = qb::patternOfButtons(qb::buttonsOfPattern(args[6]));
    qb::Registry registry;
    if (!qb::SaveSelection(registry, settings) || !qb::SaveTechniques(registry, pattern)) {
        std::fprintf(stderr, "qbtool %s: the settings could not be stored\n", kSelectionName);
        return 1;
    }
    std::printf("term %d technique %d direction %d percent %d volume %d\n%s\n",
                settings.term,
                settings.technique,
                settings.direction,
                settings.closeness,
                settings.minimumVolume,
                pattern.c_str());
    return 0;
}

QB_COMMAND(kSelectionName,
           kSelectionUsage,
           "the selection dialog's description of a technique, or its OK without the window",
           runSelection);

} // namespace
} // namespace qbtool
