// Advisory file locks over flock.
#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/fault_point.h"

namespace qb {

namespace {

int lockOperation(FileLock::Kind kind)
{
    return kind == FileLock::Kind::Shared ? LOCK_SH : LOCK_EX;
}

int openForLock(const std::filesystem::path &path, bool create)
{
    // O_NOFOLLOW makes a symbolic link fail to open. Read-only access is all flock needs, and the
    // 0644 mode applies only when the file is made.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    // A signal interrupting the open is retried, not taken as a failure.
    do
        fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

[[noreturn]] void throwNotOpened(const std::filesystem::path &path, int error)
{
    throw FileError("Unable to open " + path.string() + " to lock it: " + std::strerror(error));
}

[[noreturn]] void throwNotLocked(const std::filesystem::path &path, int error)
{
    throw FileError("Unable to lock " + path.string() + ": " + std::strerror(error));
}

} // namespace

FileLock::FileLock(const std::filesystem::path &path, Kind kind, bool create)
{
    const int fd = openForLock(path, create);
    if (fd < 0)
        throwNotOpened(path, errno);
    // flock without LOCK_NB blocks until the lock is had. An interruption by a signal is retried.
    int locked;
    do
        locked = ::flock(fd, lockOperation(kind));
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is saved before close, which can overwrite it.
        const int error = errno;
        ::close(fd);
        throwNotLocked(path, error);
    }
    // fd_ is set only once the lock is held, so a constructor that throws leaves no descriptor
    // open.
    fd_ = fd;
}

std::optional<FileLock> FileLock::tryLock(const std::filesystem::path &path, Kind kind, bool create)
{
    const int fd = openForLock(path, create);
    if (fd < 0) {
        // Without create, a file that does not open, such as a missing one, gives nullopt and not
        // an error.
        if (create)
            throwNotOpened(path, errno);
        return std::nullopt;
    }
    int locked;
    do
        locked = ::flock(fd, lockOperation(kind) | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        // With create, only EWOULDBLOCK, meaning another holder has the lock, gives nullopt; any
        // other failure throws.
        if (create && error != EWOULDBLOCK)
            throwNotLocked(path, error);
        return std::nullopt;
    }
    return FileLock(fd);
}

std::optional<FileLock> FileLock::lockBy(const std::filesystem::path &path,
                                         Kind kind,
                                         bool create,
                                         std::chrono::steady_clock::time_point deadline,
                                         std::string_view waiting)
{
    using Clock = std::chrono::steady_clock;
    // Nothing tells a waiter when another program lets go: it looks again.
    constexpr std::chrono::milliseconds recheck{10};
    bool told = false;
    for (;;) {
        if (std::optional<FileLock> taken = tryLock(path, kind, create))
            return taken;
        // Without create, a file that is gone ends the wait at once instead of at the deadline.
        if (!create && !std::filesystem::exists(path))
            return std::nullopt;
        // told makes the fault point pass only once, after the first failed try.
        if (!told && !waiting.empty())
            faultPoint(waiting);
        told = true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        // The sleep never runs past the deadline: with 4 ms left it sleeps 4 ms and not 10.
        std::this_thread::sleep_for(std::min<Clock::duration>(recheck, deadline - now));
    }
}

FileLock::FileLock(FileLock &&other) noexcept
    : fd_(other.fd_)
{
    // The moved-from lock is left at -1, so only one object ever closes the descriptor.
    other.fd_ = -1;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        // The lock held before the assignment is released by closing its descriptor before the
        // other is taken over.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace qb
