// The removal of an installation, without widgets: finds the data directory through the settings
// store's "Quillbarrow" alias, deletes its list subdirectories with their aliases, then its own files
// and itself, the alias key when it is left empty, the applications-menu folder, the program's
// settings key (and the store file when nothing is left in it) and the desktop shortcut. Every step
// reports through an UninstallReport; a stop request ends the removal after the current file or key,
// undoing nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "uninstall/directory_handle.h"
#include "uninstall/uninstall_log.h"

namespace qb {
class Registry;
}

namespace qb::uninstall {

// Where an installation left things.
struct UninstallPlaces
{
    std::filesystem::path settingsStore;   // the main program's settings store file
    std::filesystem::path applicationsDir; // the applications menu ($XDG_DATA_HOME/applications)
    std::filesystem::path desktopDir;      // the desktop directory; empty when not known
    std::filesystem::path home;            // $HOME; empty when not set
};

enum class UninstallOutcome {
    Completed, // ran to its end, also after the answer No
    Abandoned, // no settings store, no data directory, or it could not be listed
    Stopped,   // a stop request ended it
};

class Uninstaller
{
public:
    Uninstaller(UninstallReport &report, UninstallPlaces places, std::stop_token stop = {});
    ~Uninstaller();
    Uninstaller(const Uninstaller &) = delete;
    Uninstaller &operator=(const Uninstaller &) = delete;

    // Asks first, then runs every step in order and logs "Complete" and two blank lines, unless stopped.
    UninstallOutcome UninstallThread();

private:
    UninstallOutcome runSteps();
    bool stopped() const { return stop_.stop_requested(); }

    // Data directory and aliases.
    bool IsBdeInstalled();
    bool FindAliasPath();
    bool DeleteQuillbarrowDirs();
    void DeleteAllFilesInDir(const std::filesystem::path &dir, const DirectoryHandle *at);
    void deleteFilesOf(const DirectoryHandle &dir);
    void DeleteAlias(const std::string &name);
    void deleteDataAlias();
    void ReleaseBde();

    // Shell entries and settings.
    void RemoveStartMenuGroup();
    void RemoveRegistryEntries();
    void RemoveDesktopShortcut();
    void Delete5Local(std::string_view key);
    bool storeHoldsNoValue();
    void removeStoreFile();

    UninstallLog log_;
    UninstallPlaces places_;
    std::stop_token stop_;
    std::unique_ptr<Registry> registry_;
    std::filesystem::path dataDirPath_; // the data directory that FindAliasPath found
    DirectoryHandle dataDir_;
};

} // namespace qb::uninstall
