// Where the program keeps its tables and files: from --data-dir, QUILLBARROW_DATA_DIR, the stored
// "Quillbarrow" alias, else $XDG_DATA_HOME/Quillbarrow (~/.local/share/Quillbarrow).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

struct DataDirSources
{
    std::optional<std::string> commandLine;                      // value of --data-dir
    std::function<std::optional<std::string>(const char *)> env; // environment lookup
    std::function<std::optional<std::string>()>
        storedAlias; // the "Quillbarrow" alias, when a store exists
};

// The directory chosen by the rules above (not yet created), made absolute.
std::filesystem::path chooseDataDirectory(const DataDirSources &sources);

// Creates the directory when missing and makes it the current directory; throws FileError on failure.
void enterDataDirectory(const std::filesystem::path &dir);

// Takes "--data-dir DIR" or "--data-dir=DIR" out of args when present and returns DIR.
std::optional<std::string> takeDataDirArgument(std::vector<std::string> &args);

// Environment lookup through getenv; empty values count as unset.
std::optional<std::string> processEnvironment(const char *name);

} // namespace qb
