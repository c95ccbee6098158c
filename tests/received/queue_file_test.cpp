// The queue of received files: a new queue, an entry added before the closing byte, a file listed
// already (also under its full path) left alone, a damaged queue kept aside, never emptied; the lock
// that every writer takes, between processes too; a worker's run merged into the queue as it stands;
// and the received files a queue entry may name.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/file_replacement.h"
#include "received/queue_file.h"
#include "received/received_files.h"
#include "temp_dir.h"

namespace qb {
namespace {

class QueueFileTest : public ::testing::Test
{
public:
    // Reads the whole named file, by default the queue, as raw bytes; a file that cannot be opened
    // gives an empty vector.
    std::vector<std::uint8_t> bytes(const std::string &name = kQueueFileName) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Sets up a queue's bytes through the same atomic replacement call, so each test starts from
    // exactly the bytes it chose.
    void write(const std::vector<std::uint8_t> &content) const
    {
        replaceFileAtomically(dir / kQueueFileName, content);
    }
    test::TempDir dir;
};

TEST_F(QueueFileTest, AMissingQueueIsCreatedWithOneEntry)
{
    const QueueAddition added = queueReceivedFile(dir.path(), "a.rvb");
    EXPECT_TRUE(added.added);
    // Fifteen bytes for one entry: the name, its zero terminator, eight zero bytes for its two
    // numbers, then the closing byte. The second damaged case below is the same entry at fourteen
    // bytes, without that closing byte.
    EXPECT_EQ(bytes(),
              (std::vector<std::uint8_t>{'a', '.', 'r', 'v', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QueueFileTest, AnEntryIsAddedBeforeTheClosingByteUnlessTheFileIsListed)
{
    // The second entry stores a full path, so the later addition of "b.rvb" checks that a name is
    // matched against a full path that ends in it.
    const std::vector<QueueEntry> before{{"old.rvb", 1, 1234}, {(dir / "b.rvb").string(), 0, 0}};
    write(encodeQueue(before));
    // "c.rvb" goes after both old entries, which are kept field for field.
    EXPECT_TRUE(queueReceivedFile(dir.path(), "c.rvb").added);
    std::vector<QueueEntry> entries;
    ASSERT_EQ(readQueue(dir / kQueueFileName, entries), QueueRead::Read);
    EXPECT_EQ(entries, (std::vector<QueueEntry>{before[0], before[1], {"c.rvb", 0, 0}}));

    // Listed already, by its name or (from an older queue) its full path: nothing changes.
    const std::vector<std::uint8_t> queued = bytes();
    EXPECT_FALSE(queueReceivedFile(dir.path(), "c.rvb").added);
    EXPECT_FALSE(queueReceivedFile(dir.path(), "b.rvb").added);
    // A refused addition must not even rewrite the file, so the bytes stay identical.
    EXPECT_EQ(bytes(), queued);
}

TEST_F(QueueFileTest, ADamagedQueueIsKeptAsideAndANewOneStarted)
{
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {'x', '.', 'r', 'v', 'b', 0, 1, 0},                   // an entry cut short
        {'x', '.', 'r', 'v', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}, // no closing byte
        std::vector<std::uint8_t>(300, 'n'),                  // a name over 255 characters
    };
    // The set-aside files stay in the directory between iterations, so each new damaged queue gets
    // the next free name: .bad, then .bad2, then .bad3.
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        write(damaged[i]);
        const QueueAddition added = queueReceivedFile(dir.path(), "new.rvb");
        const std::string aside = i == 0 ? "activerec.fil.bad"
                                         : "activerec.fil.bad" + std::to_string(i + 1);
        EXPECT_EQ(added.setAside, dir / aside);
        EXPECT_EQ(bytes(aside), damaged[i]); // every damaged queue kept, none overwritten
        std::vector<QueueEntry> entries;
        ASSERT_EQ(readQueue(dir / kQueueFileName, entries), QueueRead::Read);
        // After the damaged queue is set aside, the new queue holds only the entry just added.
        EXPECT_EQ(entries, (std::vector<QueueEntry>{{"new.rvb", 0, 0}}));
    }
}

// Runs `operation` in a child process; its exit status.
template<typename Operation>
int inChild(Operation operation)
{
    // The child leaves with _exit, so it skips the test framework's teardown and exit handlers. A
    // thrown exception becomes status 100, and a child that ends without a normal exit gives -1.
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ::_exit(operation());
        } catch (...) {
            ::_exit(100);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(QueueFileTest, TheQueueLockKeepsOutOtherProcessesUntilItIsReleased)
{
    const auto othersCanLock = [&] {
        return inChild([&] {
            // The lock is tried from a separate process. 0 means it was taken and 1 means it was
            // refused.
            return FileLock::tryLock(dir / kQueueLockFile, FileLock::Kind::Exclusive) ? 0 : 1;
        });
    };
    {
        // The lock is held only until the end of this block, so the check after the block must
        // find it free.
        const FileLock held = lockQueue(dir.path());
        EXPECT_EQ(othersCanLock(), 1);
    }
    EXPECT_EQ(othersCanLock(), 0);
}

TEST_F(QueueFileTest, AnAdditionWaitsForTheQueueLockAndKeepsWhatItsHolderWrote)
{
    // The child adds its entry once told that this process holds the lock (a child made while the
    // lock is held would share it).
    int go[2];
    // The pipe makes the child wait until the parent holds the lock. A child forked after the lock
    // was taken would share it.
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char byte = 0;
        ::close(go[1]);
        // If the parent closes the pipe without sending a byte, the child exits with status 2
        // instead of adding anything.
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(2);
        ::_exit(queueReceivedFile(dir.path(), "new.rvb").added ? 0 : 1);
    }
    ::close(go[0]);
    {
        const FileLock held = lockQueue(dir.path());
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        // Time for the child to reach the queue: without the lock it would read and write it now.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The parent writes while still holding the lock. The child can only add its entry after
        // this, and it must append to this content rather than to what it might have read earlier.
        writeQueue(dir.path(), {{"held.rvb", 2, 40}});
    }
    ::close(go[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<QueueEntry> entries;
    ASSERT_EQ(readQueue(dir / kQueueFileName, entries), QueueRead::Read);
    EXPECT_EQ(entries, (std::vector<QueueEntry>{{"held.rvb", 2, 40}, {"new.rvb", 0, 0}}));
    // A completed addition leaves no work file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / kQueueWorkFile));
}

TEST_F(QueueFileTest, AWorkersRunIsMergedIntoTheQueueAsItStandsNow)
{
    const QueueEntry a{"a.rvb", 0, 0}, b{"b.rvb", 0, 0}, c{"c.rvb", 0, 0}, d{"d.rvb", 0, 0};
    const QueueEntry bStopped{"b.rvb", 2, 500};
    // now is the queue as it stands, and read is what the worker read at its start. after holds
    // one slot for each read entry: nullopt means the entry was finished, and a value gives the
    // entry's state when the run ended.
    struct Case
    {
        const char *name;
        std::vector<QueueEntry> now, read;
        std::vector<std::optional<QueueEntry>> after;
        std::vector<QueueEntry> merged;
    };
    // Worked example, "stopped in the second": a is done and removed, b becomes bStopped, and c,
    // unchanged, stays. An entry whose after value equals what was read keeps its current value
    // from now, so "b.rvb" keeps 700.
    const Case cases[] = {
        {"every entry done", {a, b}, {a, b}, {std::nullopt, std::nullopt}, {}},
        {"stopped in the second", {a, b, c}, {a, b, c}, {std::nullopt, bStopped, c}, {bStopped, c}},
        {"an entry added meanwhile stays", {a, b, d}, {a, b}, {std::nullopt, std::nullopt}, {d}},
        {"an entry not reached keeps what it holds now",
         {a, {"b.rvb", 2, 700}},
         {a, b},
         {std::nullopt, b},
         {{"b.rvb", 2, 700}}},
        {"an entry gone meanwhile is not brought back", {d}, {a, b}, {std::nullopt, bStopped}, {d}},
        {"a name listed twice is matched in turn",
         {a, a, d},
         {a, a},
         {std::nullopt, QueueEntry{"a.rvb", 0, 0}},
         {a, d}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE labels any failure with the case name.
        EXPECT_EQ(mergeQueue(c.now, c.read, c.after), c.merged);
    }
}

TEST_F(QueueFileTest, TheFilesAQueueEntryMayName)
{
    // A name is fourteen digits plus ".rvb", with an optional dash suffix. "-2" and "-10" pass,
    // while "-1", "-02" and a bare dash fail, as do other digit counts, a non-digit, an extra
    // extension and an upper-case extension.
    for (const char *name : {"20240101120000.rvb", "20240101120000-2.rvb", "20240101120000-10.rvb"})
        EXPECT_TRUE(isReceivedFileName(name)) << name;
    for (const char *name : {"2024010112000.rvb",
                             "202401011200000.rvb",
                             "2024010112000x.rvb",
                             "20240101120000-1.rvb",
                             "20240101120000-02.rvb",
                             "20240101120000-.rvb",
                             "20240101120000.rvb.bad",
                             "20240101120000.RVB",
                             "pfo.rcv",
                             "Quillbarrow.db"})
        EXPECT_FALSE(isReceivedFileName(name)) << name;

    const std::filesystem::path data = dir / "data";
    // The data directory holds one received file and one other file at top level, a received file
    // in a subdirectory, a link, and a directory with a received-file name.
    std::filesystem::create_directories(data / "ASX");
    for (const char *file : {"20240101120000.rvb", "pfo.rcv", "ASX/20240101120001.rvb"})
        std::ofstream(data / file) << "x";
    std::filesystem::create_symlink(data / "20240101120000.rvb", data / "20240101120002.rvb");
    std::filesystem::create_directory(data / "20240101120003.rvb");
    struct Case
    {
        std::string name;
        QueuedFileKind kind;
    };
    // An entry may be a bare name, a full path, or a path that resolves directly into data. It
    // must name a regular file directly in data: a subdirectory's file, a link, a directory, a
    // path leading outside data and an empty name are all NotAFile. Missing is reserved for a
    // valid name with no file behind it.
    const Case cases[] = {
        {"20240101120000.rvb", QueuedFileKind::ReceivedFile},
        {(data / "20240101120000.rvb").string(), QueuedFileKind::ReceivedFile},
        {"ASX/../20240101120000.rvb", QueuedFileKind::ReceivedFile},
        {"pfo.rcv", QueuedFileKind::OtherFile},
        {"20240101120009.rvb", QueuedFileKind::Missing},
        {"ASX/20240101120001.rvb", QueuedFileKind::NotAFile},
        {"20240101120002.rvb", QueuedFileKind::NotAFile}, // a link
        {"20240101120003.rvb", QueuedFileKind::NotAFile}, // a directory
        {"ASX", QueuedFileKind::NotAFile},
        {"../20240101120000.rvb", QueuedFileKind::NotAFile},
        {(dir / "20240101120000.rvb").string(), QueuedFileKind::NotAFile},
        {"", QueuedFileKind::NotAFile},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queuedFile(data, c.name).kind, c.kind) << c.name;
}

} // namespace
} // namespace qb
