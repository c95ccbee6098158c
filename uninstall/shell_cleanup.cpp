// The applications-menu folder, the program's settings key (and the settings store itself when
// nothing is left in it) and the desktop shortcut.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/registry.h"
#include "uninstall/uninstaller.h"

namespace qb::uninstall {

namespace {

namespace fs = std::filesystem;

// The main program's settings key.
constexpr std::string_view kProductKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow";

// True when the key at path (from the current root) or a key below it holds a value.
bool keyHoldsValue(Registry &registry, const std::string &path)
{
    if (!registry.OpenKey(path, false))
        return false;
    if (!registry.GetValueNames().empty())
        return true;
    for (const std::string &child : registry.GetKeyNames()) {
        if (keyHoldsValue(registry, (path == "\\" ? path : path + "\\") + child))
            return true;
    }
    return false;
}

} // namespace

void Uninstaller::RemoveStartMenuGroup()
{
    log_.AddLogLine("Removing Quillbarrow from the applications menu");
    if (places_.applicationsDir.empty())
        return;
    const fs::path folder = places_.applicationsDir / "Quillbarrow";
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return; // no folder: nothing to say
    DeleteAllFilesInDir(folder, nullptr);
    if (!stopped())
        ::rmdir(folder.c_str());
}

void Uninstaller::RemoveRegistryEntries()
{
    log_.AddLogLine("Removing Quillbarrow from the settings store");
    Delete5Local(kProductKey);
    if (!stopped() && storeHoldsNoValue())
        removeStoreFile();
}

void Uninstaller::RemoveDesktopShortcut()
{
    if (!places_.desktopDir.empty())
        ::unlink((places_.desktopDir / "Quillbarrow.desktop").c_str());
}

// Deletes the key with every key and value below it, at any depth.
void Uninstaller::Delete5Local(std::string_view key)
{
    const std::string name(key);
    try {
        registry_->setRootKey(RootKey::LocalMachine);
        if (!registry_->KeyExists(key)) {
            log_.ReportError(ENOENT, "Delete5Local " + name);
            log_.ReportError(ENOENT, "DeleteKey Level 0 " + name);
        } else if (!registry_->DeleteKey(key)) {
            log_.ReportError(ENOENT, "DeleteKey Level 0 " + name);
        }
    } catch (const std::exception &e) {
        log_.ReportError(e, "DeleteKey Level 0 " + name);
    }
}

bool Uninstaller::storeHoldsNoValue()
{
    bool holdsValue = false;
    try {
        for (const RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine}) {
            registry_->setRootKey(root);
            holdsValue = holdsValue || keyHoldsValue(*registry_, "\\");
        }
    } catch (const std::exception &e) {
        log_.ReportError(e, "RemoveRegistryEntries");
        holdsValue = true; // not known to be empty: the store stays
    }
    registry_->CloseKey();
    return !holdsValue;
}

void Uninstaller::removeStoreFile()
{
    registry_.reset(); // closes the store's connection first
    const fs::path &file = places_.settingsStore;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(fs::path(file.string() + suffix), ignored);
    }
    // The store's own directories at its standard place go when they are left empty.
    const fs::path productDir = file.parent_path();
    const fs::path makerDir = productDir.parent_path();
    if (productDir.filename() == "Quillbarrow" && makerDir.filename() == "Orvelle Systems Ltd"
        && ::rmdir(productDir.c_str()) == 0)
        ::rmdir(makerDir.c_str());
}

} // namespace qb::uninstall
