// Whether the directory that the data alias names may be deleted: it must be an absolute path to a
// real directory (not a symbolic link) that is neither "/", the home directory nor above it, and that
// holds a regular file "Quillbarrow.db". The alias comes from the settings store, which a user or
// another program may have changed, so nothing is deleted on its word alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "uninstall/directory_handle.h"

namespace qb::uninstall {

inline constexpr const char *kMainDatabaseFile = "Quillbarrow.db";

struct DataDirectoryCheck
{
    std::filesystem::path path; // the alias's path without "." and ".." names or a final '/'
    DirectoryHandle directory;  // open when the directory may be deleted
    std::string refusal;        // why not, when it may not
};

// Checks the alias's path and opens the directory for deletion. home is $HOME (empty: not known).
DataDirectoryCheck openDataDirectory(std::string_view aliasPath, const std::filesystem::path &home);

} // namespace qb::uninstall
