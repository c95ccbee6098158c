// The test data server: listens on a TCP port, and for each connection reads the mode byte and the
// request blocks (checking each one, answering 'K' per block in slow mode), parses the request and
// answers with the first byte and the reply in blocks, with the faults it was asked for. It shares no
// code with the client's link, so it checks the client independently.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "market.h"
#include "modem_options.h"
#include "reply_content.h"

namespace qbserver {

struct ServerOptions
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 6711; // 0: a free port
    std::optional<std::filesystem::path> portFile;
    bool once = false;
    std::optional<std::filesystem::path> dumpRequest;
    std::size_t maxData = 1021;
    ReplySettings reply;
    std::optional<ReplyContent> fixedReply; // answers every request with these bytes
    std::vector<MarketService> market;
    std::vector<Fault> faults;
    std::chrono::milliseconds readTimeout{60000};
    std::chrono::milliseconds shortPause{200}; // between the two parts of a short block
    std::optional<ModemOptions> modem;         // serves calls on a pty instead of TCP
};

// Parses the command line (without the program name). Throws std::invalid_argument.
ServerOptions parseServerOptions(const std::vector<std::string> &args);
// The reply for a request's content: the fixed reply, else the market's answer. Throws RequestError.
ReplyContent replyForRequest(const ServerOptions &options, const std::vector<std::uint8_t> &request);
extern const char *const kServerUsage;

// What one connection came to.
struct SessionReport
{
    bool ok = false;                   // the request was good and the whole reply went out
    std::string problem;               // why not
    std::uint8_t mode = 0;             // the mode byte
    std::vector<std::uint8_t> request; // the request's content
    std::size_t requestBlocks = 0;
    std::size_t replyBlocks = 0;
};

class TestDataServer
{
public:
    // Binds and listens, encodes a fixed reply that no fault changes, writes the port file; throws
    // std::runtime_error when it cannot.
    explicit TestDataServer(ServerOptions options);
    ~TestDataServer();
    TestDataServer(const TestDataServer &) = delete;
    TestDataServer &operator=(const TestDataServer &) = delete;

    std::uint16_t port() const { return port_; }
    bool once() const { return options_.once; }
    // Accepts one connection and serves it to its end.
    SessionReport serveOne();
    // Ends the listening: a serveOne waiting for a connection returns (not ok) at once.
    void stopListening();
    // The blocks of the fixed reply as they go out (empty when they are made per request).
    const std::vector<std::uint8_t> &encodedReply() const { return encodedReply_; }

private:
    SessionReport serve(int connection);
    void encodeFixedReply();

    ServerOptions options_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<std::uint8_t> encodedReply_;
    std::size_t encodedReplyBlocks_ = 0;
};

} // namespace qbserver
