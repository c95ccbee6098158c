// Replacing a file by a complete new one, atomically and durably. The new content is written to a work
// file beside the target ("<target>.part" unless named), which is flushed to the disk, then renamed over
// the target in one step, and the directory is flushed after, so that the rename outlives a power cut.
// After a crash or a power cut at any moment the target is either the old file or the whole new one;
// a failed write leaves the old file as it was and removes the work file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>

#include "platform/binary_io.h"

namespace qb {

// Durable: the work file is flushed before the rename and the directory after it. Atomic only: the
// rename alone, for files that a later run can always rebuild and checks when it reads them; their
// disk is flushed once at the end of the whole job (syncFileSystemOf) rather than file by file.
enum class FileSync { Durable, Atomic };

// A new content written through a stream; it takes the target's place only on commit().
class FileReplacement
{
public:
    // Creates the work file "<target>.part"; FileError when it cannot be created.
    explicit FileReplacement(std::filesystem::path target, FileSync sync = FileSync::Durable);
    FileReplacement(std::filesystem::path target,
                    std::filesystem::path work,
                    FileSync sync = FileSync::Durable);
    // Removes the work file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    std::FILE *get() const { return file_.get(); }
    const std::filesystem::path &target() const { return target_; }
    const std::filesystem::path &work() const { return work_; }

    // Flushes the work file (to the disk when durable) and closes it. FileError when a byte did not
    // reach it: the work file is removed then. Done once; commit() does it when it was not done.
    void finish();
    // Renames the work file over the target (the fault point "replace: written, not renamed" lies
    // before), then, when durable, flushes the directory. FileError when the work file could not be
    // finished or renamed: it is removed and the target is as it was.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path work_;
    FileSync sync_;
    UniqueFile file_;
    bool finished_ = false;
    bool committed_ = false;
};

// The bytes written to work, which then replaces target as FileReplacement::commit() says.
void replaceFileAtomically(const std::filesystem::path &target,
                           const std::filesystem::path &work,
                           std::span<const std::uint8_t> bytes,
                           FileSync sync = FileSync::Durable);
// The same through "<target>.part".
void replaceFileAtomically(const std::filesystem::path &target,
                           std::span<const std::uint8_t> bytes,
                           FileSync sync = FileSync::Durable);

// Flushes the file system that holds the path (a file or a directory) to the disk: the end of a job
// that replaced many files with FileSync::Atomic. FileError when the disk reports a failure.
void syncFileSystemOf(const std::filesystem::path &path);

} // namespace qb
