// Directories opened without following links, listed with lstat and emptied by name.
#include "uninstall/directory_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace qb::uninstall {

// stat follows links, so a link resolves to the identity of its target.
std::optional<FileId> fileIdOf(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// O_DIRECTORY refuses anything that is not a directory, and O_NOFOLLOW refuses a link in the last
// name only. With at, a relative path resolves from that open directory. errno is kept in error_.
DirectoryHandle DirectoryHandle::open(const std::filesystem::path &path, const DirectoryHandle *at)
{
    DirectoryHandle handle;
    handle.fd_ = ::openat(at ? at->fd_ : AT_FDCWD,
                          path.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle.fd_ < 0)
        handle.error_ = errno;
    return handle;
}

DirectoryHandle::~DirectoryHandle()
{
    close();
}

// The moved-from handle is left at -1, so its destructor closes nothing.
DirectoryHandle::DirectoryHandle(DirectoryHandle &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , error_(other.error_)
{}

DirectoryHandle &DirectoryHandle::operator=(DirectoryHandle &&other) noexcept
{
    // The self-move guard keeps close() from shutting the descriptor that is about to be kept.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

// Setting -1 after closing makes a second call harmless.
void DirectoryHandle::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<FileId> DirectoryHandle::id() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool DirectoryHandle::list(std::vector<Entry> &entries) const
{
    entries.clear();
    if (fd_ < 0) {
        // Sets EBADF so that callers reading errno see a reason.
        errno = EBADF;
        return false;
    }
    // The stream takes its own descriptor so that this one stays open for the deletions.
    const int streamFd = ::dup(fd_);
    if (streamFd < 0)
        return false;
    DIR *stream = ::fdopendir(streamFd);
    if (stream == nullptr) {
        const int code = errno;
        ::close(streamFd);
        errno = code;
        return false;
    }
    ::rewinddir(stream);
    int code = 0;
    for (;;) {
        // errno is cleared first, so the end of the directory (null with errno 0) can be told
        // apart from a read error.
        errno = 0;
        const dirent *entry = ::readdir(stream);
        if (entry == nullptr) {
            code = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW makes a link to a directory count as a file. An entry that cannot be
        // examined also counts as not a directory.
        const bool isDirectory = ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                                 && S_ISDIR(st.st_mode);
        entries.push_back(Entry{name, isDirectory});
    }
    ::closedir(stream);
    // Sorting by name makes the log and the deletion order independent of readdir's order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.name < b.name;
    });
    // errno is set last, because closedir and the sort may have changed it.
    errno = code;
    return code == 0;
}

bool DirectoryHandle::holdsRegularFile(const std::string &name) const
{
    struct stat st;
    return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISREG(st.st_mode);
}

// With flags 0, unlinkat removes the link itself and never its target; it fails on a directory.
bool DirectoryHandle::removeFile(const std::string &name) const
{
    return fd_ >= 0 && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

// AT_REMOVEDIR removes only an empty directory.
bool DirectoryHandle::removeDirectory(const std::string &name) const
{
    return fd_ >= 0 && ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace qb::uninstall
