// Shared pieces of the link's tests.
#include "link_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "database/schema.h"
#include "platform/binary_io.h"
#include "platform/table_def.h"

namespace qb::test {

// Each call is one received block: the count, the running byte total and the block length are
// pushed side by side, so index i of totals and lengths describes the same block, and data
// accumulates the whole reply for comparison afterwards.
void RecordingConsumer::UpdateDataWithRxBuffer(const RecordBuffer &rx,
                                               std::int32_t receivedByteTotal)
{
    ++blocks;
    totals.push_back(receivedByteTotal);
    lengths.push_back(rx.length());
    data.insert(data.end(), rx.data(), rx.data() + rx.length());
}

// The clock is fixed at one moment, so every line the link logs carries the same dated prefix; the
// last callback collects each block number the link shows into shownBlocks.
LinkHarness::LinkHarness(LinkFlavour flavour, LinkTimeouts timeouts)
    : clock(dayNumberFromDateTime({2024, 7, 1}, {9, 30, 0, 0}))
    , link({log,
            notifier,
            clock,
            LocaleFormat{},
            deadline,
            [this](std::uint32_t block) { shownBlocks.push_back(block); }},
           std::move(flavour),
           timeouts)
{}

std::vector<std::string> LinkHarness::texts() const
{
    // The prefix is the dated line for an empty text. A line that does not start with it is kept
    // with a leading "?", so it fails a comparison instead of being trimmed wrongly.
    const std::string prefix = datedLine(clock, LocaleFormat{}, "");
    std::vector<std::string> result;
    for (const std::string &line : log.lines)
        result.push_back(line.starts_with(prefix) ? line.substr(prefix.size()) : "?" + line);
    return result;
}

bool LinkHarness::logged(const std::string &text) const
{
    const auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

void addSmsAlert(Database &db,
                 std::int32_t id,
                 const std::string &abbrev,
                 const std::string &listCode,
                 std::int32_t status,
                 std::optional<std::int32_t> service)
{
    // The ABBREVPFO key is abbrev followed by the list code, e.g. "BHP" and "ASX" give "BHPASX".
    // STATUS is derived from status so both columns agree, and SERVICE is null when no service is
    // given.
    appendRow(db,
              kSmsTable,
              {{"UNIQUEID", Value(id)},
               {"ABBREVPFO", Value(abbrev + listCode)},
               {"STARTGAIN", Value(12.5)},
               {"STOPLOSS", Value(9.25)},
               {"EXPIRE", Value(45360.0)},
               {"STATUS", Value(std::string(smsStatusText(status)))},
               {"STATUSCODE", Value(status)},
               {"SMSPHONE", Value(std::string("0274"))},
               {"PFOCODE", Value(listCode)},
               {"SERVICE", service ? Value(*service) : Value()},
               {"ABBREV", Value(abbrev)}});
}

void writeRequestFile(const std::filesystem::path &path,
                      const std::vector<std::uint8_t> &content,
                      std::size_t recordData)
{
    // Each record is a two-byte little-endian length, then up to recordData content bytes, then a
    // flag byte. The length counts the data plus the flag, and the flag is 255 on the last record
    // and 0 otherwise. For example, 250 bytes with recordData 200 give a record of length 201 with
    // flag 0, then one of length 51 with flag 255. The do-while loop means empty content still
    // writes a single record of length 1 with flag 255.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(recordData, content.size() - at);
        const auto length = static_cast<std::uint16_t>(n + 1);
        const char word[2] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
        out.write(word, 2);
        out.write(reinterpret_cast<const char *>(content.data() + at),
                  static_cast<std::streamsize>(n));
        at += n;
        out.put(static_cast<char>(at == content.size() ? 255 : 0));
    } while (at < content.size());
}

RequestContent &RequestContent::append(const void *data, std::size_t size)
{
    // Values are copied byte for byte, so i32 and f32 land in the machine's own byte order. text
    // copies the terminating zero as well.
    const std::size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
    return *this;
}

RequestContent &RequestContent::byte(std::uint8_t value)
{
    return append(&value, 1);
}

RequestContent &RequestContent::i32(std::int32_t value)
{
    return append(&value, 4);
}

RequestContent &RequestContent::f32(float value)
{
    return append(&value, 4);
}

RequestContent &RequestContent::text(const std::string &value)
{
    return append(value.c_str(), value.size() + 1);
}

RequestContent downloadRequestFor(std::int32_t account,
                                  const std::vector<std::pair<std::int8_t, float>> &services)
{
    // The layout is the account, '*', an empty text (a lone zero byte), then a number byte and a
    // received float for each service, and finally two zero bytes.
    RequestContent request;
    request.i32(account).byte('*').text("");
    for (const auto &[number, received] : services)
        request.byte(static_cast<std::uint8_t>(number)).f32(received);
    request.byte(0).byte(0); // the end of the services, the end of the request
    return request;
}

SocketPair::SocketPair()
{
    int ends[2];
    // The pair is a local stream socket. ours reads through the transport with a 2000 ms wait, and
    // the test writes raw bytes on peer. Only peer is closed here, because ours owns its own end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    ours = std::make_unique<TcpTransport>(ends[0], std::chrono::milliseconds(2000));
    peer = ends[1];
}

SocketPair::~SocketPair()
{
    ::close(peer);
}

void SocketPair::send(const std::vector<std::uint8_t> &bytes) const
{
    // MSG_NOSIGNAL turns a closed reader into a short send, which aborts, instead of a SIGPIPE.
    if (::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        std::abort();
}

void SocketPair::shutDownPeerWrites() const
{
    ::shutdown(peer, SHUT_WR);
}

RefusingPort::RefusingPort()
    : socket_(::socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The socket binds port 0 on loopback and reads back the port it was given. It never listens,
    // so connections to that port are refused for as long as the object lives.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr *>(&address), size) != 0
        || ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("RefusingPort: no port to bind");
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(socket_);
}

InProcessServer::InProcessServer(qbserver::ServerOptions options)
    : server_([&] {
        // The caller's host, port and waits are overridden: port 0 lets the system choose.
        // serveOne runs on its own thread and uses server_, which has to be built before session_.
        options.host = "127.0.0.1";
        options.port = 0;
        options.readTimeout = std::chrono::milliseconds(5000);
        options.shortPause = std::chrono::milliseconds(100);
        return std::move(options);
    }())
    , session_(std::async(std::launch::async, [this] { return server_.serveOne(); }))
{}

InProcessServer::~InProcessServer()
{
    // The future is still valid only if report() was never called. Stopping the listener first
    // ends a serveOne that would otherwise wait for a connection that never comes.
    if (session_.valid()) {
        server_.stopListening(); // a test that never connected
        session_.wait();
    }
}

qbserver::SessionReport InProcessServer::report()
{
    // get() invalidates the future, so report() can be called once, and it also lets the
    // destructor skip the wait.
    return session_.get();
}

} // namespace qb::test
