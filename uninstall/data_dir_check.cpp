// The safety check on the data directory before anything in it is deleted.
#include "uninstall/data_dir_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace qb::uninstall {

namespace {

namespace fs = std::filesystem;

// lexically_normal resolves "." and ".." by text alone and leaves an empty final name after a
// trailing slash, which is then dropped. For example, "/data/qb/./" gives "/data/qb". "/" stays as
// it is.
fs::path withoutDotNames(std::string_view text)
{
    fs::path path = fs::path(text).lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// "the home directory", "a directory above the home directory", or "" when id is neither.
std::string homeRelation(const FileId &id, const fs::path &home)
{
    if (home.empty())
        return {};
    std::error_code ec;
    const fs::path realHome = fs::canonical(home, ec);
    if (ec)
        return {};
    // Walks from the canonical home up to "/", comparing device and inode. Another spelling of
    // home, or a link to it, therefore still matches.
    for (fs::path p = realHome;; p = p.parent_path()) {
        if (fileIdOf(p) == id)
            return p == realHome ? "the home directory" : "a directory above the home directory";
        if (p == p.root_path())
            return {};
    }
}

// An empty result means deletion is allowed. The checks run in order: directory, root, home
// relation, then the database file.
std::string refusalFor(const DirectoryHandle &directory, const fs::path &home)
{
    const std::optional<FileId> id = directory.id();
    if (!id)
        return "not a directory";
    if (fileIdOf("/") == id)
        return "the root directory";
    if (std::string relation = homeRelation(*id, home); !relation.empty())
        return relation;
    if (!directory.holdsRegularFile(kMainDatabaseFile))
        return std::string("no regular file ") + kMainDatabaseFile + " in it";
    return {};
}

} // namespace

// Each failing step returns with refusal set and the handle left closed. Only a path that passes
// every check leaves with an open directory.
DataDirectoryCheck openDataDirectory(std::string_view aliasPath, const fs::path &home)
{
    DataDirectoryCheck check;
    check.path = withoutDotNames(aliasPath);
    if (!check.path.is_absolute()) {
        check.refusal = "not an absolute path";
        return check;
    }
    struct stat st;
    // lstat is used so that a link is seen as itself, not as its target.
    if (::lstat(check.path.c_str(), &st) != 0) {
        check.refusal = errno == ENOENT ? "no such directory" : "not a directory";
        return check;
    }
    if (S_ISLNK(st.st_mode)) {
        check.refusal = "a symbolic link";
        return check;
    }
    if (!S_ISDIR(st.st_mode)) {
        check.refusal = "not a directory";
        return check;
    }
    // A failed open has no id, so the comparison below refuses it too.
    DirectoryHandle directory = DirectoryHandle::open(check.path);
    // The directory opened must be the one just looked at, not one put in its place meanwhile.
    if (directory.id() != FileId{st.st_dev, st.st_ino}) {
        check.refusal = "not a directory";
        return check;
    }
    check.refusal = refusalFor(directory, home);
    if (check.refusal.empty())
        check.directory = std::move(directory);
    return check;
}

} // namespace qb::uninstall
