// qbtool settings dump: the settings records as the program reads them from the settings store
// ($QUILLBARROW_REGISTRY): each record field by field and as hex, and the other values. Reading creates
// the settings key when it is missing, as the program's readers do; nothing is written.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "command.h"
#include "database/data_version.h"
#include "database/settings_records.h"
#include "hex_text.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

// The command's name and usage, used both for the usage error and for the registration at the end.
constexpr const char *kSettingsName = "settings";
constexpr const char *kSettingsUsage = "dump";

// Prints the bytes as hex rows of at most 32 bytes, each indented four spaces; 70 bytes give rows
// of 32, 32 and 6, and an empty span prints nothing.
void printHexLines(std::span<const std::uint8_t> bytes)
{
    // The slice length min(32, size - start) keeps the last row inside the span.
    for (std::size_t start = 0; start < bytes.size(); start += 32)
        std::printf("    %s\n",
                    toHex(bytes.subspan(start, std::min<std::size_t>(32, bytes.size() - start)))
                        .c_str());
}

// Turns a loader's result into the label printed after the record's name.
const char *origin(bool stored)
{
    return stored ? "stored" : "defaults (no usable stored value)";
}

int runSettings(Context &context)
{
    // Exactly one argument, "dump", is accepted; no argument or any other word is a usage error.
    if (context.args.size() != 1 || context.args[0] != "dump")
        return usageError(Command{kSettingsName, kSettingsUsage, "", {}});
    qb::Registry registry;

    qb::TechniqueParameters parameters;
    // The loader fills `parameters` either way and returns whether a stored value was used, so the
    // fields below are the defaults when it returns false.
    const bool parametersStored = qb::LoadAdvancedSelection(registry, parameters);
    std::printf("AdvancedSelection: %s\n", origin(parametersStored));
    // Each field's byte offset is right-aligned in three columns and its name padded to 68, which
    // keeps the values in one column.
    for (const qb::TechniqueParameterField &field : parameters.describeFields())
        std::printf("  %3zu  %-68s %s\n", field.offset, field.name.c_str(), field.value.c_str());
    // A problem only adds a line; the dump goes on and the exit status stays 0.
    if (const auto problem = parameters.findProblem())
        std::printf("  problem: %s\n", problem->message.c_str());
    std::printf("  hex:\n");
    printHexLines(parameters.toBytes());

    qb::SelectionSettings selection;
    const bool selectionStored = qb::LoadSelection(registry, selection);
    std::printf("Selection: %s\n", origin(selectionStored));
    // These offsets are written by hand in steps of 4 for the five int fields; they are not read
    // from the record.
    std::printf("    0  term            %d\n", selection.term);
    std::printf("    4  technique       %d\n", selection.technique);
    std::printf("    8  direction       %d\n", selection.direction);
    std::printf("   12  closeness       %d\n", selection.closeness);
    std::printf("   16  minimum volume  %d\n", selection.minimumVolume);
    std::printf("  hex:\n");
    printHexLines(selection.toBytes());

    std::string pattern;
    // The result only chooses the label: true reads "stored or empty", false "default,
    // unreadable".
    const bool patternStored = qb::LoadTechniques(registry, pattern);
    std::printf("Techniques: %s (%s)\n",
                pattern.c_str(),
                patternStored ? "stored or empty" : "default, unreadable");
    // The remaining values are printed as their getters return them, with no stored-or-default
    // label.
    std::printf("UploadDelay: %d\n", qb::GetUploadDelay(registry));
    std::printf("SmsCountryCode: %s\n", qb::GetSmsCountryCode(registry).c_str());
    std::printf("SmsPhone: %s\n", qb::GetSmsPhone(registry).c_str());
    std::printf("Id: %d\n", qb::GetAccountId(registry));
    return 0;
}

} // namespace

QB_COMMAND(kSettingsName,
           kSettingsUsage,
           "prints the technique parameters (field by field and as hex), the selection settings, "
           "the lights "
           "pattern and the other settings as the program reads them ($QUILLBARROW_REGISTRY)",
           runSettings);

} // namespace qbtool
