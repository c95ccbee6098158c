// The queue of received files: a new queue, an entry added before the closing byte, a file listed
// already (also under its full path) left alone, and a damaged queue kept aside, never emptied.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/state_file.h"
#include "received/queue_file.h"
#include "temp_dir.h"

namespace qb {
namespace {

class QueueFileTest : public ::testing::Test
{
public:
    std::vector<std::uint8_t> bytes(const std::string &name = kQueueFileName) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::vector<std::uint8_t> &content) const
    {
        replaceFile(dir / kQueueFileName, content);
    }
    test::TempDir dir;
};

TEST_F(QueueFileTest, AMissingQueueIsCreatedWithOneEntry)
{
    const QueueAddition added = queueReceivedFile(dir.path(), "a.rvb");
    EXPECT_TRUE(added.added);
    EXPECT_EQ(bytes(),
              (std::vector<std::uint8_t>{'a', '.', 'r', 'v', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QueueFileTest, AnEntryIsAddedBeforeTheClosingByteUnlessTheFileIsListed)
{
    const std::vector<QueueEntry> before{{"old.rvb", 1, 1234}, {(dir / "b.rvb").string(), 0, 0}};
    write(encodeQueue(before));
    EXPECT_TRUE(queueReceivedFile(dir.path(), "c.rvb").added);
    std::vector<QueueEntry> entries;
    ASSERT_EQ(readQueue(dir / kQueueFileName, entries), QueueRead::Read);
    EXPECT_EQ(entries, (std::vector<QueueEntry>{before[0], before[1], {"c.rvb", 0, 0}}));

    // Listed already, by its name or (from an older queue) its full path: nothing changes.
    const std::vector<std::uint8_t> queued = bytes();
    EXPECT_FALSE(queueReceivedFile(dir.path(), "c.rvb").added);
    EXPECT_FALSE(queueReceivedFile(dir.path(), "b.rvb").added);
    EXPECT_EQ(bytes(), queued);
}

TEST_F(QueueFileTest, ADamagedQueueIsKeptAsideAndANewOneStarted)
{
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {'x', '.', 'r', 'v', 'b', 0, 1, 0},                   // an entry cut short
        {'x', '.', 'r', 'v', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}, // no closing byte
        std::vector<std::uint8_t>(300, 'n'),                  // a name over 255 characters
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        write(damaged[i]);
        const QueueAddition added = queueReceivedFile(dir.path(), "new.rvb");
        const std::string aside = i == 0 ? "activerec.fil.bad"
                                         : "activerec.fil.bad" + std::to_string(i + 1);
        EXPECT_EQ(added.setAside, dir / aside);
        EXPECT_EQ(bytes(aside), damaged[i]); // every damaged queue kept, none overwritten
        std::vector<QueueEntry> entries;
        ASSERT_EQ(readQueue(dir / kQueueFileName, entries), QueueRead::Read);
        EXPECT_EQ(entries, (std::vector<QueueEntry>{{"new.rvb", 0, 0}}));
    }
}

} // namespace
} // namespace qb
