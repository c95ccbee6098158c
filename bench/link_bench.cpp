// A whole exchange over loopback TCP against the in-process test data server, whose reply blocks are
// encoded before the clock starts: the request goes out, the reply comes back in CRC-checked blocks
// and its data goes into a received file (no decoding). The yardstick, in the same run: a plain
// socket that copies the same block bytes into a file. Both report the reply's data bytes per second.
//   full catalogue: 2,000 stocks of one day each (a made-up service)
//   long histories: 20 stocks of 5,000 days each (../shared/data/long; skipped when absent)
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>

#include "link/block_link.h"
#include "link/tcp_exchange.h"
#include "platform/binary_io.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/one_shot_deadline.h"
#include "platform/progress_sink.h"
#include "request.h"
#include "server.h"
#include "temp_directory.h"

namespace {

using namespace qb;

// Builds the long-histories market from the shared data's "long" folder. When the folder is absent
// it returns nothing, so longHistoriesSetup yields null and both long benchmarks skip.
std::vector<qbserver::MarketService> longHistories()
{
    const std::filesystem::path directory = std::filesystem::path(QB_SHARED_DATA_DIR) / "long";
    if (!std::filesystem::is_directory(directory))
        return {};
    qbserver::MarketService service = qbserver::loadService(1, "LONG", "Long histories", directory);
    // At most 20 stocks are kept. A folder with fewer keeps all of them.
    service.stocks.resize(std::min<std::size_t>(service.stocks.size(), 20));
    // Each stock keeps only its last 5,000 days: one of 6,200 days loses its first 1,200, while
    // one of 4,000 days keeps all.
    for (qbserver::MarketStock &stock : service.stocks)
        if (stock.days.size() > 5000)
            stock.days.erase(stock.days.begin(), stock.days.end() - 5000);
    return {std::move(service)};
}

// A request for every stock of service 1, in the file the client sends.
void writeRequest(const std::filesystem::path &path)
{
    const std::uint8_t record[] = {14, 0, 1, 0, 0, 0, '*', 0, 1, 0, 0, 0, 0, 0, 0, 255};
    // The record is written raw with fwrite, so the file holds exactly the array's bytes. exchange
    // sends this file on every iteration.
    const UniqueFile file = openFile(path, "wb");
    std::fwrite(record, 1, sizeof record, file.get());
}

class Setup
{
public:
    // The reply is built once here from the market and handed to the server as fixed. Each timed
    // exchange then only serves and receives it. dataBytes_ is the size of that reply's data, not
    // of the encoded blocks that copy counts.
    explicit Setup(std::vector<qbserver::MarketService> market)
    {
        writeRequest(dir_ / "quill.tx");
        qbserver::ServerOptions options;
        // Port 0 lets the system pick a free port, which the client later reads back through
        // server_->port().
        options.port = 0;
        const std::vector<std::uint8_t> all = {1, 0, 0, 0, '*', 0, 1, 0, 0, 0, 0, 0, 0};
        options.fixedReply = qbserver::replyFor(qbserver::parseRequest(all), market, {});
        dataBytes_ = options.fixedReply->bytes.size();
        server_ = std::make_unique<qbserver::TestDataServer>(std::move(options));
    }

    // One exchange; false when it failed.
    bool exchange()
    {
        // The server serves one connection on another thread while this thread runs the client.
        auto session = std::async(std::launch::async, [this] { return server_->serveOne(); });
        RecordingProgressSink log;
        RecordingNotifier notifier;
        SystemClock clock;
        OneShotDeadline deadline(steadyClock());
        BlockLink link({log, notifier, clock, LocaleFormat{}, deadline}, LinkFlavour::download());
        // out and file live outside the callback because the link keeps writing through the
        // returned pointer after the lambda returns.
        UniqueFile out;
        ReceivedFile file;
        const bool ok = ExchangeWithServer(link,
                                           {"127.0.0.1", server_->port(), ""},
                                           dir_ / "quill.tx",
                                           [&]() -> ReceivedFile * {
                                               // Opening with "wb" truncates the previous
                                               // iteration's reply, so the file never grows across
                                               // iterations.
                                               out = openFile(dir_ / "reply.rvb", "wb");
                                               file = {out.get(), "reply.rvb"};
                                               return &file;
                                           });
        // session.get() is the left operand, so it is always evaluated. The server thread is
        // therefore joined even when the client fails.
        return session.get().ok && ok;
    }

    // The same block bytes over a plain socket into a file.
    bool copy()
    {
        // Each call opens a fresh listener on loopback. getsockname reads back the port the system
        // chose, so the client knows where to connect.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
        auto sender = std::async(std::launch::async, [&] {
            // Runs on its own thread: accepts one connection and sends the encoded blocks in a
            // loop, since send may write fewer bytes than asked. It stops on an error or a zero,
            // and closing the socket gives the receiver end-of-stream.
            const int s = ::accept(listener, nullptr, nullptr);
            const auto &bytes = server_->encodedReply();
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::close(s);
        });
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        const UniqueFile out = openFile(dir_ / "copy.rvb", "wb");
        std::vector<std::uint8_t> buffer(64 * 1024);
        std::size_t total = 0;
        // recv returns 0 once the sender closes, which ends the loop; a negative result also ends
        // it.
        for (ssize_t n; (n = ::recv(s, buffer.data(), buffer.size(), 0)) > 0;) {
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out.get());
            total += static_cast<std::size_t>(n);
        }
        // Flushing puts the buffered bytes into the file inside the timed iteration.
        std::fflush(out.get());
        ::close(s);
        // The sender thread holds listener by reference, so it is joined before the listener is
        // closed.
        sender.get();
        ::close(listener);
        // Success means every encoded byte arrived. A short transfer returns false, and run then
        // stops with an error.
        return total == server_->encodedReply().size();
    }

    std::size_t dataBytes() const { return dataBytes_; }

private:
    bench::TempDirectory dir_;
    std::unique_ptr<qbserver::TestDataServer> server_;
    std::size_t dataBytes_ = 0;
};

Setup &fullCatalogue()
{
    // Built on first use and shared by both full-catalogue benchmarks.
    static Setup setup({qbserver::syntheticService(1, "CAT", 2000, 1)});
    return setup;
}

Setup *longHistoriesSetup()
{
    // The lambda runs once. When the folder is absent, the pointer stays null for every later
    // call.
    static std::unique_ptr<Setup> setup = [] {
        auto market = longHistories();
        return market.empty() ? nullptr : std::make_unique<Setup>(std::move(market));
    }();
    return setup.get();
}

// Exchange chooses at compile time between the full exchange and the plain copy. The first failing
// iteration ends the loop.
template<bool Exchange>
void run(benchmark::State &state, Setup *setup)
{
    if (!setup) {
        state.SkipWithError("../shared/data/long is absent");
        return;
    }
    for (auto _ : state)
        if (!(Exchange ? setup->exchange() : setup->copy())) {
            state.SkipWithError("the exchange failed");
            return;
        }
    // Both kinds report iterations times the reply's data bytes, so the two rates share a payload:
    // 10 iterations of a 1,000,000-byte reply report 10,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup->dataBytes()));
}

void BM_ExchangeFullCatalogue(benchmark::State &state)
{
    run<true>(state, &fullCatalogue());
}
void BM_PlainCopyFullCatalogue(benchmark::State &state)
{
    run<false>(state, &fullCatalogue());
}
void BM_ExchangeLongHistories(benchmark::State &state)
{
    run<true>(state, longHistoriesSetup());
}
void BM_PlainCopyLongHistories(benchmark::State &state)
{
    run<false>(state, longHistoriesSetup());
}

// Real time is used because the work is split across threads and socket waits, which CPU time of
// the main thread would miss.
BENCHMARK(BM_ExchangeFullCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyFullCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExchangeLongHistories)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyLongHistories)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
