// Data-directory resolution and entry.
#include "platform/data_dir.h"

#include <cstdlib>
#include <system_error>

#include "platform/errors.h"

namespace qb {

std::optional<std::string> processEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    // An empty value counts as unset, so a variable set to "" falls through to the next source in
    // chooseDataDirectory.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::filesystem::path chooseDataDirectory(const DataDirSources &sources)
{
    namespace fs = std::filesystem;
    const auto env = [&](const char *name) {
        // With no lookup supplied, every environment source counts as unset and the choice falls
        // to the stored alias, then the current directory.
        return sources.env ? sources.env(name) : std::nullopt;
    };
    fs::path dir;
    if (sources.commandLine && !sources.commandLine->empty()) {
        dir = *sources.commandLine;
    } else if (auto fromEnv = env("QUILLBARROW_DATA_DIR")) {
        dir = *fromEnv;
    } else if (auto alias = sources.storedAlias ? sources.storedAlias() : std::nullopt;
               alias && !alias->empty()) {
        dir = *alias;
    } else if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        dir = fs::path(*xdg) / "Quillbarrow";
    } else if (auto home = env("HOME")) {
        dir = fs::path(*home) / ".local" / "share" / "Quillbarrow";
    } else {
        dir = fs::current_path() / "Quillbarrow";
    }
    // Relative choices resolve against the current directory; lexically_normal removes "." and
    // ".." by text alone, so "data/../x" becomes "<cwd>/x".
    return fs::absolute(dir).lexically_normal();
}

void enterDataDirectory(const std::filesystem::path &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw FileError("Unable to create the data directory " + dir.string() + ": " + ec.message());
    // Entered only after creation succeeds; this changes the working directory of the whole
    // process.
    std::filesystem::current_path(dir, ec);
    if (ec)
        throw FileError("Unable to enter the data directory " + dir.string() + ": " + ec.message());
}

std::optional<std::string> takeDataDirArgument(std::vector<std::string> &args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Only the first occurrence is taken; a trailing "--data-dir" with no value stays in args.
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            std::string dir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return dir;
        }
        if (args[i].rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir="; with nothing after it the result is "", which
            // chooseDataDirectory ignores.
            std::string dir = args[i].substr(11);
            args.erase(args.begin() + static_cast<long>(i));
            return dir;
        }
    }
    return std::nullopt;
}

} // namespace qb
