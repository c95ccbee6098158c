// The data directory and its aliases: the settings store is found, the data directory taken from the
// "Quillbarrow" alias and checked, its list subdirectories emptied and removed with their aliases,
// then its own files and itself, and the alias key when no alias is left in it.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/aliases.h"
#include "platform/registry.h"
#include "uninstall/data_dir_check.h"
#include "uninstall/uninstaller.h"

namespace qb::uninstall {

namespace {

constexpr const char *kDataAlias = "Quillbarrow";

} // namespace

bool Uninstaller::IsBdeInstalled()
{
    const std::filesystem::path &file = places_.settingsStore;
    // Only an existing store is opened: opening a missing one would create it.
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        log_.ReportLastErrorItem("IsBdeInstalled", file.string());
        return false;
    }
    try {
        registry_ = std::make_unique<Registry>(file);
    } catch (const std::exception &e) {
        log_.ReportError(e, "IsBdeInstalled " + file.string());
        return false;
    }
    return true;
}

bool Uninstaller::FindAliasPath()
{
    std::optional<std::string> aliasPath;
    try {
        aliasPath = Aliases(*registry_).find(kDataAlias);
    } catch (const std::exception &e) {
        log_.ReportError(e, "FindAliasPath");
        return false;
    }
    if (!aliasPath)
        return false;
    DataDirectoryCheck check = openDataDirectory(*aliasPath, places_.home);
    if (!check.refusal.empty()) {
        log_.AddLogLine("Refusing to delete " + *aliasPath + ": " + check.refusal);
        return false;
    }
    dataDirPath_ = std::move(check.path);
    dataDir_ = std::move(check.directory);
    return true;
}

bool Uninstaller::DeleteQuillbarrowDirs()
{
    std::vector<DirectoryHandle::Entry> entries;
    const bool listed = dataDir_.list(entries);
    if (!listed) {
        log_.ReportLastError("DeleteQuillbarrowDirs Error");
        entries.clear();
    }
    for (const DirectoryHandle::Entry &entry : entries) {
        if (!entry.isDirectory || entry.name.starts_with('.'))
            continue;
        if (stopped())
            return false;
        log_.AddLogLine("Deleting Directory " + entry.name);
        DeleteAllFilesInDir(entry.name, &dataDir_);
        if (stopped())
            return false;
        dataDir_.removeDirectory(entry.name); // a directory that is not empty stays, silently
        DeleteAlias(entry.name);
    }
    if (stopped())
        return false;
    deleteFilesOf(dataDir_);
    if (!stopped())
        ::rmdir(dataDirPath_.c_str());
    return listed;
}

void Uninstaller::DeleteAllFilesInDir(const std::filesystem::path &dir, const DirectoryHandle *at)
{
    const DirectoryHandle handle = DirectoryHandle::open(dir, at);
    if (!handle.isOpen()) {
        log_.ReportError(handle.error(), "DeleteAllFilesInDir Count Error");
        return;
    }
    deleteFilesOf(handle);
}

void Uninstaller::deleteFilesOf(const DirectoryHandle &dir)
{
    std::vector<DirectoryHandle::Entry> entries;
    if (!dir.list(entries)) {
        log_.ReportLastError("File Count Error");
        return;
    }
    if (entries.empty())
        return;
    UninstallReport &report = log_.report();
    report.setProgressRange(static_cast<int>(entries.size()));
    for (const DirectoryHandle::Entry &entry : entries) {
        if (stopped())
            return;
        report.stepProgress();
        // One level deep: a directory inside stays with what it holds; a link goes as a file.
        if (!entry.isDirectory)
            dir.removeFile(entry.name);
    }
}

void Uninstaller::DeleteAlias(const std::string &name)
{
    try {
        Aliases(*registry_).remove(name);
    } catch (const std::exception &e) {
        log_.ReportError(e, "DeleteAlias " + name);
    }
}

void Uninstaller::deleteDataAlias()
{
    DeleteAlias(kDataAlias);
}

void Uninstaller::ReleaseBde()
{
    try {
        registry_->setRootKey(RootKey::LocalMachine);
        const bool empty = registry_->OpenKey(kAliasKey, false)
                           && registry_->GetValueNames().empty()
                           && registry_->GetKeyNames().empty();
        registry_->CloseKey();
        if (empty)
            registry_->DeleteKey(kAliasKey);
    } catch (const std::exception &e) {
        registry_->CloseKey();
        log_.ReportError(e, "ReleaseBde");
    }
}

} // namespace qb::uninstall
