// qbtool params: the technique parameters dialog's work without its window.
//   params show
//     prints what each control shows for the stored record: "<control>\t<offset>\t<text>", where a
//     combo box or radio group shows its item index and a check box 0 or 1;
//   params ok --data-dir DIR [CONTROL=TEXT...]
//     runs OK over the controls as activation fills them, with the given controls' texts changed:
//     the first entry that does not convert or breaks a rule is reported and nothing is stored;
//     otherwise the record is stored, every stock marked and recalculated, and the loader's lines
//     printed.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/loader_view.h"
#include "database/settings_records.h"
#include "loader_session.h"
#include "view/technique_parameter_controls.h"

namespace qbtool {
namespace {

constexpr const char *kParamsName = "params";
constexpr const char *kParamsUsage = "show | ok --data-dir DIR [CONTROL=TEXT...]";

int showParams(Context &context)
{
    qb::Registry registry;
    qb::TechniqueParameters record;
    qb::LoadAdvancedSelection(registry, record);
    const std::vector<std::string> texts = qb::controlValues(record, context.locale);
    const auto &controls = qb::parameterControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        std::printf("%.*s\t%zu\t%s\n",
                    static_cast<int>(controls[i].name.size()),
                    controls[i].name.data(),
                    controls[i].offset,
                    texts[i].c_str());
    return 0;
}

int ok(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    // Activation: a record that cannot be used gives way to the defaults, stored at once.
    qb::TechniqueParameters activated;
    if (!qb::LoadAdvancedSelection(dm.registry(), activated))
        qb::SaveAdvancedSelection(dm.registry(), activated);
    std::vector<std::string> texts = qb::controlValues(activated, context.locale);
    for (const std::string &entry : context.args) {
        const std::size_t equals = entry.find('=');
        const std::optional<std::size_t> control = qb::parameterControlIndex(
            std::string_view(entry).substr(0, equals));
        if (equals == std::string::npos || !control) {
            std::fprintf(stderr, "qbtool %s: %s names no control\n", kParamsName, entry.c_str());
            return 2;
        }
        texts[*control] = entry.substr(equals + 1);
    }
    const qb::ControlsRecord made = qb::recordFromControls(texts, activated, context.locale);
    if (made.problem) {
        const std::string_view name = qb::parameterControls()[made.problem->control].name;
        context.notifier.error("Quillbarrow", made.problem->message);
        std::fprintf(stderr,
                     "qbtool %s: at %.*s\n",
                     kParamsName,
                     static_cast<int>(name.size()),
                     name.data());
        return 1;
    }
    PrintingLoaderView view;
    view.AddLoaderLine(std::string(qb::kSavingDefaults));
    return qb::ApplyTechniqueParameters(dm, *made.record, view) ? 0 : 1;
}

int runParams(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::string verb = args.empty() ? "" : args[0];
    if (verb == "show" && args.size() == 1)
        return showParams(context);
    if (verb != "ok")
        return usageError(Command{kParamsName, kParamsUsage, "", {}});
    args.erase(args.begin());
    return ok(context);
}

QB_COMMAND(
    kParamsName,
    kParamsUsage,
    "the technique parameters dialog's controls for the stored record, or its OK without the "
    "window",
    runParams);

} // namespace
} // namespace qbtool
