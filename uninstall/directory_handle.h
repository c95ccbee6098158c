// A directory opened without following a symbolic link, with what the uninstaller does inside it:
// list its entries (taken with lstat, in name order) and delete entries by name. Working through the
// open directory, not through its path, keeps every deletion inside the directory that was opened,
// even when a path on the way is swapped for a link meanwhile.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb::uninstall {

// The identity of a file: its device and inode.
struct FileId
{
    dev_t device;
    ino_t inode;
    bool operator==(const FileId &) const = default;
};

// The identity of the file at path, following links; none when it cannot be read.
std::optional<FileId> fileIdOf(const std::filesystem::path &path);

class DirectoryHandle
{
public:
    struct Entry
    {
        std::string name;
        bool isDirectory = false; // a real directory, never a link to one
    };

    DirectoryHandle() = default;
    // Opens path (a relative path from `at` when given) as a directory; a symbolic link in its last
    // name is refused. error() holds the errno of a failure.
    static DirectoryHandle open(const std::filesystem::path &path,
                                const DirectoryHandle *at = nullptr);
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle &&other) noexcept;
    DirectoryHandle &operator=(DirectoryHandle &&other) noexcept;

    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; }
    std::optional<FileId> id() const;

    // Every entry but "." and "..", in name order. False with errno set when reading fails.
    bool list(std::vector<Entry> &entries) const;
    // The entry's kind without following a link: true only for a regular file.
    bool holdsRegularFile(const std::string &name) const;
    // Deletes a file or link (never what a link points at) / an empty directory; false on failure.
    bool removeFile(const std::string &name) const;
    bool removeDirectory(const std::string &name) const;

private:
    void close();
    int fd_ = -1;
    int error_ = 0;
};

} // namespace qb::uninstall
