// Atomic and durable file replacement.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/fault_point.h"

namespace qb {

namespace {

// An open descriptor of a file or directory, closed when it goes.
class Descriptor
{
public:
    // The flags are always combined with read-only access. A failed open leaves fd_ at -1, which
    // callers check through get().
    explicit Descriptor(const std::filesystem::path &path, int flags)
        : fd_(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC))
    {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::filesystem::path directoryOf(const std::filesystem::path &file)
{
    const std::filesystem::path parent = file.parent_path();
    // A bare file name with no directory lies in the current directory.
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Makes the directory's entries (a rename into it) reach the disk. A file system that cannot flush a
// directory (EINVAL) keeps its entries by other means.
void syncDirectory(const std::filesystem::path &directory)
{
    const Descriptor dir(directory, O_DIRECTORY);
    if (dir.get() < 0 || (::fsync(dir.get()) != 0 && errno != EINVAL))
        throw FileError("Unable to flush the directory " + directory.string() + ": "
                        + systemErrorText(errno));
}

} // namespace

// The work file sits beside the target, target plus ".part", so the rename stays within one
// directory.
FileReplacement::FileReplacement(std::filesystem::path target, FileSync sync)
    : FileReplacement(target, std::filesystem::path(target.string() + ".part"), sync)
{}

FileReplacement::FileReplacement(std::filesystem::path target,
                                 std::filesystem::path work,
                                 FileSync sync)
    : target_(std::move(target))
    , work_(std::move(work))
    , sync_(sync)
    , file_(openFile(work_, "wb"))
{
    if (!file_)
        throw FileError("Unable to open " + work_.string()
                        + " for writing: " + systemErrorText(errno));
}

FileReplacement::~FileReplacement()
{
    // The file is closed before the work file is removed.
    file_.reset();
    // Without a commit, only the work file goes and the target is left as it was.
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(work_, ignored);
    }
}

void FileReplacement::finish()
{
    // finish does its work once; commit calls it, and a later call returns at once.
    if (finished_)
        return;
    finished_ = true;
    // The file is taken out of file_ because it is closed below on every path.
    std::FILE *file = file_.release();
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (written && sync_ == FileSync::Durable)
        written = ::fdatasync(::fileno(file)) == 0;
    // errno is saved before fclose can change it. The report uses the write's error, or the
    // close's error when the write succeeded.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const std::string reason = systemErrorText(written ? errno : error);
        std::error_code ignored;
        std::filesystem::remove(work_, ignored);
        throw FileError("Unable to write " + work_.string() + ": " + reason);
    }
}

void FileReplacement::commit()
{
    finish();
    // A test can end the process here: the work file is complete and the target is still the old
    // file.
    faultPoint("replace: written, not renamed");
    std::error_code ec;
    // The rename replaces the target in one step, so no reader sees a half-written target.
    std::filesystem::rename(work_, target_, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(work_, ignored);
        throw FileError("Unable to rename " + work_.string() + " to " + target_.string() + ": "
                        + ec.message());
    }
    // committed_ is set before the directory is flushed, so a failed flush throws without the
    // destructor touching anything.
    committed_ = true;
    // Flushing the directory makes the rename itself survive a crash.
    if (sync_ == FileSync::Durable)
        syncDirectory(directoryOf(target_));
}

void replaceFileAtomically(const std::filesystem::path &target,
                           const std::filesystem::path &work,
                           std::span<const std::uint8_t> bytes,
                           FileSync sync)
{
    FileReplacement replacement(target, work, sync);
    // Empty bytes skip the write, and an empty file still replaces the target.
    if (!bytes.empty()
        && std::fwrite(bytes.data(), 1, bytes.size(), replacement.get()) != bytes.size())
        throw FileError("Unable to write " + work.string() + ": " + systemErrorText(errno));
    replacement.commit();
}

void replaceFileAtomically(const std::filesystem::path &target,
                           std::span<const std::uint8_t> bytes,
                           FileSync sync)
{
    replaceFileAtomically(target, std::filesystem::path(target.string() + ".part"), bytes, sync);
}

void syncFileSystemOf(const std::filesystem::path &path)
{
    const Descriptor any(path, 0);
    // syncfs flushes the whole file system that holds the path, not just that file.
    if (any.get() < 0 || ::syncfs(any.get()) != 0)
        throw FileError("Unable to flush " + path.string()
                        + " to the disk: " + systemErrorText(errno));
}

} // namespace qb
