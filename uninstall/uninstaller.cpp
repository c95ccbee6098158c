// The order of the removal: the question, the settings store and the data directory (which end the
// removal when missing), then the aliases, the menu folder, the settings and the shortcut.
#include "uninstall/uninstaller.h"

#include "platform/registry.h"

namespace qb::uninstall {

// A default stop token has no stop state, so `stopped()` stays false for the whole run when no
// token is passed.
Uninstaller::Uninstaller(UninstallReport &report, UninstallPlaces places, std::stop_token stop)
    : log_(report)
    , places_(std::move(places))
    , stop_(std::move(stop))
{}

Uninstaller::~Uninstaller() = default;

UninstallOutcome Uninstaller::UninstallThread()
{
    // A stop request skips the closing "Complete" lines. An Abandoned removal still logs them
    // after its own "abandoned" line.
    const UninstallOutcome outcome = runSteps();
    if (outcome != UninstallOutcome::Stopped) {
        log_.AddLogLine("Complete");
        log_.AddLogLine(" ");
        log_.AddLogLine(" ");
    }
    return outcome;
}

UninstallOutcome Uninstaller::runSteps()
{
    const bool yes = log_.report().askYesNo("Remove Quillbarrow",
                                            "Do you wish to Delete all Quillbarrow files");
    // The stop is tested before the answer, so a stop during the question yields Stopped rather
    // than the Completed that a No gives.
    if (stopped())
        return UninstallOutcome::Stopped;
    if (!yes)
        return UninstallOutcome::Completed;

    log_.AddLogLine("Locating Directories...");
    if (!IsBdeInstalled()) {
        log_.AddLogLine("Settings store not found. Uninstall abandoned");
        return UninstallOutcome::Abandoned;
    }
    log_.AddLogLine("Settings store located");
    // Runs only after the settings store is found; per the header, it is what sets `dataDirPath_`
    // for the deletions that follow.
    if (!FindAliasPath()) {
        log_.AddLogLine("Quillbarrow Directory Not Found. Uninstall abandoned");
        return UninstallOutcome::Abandoned;
    }
    const bool listed = DeleteQuillbarrowDirs();
    // The stop is tested before `listed`, so a stop during the deletion reports Stopped even when
    // listing also failed.
    if (stopped())
        return UninstallOutcome::Stopped;
    if (!listed)
        return UninstallOutcome::Abandoned;

    using Step = void (Uninstaller::*)();
    // RemoveRegistryEntries can drop `registry_` through `removeStoreFile`, so the only step after
    // it is RemoveDesktopShortcut, which touches no registry.
    static constexpr Step kClosingSteps[] = {&Uninstaller::deleteDataAlias,
                                             &Uninstaller::ReleaseBde,
                                             &Uninstaller::RemoveStartMenuGroup,
                                             &Uninstaller::RemoveRegistryEntries,
                                             &Uninstaller::RemoveDesktopShortcut};
    for (const Step step : kClosingSteps) {
        // The stop is checked before each step and never inside one here, so a started step runs
        // to its own stop checks.
        if (stopped())
            return UninstallOutcome::Stopped;
        (this->*step)();
    }
    return UninstallOutcome::Completed;
}

} // namespace qb::uninstall
