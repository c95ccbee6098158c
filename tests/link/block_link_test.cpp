// The block link's steps over a socket pair, where the test plays the server byte by byte: short
// reads, the wait for the first reply byte, the received file, the request file.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "link/block_encoding.h"
#include "link_support.h"
#include "temp_dir.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Short waits, so the cases that fail do so within a fraction of a second.
constexpr LinkTimeouts kQuick{300ms, 250ms};

TEST(ReceiveBytes, ShortReadsAreCompletedOrReported)
{
    // When the rest of the bytes arrive: never, at the link's first pump of the log, or never
    // because the peer stops writing.
    enum class Then { Nothing, RestAtFirstPump, Close };
    const struct
    {
        const char *name;
        std::size_t first;
        Then then;
        bool whole;
        Texts lines;
    } cases[] = {
        {"all at once", 1024, Then::Nothing, true, {}},
        {"the rest later", 1000, Then::RestAtFirstPump, true, {}},
        {"the rest never",
         1000,
         Then::Nothing,
         false,
         {"1000 bytes read successfully when expecting 1024",
          "1000 bytes read waiting for  1024 but left in error",
          "Error returned from ReceiveBytes"}},
        {"closed after a part",
         1000,
         Then::Close,
         false,
         {"1000 bytes read waiting for  1024 but left in error",
          "Error returned from ReceiveBytes"}},
        {"nothing",
         0,
         Then::Nothing,
         false,
         {"1024 bytes expected but failed to get a WaitForData",
          "Error returned from ReceiveBytes"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::LinkHarness h(LinkFlavour::download(), kQuick);
        test::SocketPair pair;
        // Each byte is i times 7, so a lost or misplaced byte changes the comparison.
        std::vector<std::uint8_t> sent(1024);
        for (std::size_t i = 0; i < sent.size(); ++i)
            sent[i] = static_cast<std::uint8_t>(i * 7);
        if (c.first > 0)
            pair.send({sent.begin(), sent.begin() + static_cast<long>(c.first)});
        if (c.then == Then::Close)
            pair.shutDownPeerWrites();
        if (c.then == Then::RestAtFirstPump)
            h.log.onPump = [&] {
                pair.send({sent.begin() + static_cast<long>(c.first), sent.end()});
                h.log.onPump = nullptr;
            };
        h.link.attach(pair.ours.get());
        std::vector<std::uint8_t> got(1024);
        // A part followed by silence logs the short read, the error and the failure. A part
        // followed by end of stream skips the first of these lines. Nothing at all fails already
        // at the wait for data.
        EXPECT_EQ(h.link.ReceiveBytes(got), c.whole);
        EXPECT_EQ(h.texts(), c.lines);
        if (c.whole) {
            EXPECT_EQ(got, sent);
        }
    }
}

TEST(WaitForFirstReplyByte, TakesAnyByte)
{
    test::LinkHarness h;
    test::SocketPair pair;
    // Any byte counts as the reply, 0x00 included, and a success logs nothing.
    pair.send({0x00});
    h.link.attach(pair.ours.get());
    EXPECT_TRUE(h.link.WaitForFirstReplyByte());
    EXPECT_EQ(h.texts(), Texts{});
}

TEST(WaitForFirstReplyByte, AServerThatClosesIsTriedNinetyOneSecondsLong)
{
    // The default harness is used rather than kQuick, so the full retrying runs while the test
    // clock skips the pauses.
    test::LinkHarness h;
    test::SocketPair pair;
    pair.shutDownPeerWrites();
    h.link.attach(pair.ours.get());
    EXPECT_FALSE(h.link.WaitForFirstReplyByte());
    EXPECT_EQ(h.texts(),
              (Texts{"The Quillbarrow server is slow to respond. Wait a little longer...",
                     "The Quillbarrow server is failing to respond",
                     "The Quillbarrow server is not responding quickly enough"}));
    // 91 one-second pauses, passed over by the test clock (less the time the test took).
    EXPECT_GT(h.monotonic.skipped(), 90s);
    EXPECT_LT(h.monotonic.skipped(), 92s);
    // A server that closes ends with log lines only, not a message box.
    EXPECT_TRUE(h.notifier.messages().empty());
}

TEST(WaitForFirstReplyByte, ASilentServerEndsWithTheBox)
{
    // A peer that stays open but sends nothing ends with one message box as well as the lines.
    test::LinkHarness h(LinkFlavour::download(), kQuick);
    test::SocketPair pair;
    h.link.attach(pair.ours.get());
    EXPECT_FALSE(h.link.WaitForFirstReplyByte());
    ASSERT_EQ(h.notifier.messages().size(), 1u);
    EXPECT_EQ(h.notifier.messages()[0].caption, "Wait for Data Error");
    EXPECT_EQ(h.notifier.messages()[0].text,
              "The Quillbarrow server failed to receive the first character.");
    EXPECT_EQ(h.texts(),
              (Texts{"Incorrect number returned from DiagnoseInetConnection select",
                     "The Quillbarrow server is not responding quickly enough"}));
}

TEST(WaitForFirstReplyByte, NotTriedAfterABreak)
{
    test::LinkHarness h;
    test::SocketPair pair;
    pair.send({0x6B});
    h.link.attach(pair.ours.get());
    // The break is set after attaching and with a byte already waiting; the break alone makes the
    // wait fail, with only the final line.
    h.link.BreakRequested = true;
    EXPECT_FALSE(h.link.WaitForFirstReplyByte());
    EXPECT_EQ(h.texts(), Texts{"The Quillbarrow server is not responding quickly enough"});
}

TEST(WaitForWriteReady, AHungUpPeerIsReported)
{
    test::LinkHarness h(LinkFlavour::download(), kQuick);
    test::SocketPair pair;
    ::close(pair.peer);
    pair.peer = -1;
    h.link.attach(pair.ours.get());
    // The peer is fully closed, not just shut for writing, and the wait reports the connection as
    // terminated.
    EXPECT_FALSE(h.link.WaitForWriteReady(300ms));
    EXPECT_EQ(h.texts(), Texts{"Connection terminated unexpectedly"});
}

TEST(StoreRxBuffer, AWriteErrorEndsBeforeTheBlockIsDecoded)
{
    test::LinkHarness h;
    test::RecordingConsumer consumer;
    h.link.Consumer = &consumer;
    h.link.RxBuffer.setLength(3);
    h.link.ReceivedByteTotal = 40;
    // Writes to /dev/full fail for lack of space, so writing the three buffered bytes fails.
    const UniqueFile full = openFile("/dev/full", "wb");
    ASSERT_TRUE(full);
    ReceivedFile file{full.get(), "/dev/full"};
    // After a failed write the block never reaches the consumer and the byte total stays at 40.
    EXPECT_FALSE(h.link.StoreRxBuffer(&file));
    EXPECT_EQ(h.texts(), Texts{"Error writing to /dev/full"});
    EXPECT_EQ(consumer.blocks, 0);
    EXPECT_EQ(h.link.ReceivedByteTotal, 40);

    EXPECT_TRUE(h.link.StoreRxBuffer(nullptr)); // no file kept: decoded all the same
    // The consumer sees the total from before this block, 40; the three bytes are added
    // afterwards, making 43.
    EXPECT_EQ(consumer.totals, std::vector<std::int32_t>{40});
    EXPECT_EQ(h.link.ReceivedByteTotal, 43);
}

TEST(SendZipFile, SendsEveryRecordAndCountsKilobytes)
{
    test::TempDir dir;
    test::LinkHarness h;
    test::SocketPair pair;
    h.link.attach(pair.ours.get());
    // 2,500 bytes in records of at most 1000 give records of 1000, 1000 and 500 bytes.
    std::vector<std::uint8_t> content(2500, 'q');
    test::writeRequestFile(dir / "quill.tx", content, 1000); // 3 records, 2,506 bytes
    ASSERT_TRUE(h.link.SendZipFile(dir / "quill.tx"));
    EXPECT_EQ(h.texts(), Texts{"UpLoading request for stock data"});
    // The bar's maximum is the file size in whole kilobytes, 2,506 / 1024 = 2, and the bar steps
    // once per block.
    EXPECT_EQ(h.log.barMaximum, 2);
    EXPECT_EQ(h.log.barSteps, 3);
    // Blocks are numbered from 0, so after three blocks the next number is 3, and the second block
    // carries 1.
    EXPECT_EQ(h.link.SendBlockNumber, 3u);

    // Every record here is longer than 125 bytes, so each goes out as a 1029-byte block;
    // MSG_WAITALL waits for all three.
    std::vector<std::uint8_t> wire(3 * 1029);
    ASSERT_EQ(::recv(pair.peer, wire.data(), wire.size(), MSG_WAITALL), 3 * 1029);
    EXPECT_EQ(wire[1029 + 1], 1); // the second block's number
}

TEST(SendZipFile, DamagedRequestFiles)
{
    const struct
    {
        const char *name;
        std::vector<std::uint8_t> file; // empty: no file at all
        std::string line;
    } cases[] = {
        {"missing", {}, "Unable to open file "},
        {"length above 1022", {0xFF, 0x03, 1, 2}, "Error reading zip file (Length)"},
        {"data cut short", {9, 0, 1, 2}, "Unexpected eof in zipfile"},
    };
    // A missing file fails to open, a length of 0x03FF is over 1022, and a length of 9 with two
    // bytes behind it runs out early. The logged line may carry the path after it, hence the
    // prefix check. No block is counted as sent in any of these cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::LinkHarness h;
        test::SocketPair pair;
        h.link.attach(pair.ours.get());
        const auto path = dir / "quill.tx";
        if (!c.file.empty()) {
            UniqueFile out = openFile(path, "wb");
            std::fwrite(c.file.data(), 1, c.file.size(), out.get());
        }
        EXPECT_FALSE(h.link.SendZipFile(path));
        const Texts texts = h.texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.back().starts_with(c.line)) << texts.back();
        EXPECT_EQ(h.link.SendBlockNumber, 0u);
    }
}

} // namespace
} // namespace qb
