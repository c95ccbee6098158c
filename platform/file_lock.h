// Advisory locks on files (flock): a lock belongs to the open file it was taken on, so it keeps out
// other threads and other processes alike, and it goes when its holder does (or the process ends).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qb {

class FileLock
{
public:
    enum class Kind { Shared, Exclusive };

    // Not held.
    FileLock() = default;
    // Waits until the lock is had. With create, a missing file is made. Throws FileError when the file
    // does not open (a symbolic link does not) or cannot be locked.
    FileLock(const std::filesystem::path &path, Kind kind, bool create);
    // The lock on an existing file (not a symbolic link), when no other holder keeps it from being had
    // at once; nullopt otherwise. With create, a missing file is made, and a file that does not open or
    // cannot be locked throws FileError as above: nullopt then means only that another holder has it.
    static std::optional<FileLock> tryLock(const std::filesystem::path &path,
                                           Kind kind,
                                           bool create = false);

    // The lock once no other holder keeps it, looked for again every 10 ms, or nullopt at the
    // deadline; a file that does not open or cannot be locked throws FileError as above. The fault
    // point named by waiting (when not empty) is passed once, as the wait begins.
    static std::optional<FileLock> lockBy(const std::filesystem::path &path,
                                          Kind kind,
                                          bool create,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::string_view waiting = {});

    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    bool held() const { return fd_ >= 0; }

private:
    explicit FileLock(int fd)
        : fd_(fd)
    {}
    int fd_ = -1;
};

} // namespace qb
