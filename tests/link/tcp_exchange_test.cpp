// Whole exchanges over loopback TCP against the test data server, which checks every request block
// with its own framing and CRC: downloads, slow uploads, SMS uploads, faults in the reply, breaks
// and connections that fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "link/tcp_exchange.h"
#include "link_support.h"
#include "request.h"
#include "temp_dir.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Two synthetic services, ids 1 and 2, served by most fault cases.
std::vector<qbserver::MarketService> testMarket()
{
    return {qbserver::syntheticService(1, "NZSE", 6, 40),
            qbserver::syntheticService(2, "ASX", 4, 30)};
}

// Reads the whole file as bytes. When the file was never created, the stream fails and the result
// is empty, as it is for a run with keepFile false.
std::vector<std::uint8_t> replyFileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One exchange of the harness's link with an in-process server.
struct Exchange
{
    explicit Exchange(LinkFlavour flavour = LinkFlavour::download(),
                      LinkTimeouts timeouts = test::kTestTimeouts)
        : h(std::move(flavour), timeouts)
    {
        // Every block the link passes on is recorded, so its data, lengths and totals can be
        // checked against the reply.
        h.link.Consumer = &consumer;
    }

    // Runs the request against a server with these options; the reply goes to a received file
    // unless keepFile is false.
    bool run(qbserver::ServerOptions options,
             const std::vector<std::uint8_t> &request,
             std::size_t recordData = 1021,
             bool keepFile = true)
    {
        // The request is rewritten on every run, cut into records of recordData bytes (1021 by
        // default).
        test::writeRequestFile(dir / "quill.tx", request, recordData);
        test::InProcessServer server(std::move(options));
        ServerEndpoint endpoint = server.endpoint();
        // Only the address is replaced; the port stays the one the in-process server listens on.
        if (!address.empty())
            endpoint.address = address;
        UniqueFile out;
        ReceivedFile file;
        const bool ok = ExchangeWithServer(h.link,
                                           endpoint,
                                           dir / "quill.tx",
                                           keepFile ? ReceivedFileOpener([&]() -> ReceivedFile * {
                                               out = openFile(dir / "reply.rvb", "wb");
                                               file = {out.get(), "reply.rvb"};
                                               return &file;
                                           })
                                                    : ReceivedFileOpener());
        // Closing the file before reading it back makes every written byte visible to
        // replyFileBytes.
        out.reset();
        received = replyFileBytes(dir / "reply.rvb");
        // The report is taken while the server is still in scope, after the exchange has ended.
        report = server.report();
        return ok;
    }

    test::TempDir dir;
    test::LinkHarness h;
    test::RecordingConsumer consumer;
    std::string address;
    std::vector<std::uint8_t> received;
    qbserver::SessionReport report;
};

// A download request: service 1 after day `received`, service 2 not wanted, S0002 of service 1
// from `day1`.
std::vector<std::uint8_t> selectiveRequest(float received, float day1)
{
    test::RequestContent request = test::downloadRequestFor(0, {{1, received}, {2, -1.0f}});
    request.byte(1).text("S0002").f32(day1).byte(0);
    return request.bytes();
}

std::vector<std::int32_t> prefixSums(const std::vector<std::int32_t> &lengths)
{
    // Exclusive prefix sums: lengths {5, 3, 4} give {0, 5, 8}, the byte total expected before each
    // block is decoded.
    std::vector<std::int32_t> sums;
    std::int32_t total = 0;
    for (const std::int32_t length : lengths) {
        sums.push_back(total);
        total += length;
    }
    return sums;
}

TEST(TcpExchange, DownloadStoresAndDecodesEveryBlockInOrder)
{
    const std::vector<qbserver::MarketService> market
        = {qbserver::syntheticService(1, "NZSE", 8, 40),
           qbserver::syntheticService(2, "ASX", 4, 30)};
    const float lastDay = market[0].lastDay();
    // The request for S0002 starts 30 days before service 1's last day.
    const std::vector<std::uint8_t> request = selectiveRequest(0, lastDay - 30);
    qbserver::ServerOptions options;
    options.market = market;
    options.maxData = 30; // hundreds of small blocks: the numbers wrap
    Exchange x;
    ASSERT_TRUE(x.run(options, request));

    EXPECT_TRUE(x.report.ok) << x.report.problem;
    EXPECT_EQ(x.report.mode, kPlainModeByte);
    EXPECT_EQ(x.report.request, request);
    const auto expected = qbserver::downloadReply(std::get<qbserver::DownloadRequest>(
                                                      qbserver::parseRequest(request)),
                                                  market,
                                                  {});
    EXPECT_EQ(x.received, expected.bytes);
    EXPECT_EQ(x.consumer.data, expected.bytes);
    // More than 256 blocks, so the block number has wrapped at least once.
    ASSERT_GT(x.report.replyBlocks, 256u);
    // The link's own count has not wrapped: it equals the server's total of blocks sent.
    EXPECT_EQ(x.h.link.ReceiveBlockNumber, x.report.replyBlocks);
    EXPECT_EQ(x.h.link.ReceivedByteTotal, static_cast<std::int32_t>(expected.bytes.size()));
    // Each block decoded with the bytes before it; the counter shown from the second block on.
    EXPECT_EQ(x.consumer.totals, prefixSums(x.consumer.lengths));
    // One fewer than the blocks, starting at 1, because the first block shows no counter.
    EXPECT_EQ(x.h.shownBlocks.size(), x.report.replyBlocks - 1);
    EXPECT_EQ(x.h.shownBlocks.front(), 1u);
    EXPECT_EQ(x.h.texts(), Texts{"UpLoading request for stock data"});
}

TEST(TcpExchange, SlowModeAwaitsTheServersKAfterEveryBlock)
{
    test::RequestContent request = test::downloadRequestFor(7, {{1, 0}});
    request.byte(1);
    // 300 entries, enough for the request to need three blocks.
    for (int i = 1000; i < 1300; ++i)
        request.text(std::to_string(i)).f32(45000);
    request.byte(0);
    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 2, 3)};
    Exchange x;
    x.h.link.UploadDelay = 300;
    ASSERT_TRUE(x.run(options, request.bytes()));
    EXPECT_EQ(x.report.mode, kSlowModeByte);
    EXPECT_EQ(x.report.requestBlocks, 3u);
    EXPECT_EQ(x.report.request, request.bytes());
    // The skipping clock advanced by nothing, so the 300 ms delay caused no pause.
    EXPECT_EQ(x.h.monotonic.skipped(), 0ns); // no pauses: the K paces it
}

TEST(TcpExchange, FaultsEndTheReceptionWithTheirLine)
{
    const struct
    {
        const char *fault;
        const char *line;
    } cases[] = {
        {"crc-high@2", "CRC failure"},
        {"crc-low@2", "CRC complement failure"},
        {"plain-crc@2", "CRC failure"},
        {"number@2", "Wrong block number"},
        {"complement@2", "Wrong complement block number"},
        {"control@2", "Control Character 0 ne SOH or STX"},
        {"length@2", "Wrong block length"},
        {"stall:30@2", "Timeout while waiting for block 2"},
        {"close@2", "Timeout while waiting for block 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        qbserver::ServerOptions options;
        options.market = testMarket();
        options.maxData = 200;
        options.faults = {qbserver::parseFault(c.fault)};
        // Short time-outs, so the stall and close faults end the exchange quickly.
        Exchange x(LinkFlavour::download(), {500ms, 200ms});
        EXPECT_FALSE(x.run(options, test::downloadRequestFor(1, {{1, 0}, {2, 0}}).bytes()));
        ASSERT_FALSE(x.h.texts().empty());
        EXPECT_EQ(x.h.texts().back(), c.line);
        // The blocks before the fault are kept and decoded, nothing of the faulty one.
        EXPECT_EQ(x.h.link.ReceiveBlockNumber, 2u);
        EXPECT_EQ(x.consumer.blocks, 2);
        // The stored file and the decoded data agree byte for byte, so no partial block reached
        // either.
        EXPECT_EQ(x.received, x.consumer.data);
        EXPECT_EQ(x.received.size(), static_cast<std::size_t>(x.h.link.ReceivedByteTotal));
    }
}

TEST(TcpExchange, FaultsOfTheSlowUploadAndTheFirstByte)
{
    const struct
    {
        const char *fault;
        std::int32_t uploadDelay;
        Texts lastLines;
        bool box;
    } cases[] = {
        {"no-k@1",
         300,
         {"1 bytes expected but failed to get a WaitForData",
          "Error returned from ReceiveBytes",
          "Timeout while waiting for slow upload K"},
         false},
        {"bad-k@0", 300, {"Failed to receive slow upload K"}, false},
        {"no-first-byte",
         0,
         {"Incorrect number returned from DiagnoseInetConnection select",
          "The Quillbarrow server is not responding quickly enough"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        qbserver::ServerOptions options;
        options.market = testMarket();
        options.faults = {qbserver::parseFault(c.fault)};
        Exchange x(LinkFlavour::download(), {500ms, 200ms});
        x.h.link.UploadDelay = c.uploadDelay;
        // Records of 6 bytes: the request goes out in three blocks.
        EXPECT_FALSE(x.run(options, test::downloadRequestFor(1, {{1, 0}, {2, 0}}).bytes(), 6));
        const Texts texts = x.h.texts();
        ASSERT_GE(texts.size(), c.lastLines.size());
        // Only the trailing lines are compared; earlier lines vary with the fault.
        EXPECT_EQ(Texts(texts.end() - static_cast<long>(c.lastLines.size()), texts.end()),
                  c.lastLines);
        // Only the no-first-byte case shows a message box.
        EXPECT_EQ(x.h.notifier.messages().size(), c.box ? 1u : 0u);
        // Each fault comes before any reply block is decoded.
        EXPECT_EQ(x.consumer.blocks, 0);
    }
}

TEST(TcpExchange, AShortBlockIsCompleted)
{
    qbserver::ServerOptions options;
    options.market = testMarket();
    options.faults = {qbserver::parseFault("short@1")};
    const auto request = test::downloadRequestFor(1, {{1, 0}, {2, 0}}).bytes();
    Exchange x;
    ASSERT_TRUE(x.run(options, request));
    const auto expected = qbserver::downloadReply(std::get<qbserver::DownloadRequest>(
                                                      qbserver::parseRequest(request)),
                                                  options.market,
                                                  {});
    EXPECT_EQ(x.received, expected.bytes);
    EXPECT_EQ(x.h.texts(), Texts{"UpLoading request for stock data"});
}

TEST(TcpExchange, TheBreakIsSeenAfterEveryStoredBlockButTheFirst)
{
    const struct
    {
        const char *name;
        LinkFlavour flavour;
        std::size_t maxData;
        bool ok;
        int blocksDecoded;
    } cases[] = {
        {"one-block reply", LinkFlavour::download(), 1021, true, 1},
        {"longer reply", LinkFlavour::download(), 60, false, 2},
        {"one-block reply of an SMS upload", LinkFlavour::smsUpload(), 1021, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qbserver::ServerOptions options;
        options.market = {qbserver::syntheticService(1, "NZSE", 2, 3)};
        options.maxData = c.maxData;
        Exchange x(c.flavour);
        x.consumer.stopAfter = 0; // decoding stops on the first block
        EXPECT_EQ(x.run(options, test::downloadRequestFor(1, {{1, 0}}).bytes()), c.ok);
        EXPECT_EQ(x.consumer.blocks, c.blocksDecoded);
        EXPECT_TRUE(x.h.link.BreakRequested);
    }
}

TEST(TcpExchange, SmsUploadPausesInSlowModeAndKeepsNoFile)
{
    test::RequestContent request;
    // The SMS request is built as raw fields; 12 alerts at 100-byte records make the 5 request
    // blocks checked below.
    request.i32(77).byte('+').text("").byte(254);
    for (int i = 0; i < 12; ++i)
        request.text("BHP")
            .text("ASX")
            .byte(2)
            .i32(100 + i)
            .text("61400000000")
            .f32(45500)
            .f32(41.5f)
            .f32(35.25f)
            .i32(i % 3);
    request.byte(0);
    Exchange x(LinkFlavour::smsUpload());
    x.address = "localhost"; // a name: every address it has is tried
    x.h.link.UploadDelay = 300;
    // keepFile is false, so the reply is only decoded and no reply file is written.
    ASSERT_TRUE(x.run({}, request.bytes(), 100, false));
    EXPECT_EQ(x.report.mode, kPlainModeByte); // whatever the delay
    EXPECT_EQ(x.report.requestBlocks, 5u);
    EXPECT_GT(x.h.monotonic.skipped(), 5 * 280ms); // less the time the exchange took
    EXPECT_EQ(x.h.texts(), Texts{"UpLoading SMS Alerts"});
    EXPECT_EQ(x.h.log.barMaximum, -1); // no bar
    const auto expected = qbserver::smsReply(std::get<qbserver::SmsRequest>(
                                                 qbserver::parseRequest(request.bytes())),
                                             {});
    // The decoded data must be the server's SMS reply to exactly this request.
    EXPECT_EQ(x.consumer.data, expected.bytes);
    EXPECT_TRUE(x.received.empty());
}

TEST(TcpExchange, ConnectionsThatFail)
{
    const test::RefusingPort refusing;
    const struct
    {
        std::string address;
        Texts lines;
    } cases[] = {
        {"127.0.0.1",
         {"Error - Connection Refused. Probably there are too many other users connected to "
          "Quillbarrow",
          "try again shortly..."}},
        {"", {"Exception type SocketError returned error message: No server address given"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        test::TempDir dir;
        test::LinkHarness h;
        test::writeRequestFile(dir / "quill.tx", {1});
        EXPECT_FALSE(ExchangeWithServer(h.link,
                                        {c.address, refusing.port(), "x@y.example"},
                                        dir / "quill.tx"));
        EXPECT_EQ(h.texts(), c.lines);
    }
}

TEST(TcpExchange, ConnectionFailureLinesByErrorNumber)
{
    const struct
    {
        int code;
        Texts lines;
    } cases[] = {
        {EHOSTUNREACH, {"Error - The Quillbarrow server is unreachable."}},
        {ENETUNREACH, {"Error - The Quillbarrow server is unreachable."}},
        {EADDRNOTAVAIL,
         {"Error - Address not available.",
          "Check that you are connected to the internet and try again"}},
        {EHOSTDOWN, {"The Quillbarrow server is down.", "Please email help@example.org"}},
        {ETIMEDOUT, {"Exception type SocketError returned error message: timed out"}},
    };
    // Only ETIMEDOUT's lines carry the error's own text; EHOSTDOWN's carry the email address
    // passed in.
    for (const auto &c : cases)
        EXPECT_EQ(connectionFailureLines(TransportError(c.code, "timed out"), "help@example.org"),
                  c.lines)
            << c.code;
}

TEST(TcpExchange, AReceivedFileThatCannotBeOpenedEndsTheExchange)
{
    qbserver::ServerOptions options;
    options.market = testMarket();
    test::TempDir dir;
    test::LinkHarness h;
    test::writeRequestFile(dir / "quill.tx", test::downloadRequestFor(1, {{1, 0}}).bytes());
    test::InProcessServer server(options);
    // An opener that returns null ends the exchange before any reply block is counted.
    EXPECT_FALSE(ExchangeWithServer(h.link, server.endpoint(), dir / "quill.tx", [] {
        return static_cast<ReceivedFile *>(nullptr);
    }));
    EXPECT_EQ(h.link.ReceiveBlockNumber, 0u);
}

} // namespace
} // namespace qb
