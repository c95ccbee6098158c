// What the link's tests share: a clock that passes over pauses at once, a block link with recording
// services, a link window's log list as a record, the loader a download starts as a record, SMS
// alerts, request files written from their content, a
// consumer that records the blocks, a socket pair, and the test data server running in the test's
// own process, and a port that refuses connections.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/data_module_hooks.h"
#include "link/block_link.h"
#include "link/tcp_exchange.h"
#include "link/tcp_transport.h"
#include "platform/binary_io.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/monotonic_clock.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"
#include "server.h"

namespace qb::test {

// The steady clock, plus every span slept: waits on the network take real time, pauses none.
class SkippingClock final : public MonotonicClock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now() + skipped_; }
    void sleepFor(std::chrono::nanoseconds span) override { skipped_ += span; }
    std::chrono::nanoseconds skipped() const { return skipped_; }

private:
    std::chrono::nanoseconds skipped_{0};
};

// Short waits, so that faults end a test quickly.
inline constexpr LinkTimeouts kTestTimeouts{std::chrono::milliseconds(2000),
                                            std::chrono::milliseconds(300)};

// Records every block handed on; stops decoding after block `stopAfter` when set.
class RecordingConsumer final : public BlockConsumer
{
public:
    void UpdateDataWithRxBuffer(const RecordBuffer &rx, std::int32_t receivedByteTotal) override;
    bool bUpdateStopped() const override { return stopAfter >= 0 && blocks > stopAfter; }

    int stopAfter = -1;
    int blocks = 0;
    std::vector<std::int32_t> totals;  // receivedByteTotal of each block
    std::vector<std::int32_t> lengths; // each block's length
    std::vector<std::uint8_t> data;    // every block's data, in order
};

// Records what a ProgressSink is told; onPump runs at every pump (a user acting meanwhile).
class TestLog final : public ProgressSink
{
public:
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    void setupBar(int minimum, int maximum, int) override
    {
        barMinimum = minimum;
        barMaximum = maximum;
        barSteps = 0;
    }
    void stepBar() override { ++barSteps; }
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }

    std::vector<std::string> lines;
    int barMinimum = -1, barMaximum = -1, barSteps = 0, pumps = 0;
    std::function<void()> onPump;
};

// The controls that every link window (`Window`: the interface its course works) shares, as the
// course leaves them: the log list, its top line, the address box and the state shown.
template<class Window>
class LinkTestWindow : public Window, public ProgressSink
{
public:
    ProgressSink &logList() override { return *this; }
    int logLineCount() const override { return static_cast<int>(lines.size()); }
    void clearLog() override { lines.clear(); }
    void scrollLogTo(int top) override { topIndex = top; }
    std::string serverAddress() const override { return address; }
    void showDone() override { state = "done"; }

    void logLine(std::string_view line) override { lines.emplace_back(line); }
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}

    // The lines without their date and time (the module fixture's clock: "05/03/2024 12:00:00 ").
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines)
            out.push_back(line.substr(20));
        return out;
    }

    std::vector<std::string> lines;
    std::string address = "127.0.0.1";
    std::string state = "choosing";
    int topIndex = -1;
};

// The loader as a download starts it: the files it was started on (" resynchronised" after those
// whose views are to follow), nothing loaded; LoadStockTableRunning reports `running`.
class RecordingLoaderHooks final : public DataModuleHooks
{
public:
    bool StartLoadStockTable(TQuillbarrowDataModule &,
                             const std::string &file,
                             LoaderView &,
                             bool resynchViews) override
    {
        started.push_back(file + (resynchViews ? " resynchronised" : ""));
        return true;
    }
    bool LoadStockTableRunning(TQuillbarrowDataModule &) override { return running; }

    std::vector<std::string> started;
    bool running = false;
};

// An "sms" row of the stock with the status code and its text: a start gain of 12.5, a stop loss of
// 9.25, expiring on day 45360, the phone "0274"; the service's number when one is given.
void addSmsAlert(Database &db,
                 std::int32_t id,
                 const std::string &abbrev,
                 const std::string &listCode,
                 std::int32_t status,
                 std::optional<std::int32_t> service = std::nullopt);

// A block link of the given flavour with recording services; texts() are its lines without the date.
struct LinkHarness
{
    explicit LinkHarness(LinkFlavour flavour = LinkFlavour::download(),
                         LinkTimeouts timeouts = kTestTimeouts);
    std::vector<std::string> texts() const;
    bool logged(const std::string &text) const;

    TestLog log;
    RecordingNotifier notifier;
    FixedClock clock;
    SkippingClock monotonic;
    OneShotDeadline deadline{monotonic};
    std::vector<std::uint32_t> shownBlocks;
    BlockLink link;
};

// Writes the content as a request file: records of at most `recordData` data bytes, each followed
// by its terminator (0, the last 255), L counting the terminator.
void writeRequestFile(const std::filesystem::path &path,
                      const std::vector<std::uint8_t> &content,
                      std::size_t recordData = 1021);

// Request content, little-endian as the client writes it.
class RequestContent
{
public:
    RequestContent &byte(std::uint8_t value);
    RequestContent &i32(std::int32_t value);
    RequestContent &f32(float value);
    RequestContent &text(const std::string &value);
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }

private:
    RequestContent &append(const void *data, std::size_t size);
    std::vector<std::uint8_t> bytes_;
};

// A download request for all stocks: the account, then per service its number and received date.
// Its last byte also opens a list of named stocks: append the list's service and stocks and a 0.
RequestContent downloadRequestFor(std::int32_t account,
                                  const std::vector<std::pair<std::int8_t, float>> &services);

// A connected pair of stream sockets: the link's end as a transport, the other end raw.
struct SocketPair
{
    SocketPair();
    ~SocketPair();
    std::unique_ptr<TcpTransport> ours;
    int peer = -1;
    void send(const std::vector<std::uint8_t> &bytes) const;
    void shutDownPeerWrites() const;
};

// The test data server on a free loopback port, serving one connection in the background.
// A port on 127.0.0.1 bound but never listening: connections to it are refused for as long as it
// lives (the port of a server that stopped could be taken at once by another test's server).
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    std::uint16_t port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

class InProcessServer
{
public:
    explicit InProcessServer(qbserver::ServerOptions options);
    ~InProcessServer();
    std::uint16_t port() const { return server_.port(); }
    ServerEndpoint endpoint() const { return {"127.0.0.1", port(), "help@example.org"}; }
    // Waits for the connection to end.
    qbserver::SessionReport report();

private:
    qbserver::TestDataServer server_;
    std::future<qbserver::SessionReport> session_;
};

} // namespace qb::test
