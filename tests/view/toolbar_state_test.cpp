// The toolbar's saved state: the record's bytes for the buttons' Down states and back, what a record
// re-creates, and both values in a real settings store, with the stored values that restore nothing.
#include "view/toolbar_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "database/registry_keys.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

ToolButtonStates down(std::initializer_list<int> buttons)
{
    ToolButtonStates states{};
    for (int button : buttons)
        states[static_cast<std::size_t>(button)] = true;
    return states;
}

GraphDisplayOptions recordWithBytes(std::initializer_list<std::size_t> bytes)
{
    GraphDisplayOptions record{};
    for (std::size_t byte : bytes)
        record[byte] = 1;
    return record;
}

TEST(ToolBarRecord, EveryButtonDownLeavesByteFiveAndTheTailZero)
{
    ToolButtonStates all{};
    all.fill(true);
    const GraphDisplayOptions record = displayOptionsFromDownStates(all);
    for (std::size_t byte = 0; byte < record.size(); ++byte)
        EXPECT_EQ(record[byte], byte == 5 || byte >= 32 ? 0 : 1) << "byte " << byte;
}

TEST(ToolBarRecord, DownStatesRoundTrip)
{
    const ToolButtonStates states = down({7, 9, 17, 19, 27, 28, 29, 30, 31, 32});
    const GraphDisplayOptions record = displayOptionsFromDownStates(states);
    EXPECT_EQ(record, recordWithBytes({6, 8, 16, 18, 26, 27, 28, 29, 30, 31}));
    EXPECT_EQ(downStatesFromDisplayOptions(record), states);
}

TEST(ToolBarRecord, ByteFiveAndTheTailRestoreNothing)
{
    GraphDisplayOptions record{};
    record.fill(0xFF);
    const ToolButtonStates states = downStatesFromDisplayOptions(record);
    EXPECT_FALSE(states[0]);
    EXPECT_FALSE(states[6]);
    for (int button : {1, 5, 7, 32})
        EXPECT_TRUE(states[static_cast<std::size_t>(button)]) << "ToolButton" << button;
}

TEST(ToolBarRecord, TracesAndGannLinesARecordRecreates)
{
    struct Case
    {
        std::initializer_list<std::size_t> bytes;
        std::vector<GraphTraceCode> codes;
        bool shortGann, longGann;
    };
    const Case cases[] = {
        {{}, {}, false, false},
        // Command buttons and separators re-create nothing.
        {{0, 1, 2, 3, 4, 6, 7, 17}, {}, false, false},
        // Short-term lights, long-term lights, MACD and candles in byte order.
        {{8, 9, 10, 11, 12, 13, 14, 15, 16}, {14, 6, 8, 2, 4, 10, 16, 18, 12}, false, false},
        {{18, 19, 20, 21, 22, 23, 24, 25, 26}, {15, 7, 9, 3, 5, 11, 17, 19, 13}, false, false},
        {{31, 30, 29, 8}, {14, 22, 23, 34}, false, false},
        // The break-out buttons bring back Gann lines, not traces.
        {{27}, {}, true, false},
        {{28, 26}, {13}, false, true},
    };
    for (const Case &c : cases) {
        const GraphDisplayOptions record = recordWithBytes(c.bytes);
        EXPECT_EQ(restoredTraceCodes(record), c.codes);
        EXPECT_EQ(restoredGannFlags(record).shortTerm, c.shortGann);
        EXPECT_EQ(restoredGannFlags(record).longTerm, c.longGann);
    }
}

class ToolBarStoreTest : public ::testing::Test
{
protected:
    void inProductKey(const std::function<void()> &write)
    {
        registry.setRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(kProductKey, true));
        write();
        registry.CloseKey();
    }
    void storeButtonSave(std::size_t size)
    {
        const std::vector<std::uint8_t> bytes(size, 1);
        inProductKey([&] { registry.WriteBinaryData("Button Save", bytes.data(), bytes.size()); });
    }

    test::TempDir dir;
    Registry registry{dir / "registry.db"};
};

TEST_F(ToolBarStoreTest, WrittenStateReadsBack)
{
    const GraphDisplayOptions record = recordWithBytes({8, 27, 31});
    ASSERT_TRUE(WriteToolBarState(registry, record, 4));
    const StoredToolBarState state = ReadToolBarState(registry);
    EXPECT_EQ(state.storedSize, 35u);
    EXPECT_EQ(state.record, record);
    EXPECT_EQ(state.xWidth, 4);
}

TEST_F(ToolBarStoreTest, OnlyExactlyThirtyFiveBytesRestore)
{
    EXPECT_EQ(ReadToolBarState(registry).storedSize, std::nullopt);
    EXPECT_FALSE(ReadToolBarState(registry).record);
    for (std::size_t size : {0u, 34u, 36u}) {
        storeButtonSave(size);
        const StoredToolBarState state = ReadToolBarState(registry);
        EXPECT_EQ(state.storedSize, size);
        EXPECT_FALSE(state.record) << size << " bytes";
    }
    inProductKey([&] { registry.WriteInteger("Button Save", 1); });
    EXPECT_FALSE(ReadToolBarState(registry).record);
}

TEST_F(ToolBarStoreTest, BarWidthMissingUnreadableOrBelowOneIsOne)
{
    storeButtonSave(35);
    EXPECT_EQ(ReadToolBarState(registry).xWidth, 1);
    for (std::int32_t width : {0, -7}) {
        inProductKey([&] { registry.WriteInteger("XWidth", width); });
        EXPECT_EQ(ReadToolBarState(registry).xWidth, 1) << width;
    }
    inProductKey([&] { registry.WriteString("XWidth", "3"); });
    EXPECT_EQ(ReadToolBarState(registry).xWidth, 1);
    inProductKey([&] { registry.WriteInteger("XWidth", 6); });
    EXPECT_EQ(ReadToolBarState(registry).xWidth, 6);
}

} // namespace
} // namespace qb
