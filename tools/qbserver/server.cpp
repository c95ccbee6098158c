// The test data server's listener and sessions.
#include "server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "framing.h"
#include "platform/file_replacement.h"
#include "request.h"

namespace qbserver {
namespace {

// Sent once the whole request has been received and parsed, before any reply block, including
// before a pre-encoded reply.
constexpr std::uint8_t kFirstReplyByte = 0x6B;

// A connected socket with bounded reads and writes.
class Connection
{
public:
    // Takes ownership of the socket; the destructor closes it, so every return from serve ends the
    // connection.
    Connection(int socket, std::chrono::milliseconds timeout)
        : socket_(socket)
        , timeout_(timeout)
    {}
    ~Connection() { ::close(socket_); }

    // Reads exactly n bytes; false (with problem()) at the end of the stream, a time-out or an error.
    bool read(std::uint8_t *into, std::size_t n)
    {
        // Each wait for data may take up to the time-out, so a slow trickle can take longer in
        // total; EINTR and EAGAIN retry without changing the count.
        while (n > 0) {
            if (!readable(timeout_)) {
                problem_ = "no data for " + std::to_string(timeout_.count()) + " ms";
                return false;
            }
            const ssize_t got = ::recv(socket_, into, n, 0);
            // recv returns 0 only when the client has closed its sending side.
            if (got == 0) {
                problem_ = "the client closed the connection";
                return false;
            }
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                problem_ = std::strerror(errno);
                return false;
            }
            into += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool write(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error here instead of a
            // SIGPIPE that would end the process; a partial send continues with the rest.
            const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                problem_ = std::string("write: ") + std::strerror(errno);
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Waits up to `span` for the client to send or close; true when it did.
    bool readable(std::chrono::milliseconds span)
    {
        // poll also reports the socket ready when the client has closed or on an error, so true
        // does not always mean data; EINTR restarts the full wait.
        pollfd p{socket_, POLLIN, 0};
        int rc;
        do
            rc = ::poll(&p, 1, static_cast<int>(span.count()));
        while (rc < 0 && errno == EINTR);
        return rc > 0;
    }

    // Waits (up to the time-out) for the client to close its side, taking whatever it sends.
    void awaitClose()
    {
        std::uint8_t sink[4096];
        // Drains and discards until the client closes, an error occurs or nothing arrives within
        // the time-out.
        while (readable(timeout_) && ::recv(socket_, sink, sizeof sink, 0) > 0) {
        }
    }

    // Ends the sending side, then waits for the client to close.
    void finish()
    {
        ::shutdown(socket_, SHUT_WR);
        // Half-closing first lets the client read to the end of the stream; draining before the
        // destructor closes avoids closing with unread data, which can make the kernel reset the
        // connection.
        awaitClose();
    }

    const std::string &problem() const { return problem_; }

private:
    int socket_;
    std::chrono::milliseconds timeout_;
    std::string problem_;
};

struct Endpoint
{
    std::string host;
    std::uint16_t port = 0;
};

template<class T>
T number(const std::string &text, const std::string &what, long long lowest, long long highest)
{
    // stoll skips leading white space, so " 5" passes; trailing text such as "12x" leaves used at
    // 2 of 3 and is refused; non-numeric or out-of-range text makes stoll throw, and used 0 then
    // refuses it.
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    // The range test runs on the long long before the cast, so 70000 given as a port is refused
    // rather than wrapped.
    if (used != text.size() || text.empty() || value < lowest || value > highest)
        throw std::invalid_argument("bad " + what + " '" + text + "'");
    return static_cast<T>(value);
}

Endpoint parseEndpoint(const std::string &text)
{
    // The last colon splits host and port, so "::1:8080" gives host "::1" and port 8080. Port 0 is
    // allowed; the constructor then reads back the port the system chose.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("--listen wants HOST:PORT");
    return {text.substr(0, colon), number<std::uint16_t>(text.substr(colon + 1), "port", 0, 65535)};
}

std::vector<std::string> splitCommas(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // N commas give N + 1 parts, empty ones included: "a,,b" gives "a", "", "b", and "" gives one
    // empty part.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

float decimal(const std::string &text, const std::string &what)
{
    std::size_t used = 0;
    float value = 0;
    try {
        // Only a full parse is accepted; no range is checked.
        value = std::stof(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used != text.size() || text.empty())
        throw std::invalid_argument("bad " + what + " '" + text + "'");
    return value;
}

HeldSmsAlert parseHeldSmsAlert(const std::string &text)
{
    const auto parts = splitCommas(text);
    // With exactly seven fields, neither the key nor the phone can contain a comma.
    if (parts.size() != 7)
        throw std::invalid_argument("--sms-extra wants KEY,ID,PHONE,EXPIRE,START,STOP,STATUS");
    return {parts[0],
            number<std::int32_t>(parts[1], "alert identifier", INT32_MIN, INT32_MAX),
            parts[2],
            decimal(parts[3], "alert expiry"),
            decimal(parts[4], "alert start gain"),
            decimal(parts[5], "alert stop loss"),
            number<std::int32_t>(parts[6], "alert status", INT32_MIN, INT32_MAX)};
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::invalid_argument("cannot read " + path.string());
    // Reads every byte unchanged; an empty file gives an empty reply.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The modem options, which only --modem allows.
ModemOptions &modemOf(ServerOptions &options, const std::string &option)
{
    // Modem options given before --modem are refused here.
    if (!options.modem)
        throw std::invalid_argument(option + " wants --modem before it");
    return *options.modem;
}

// "\r" and "\n" in a command-line text become the control characters.
std::string unescape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by r or n is turned into a control character; other
        // backslashes, and a trailing one, stay as they are, so typing OK\r\n gives O, K, CR, LF.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[++i] == 'r' ? '\r' : '\n';
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

const char *const kServerUsage
    = "[--listen HOST:PORT] [--port-file F] [--once] [--dump-request F] [--max-data N]\n"
      "    [--account N] [--message TEXT] [--reply F] [--service NUM,CODE,DESC,DIR]...\n"
      "    [--sms-extra KEY,ID,PHONE,EXPIRE,START,STOP,STATUS]...\n"
      "    [--synthetic NUM,CODE,STOCKS,DAYS]... [--fault KIND[@BLOCK][*TIMES]]...\n"
      "    [--modem --pty-link PATH [--dial-answer TEXT] [--dial-split N] [--ignore-openers N]\n"
      "     [--opener-can] [--nak BLOCK:TIMES]... [--can BLOCK]]";

ServerOptions parseServerOptions(const std::vector<std::string> &args)
{
    ServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &option = args[i];
        // Options without a value are handled first; every other option takes the next argument,
        // and a missing value fails before the name is even checked.
        if (option == "--once") {
            options.once = true;
            continue;
        }
        if (option == "--modem") {
            // A repeated --modem starts over from default modem options, dropping those given
            // before it.
            options.modem.emplace();
            continue;
        }
        if (option == "--opener-can") {
            modemOf(options, option).openerCan = true;
            continue;
        }
        if (i + 1 == args.size())
            throw std::invalid_argument("unknown option or missing value: " + option);
        const std::string &value = args[++i];
        if (option == "--listen") {
            const Endpoint endpoint = parseEndpoint(value);
            options.host = endpoint.host;
            options.port = endpoint.port;
        } else if (option == "--port-file") {
            options.portFile = value;
        } else if (option == "--dump-request") {
            options.dumpRequest = value;
        } else if (option == "--max-data") {
            // Data per reply block is limited to 1 to 1021 bytes, and the account must be at least
            // 1, since a request's account 0 is what selects it.
            options.maxData = number<std::size_t>(value, "--max-data", 1, 1021);
        } else if (option == "--account") {
            options.reply.account = number<std::int32_t>(value, "--account", 1, INT32_MAX);
        } else if (option == "--message") {
            options.reply.message = value;
        } else if (option == "--sms-extra") {
            options.reply.heldSmsAlerts.push_back(parseHeldSmsAlert(value));
        } else if (option == "--reply") {
            // The file's bytes form the reply with no boundaries, so blocks may end anywhere in
            // it.
            options.fixedReply = ReplyContent{readWholeFile(value), {}};
        } else if (option == "--service") {
            const auto parts = splitCommas(value);
            // NUM and CODE are the first two parts and DIR the last; the parts in between are
            // joined back with commas, so "2,AB,Shares, bonds,/data" gives the description
            // "Shares, bonds". The service is loaded at once, so a missing directory makes
            // directory_iterator throw during option parsing.
            if (parts.size() < 4)
                throw std::invalid_argument("--service wants NUM,CODE,DESC,DIR");
            std::string description = parts[2];
            for (std::size_t p = 3; p + 1 < parts.size(); ++p)
                description += "," + parts[p];
            options.market.push_back(loadService(number<std::int8_t>(parts[0], "service", 1, 127),
                                                 parts[1],
                                                 description,
                                                 parts.back()));
        } else if (option == "--synthetic") {
            const auto parts = splitCommas(value);
            if (parts.size() != 4)
                throw std::invalid_argument("--synthetic wants NUM,CODE,STOCKS,DAYS");
            // Services join the market in command-line order, which the catalogue and price
            // sections follow.
            options.market.push_back(
                syntheticService(number<std::int8_t>(parts[0], "service", 1, 127),
                                 parts[1],
                                 number<int>(parts[2], "stock count", 0, 9999),
                                 number<int>(parts[3], "day count", 0, 100000)));
        } else if (option == "--fault") {
            options.faults.push_back(parseFault(value));
        } else if (option == "--pty-link") {
            modemOf(options, option).ptyLink = value;
        } else if (option == "--dial-answer") {
            modemOf(options, option).dialAnswer = unescape(value);
        } else if (option == "--dial-split") {
            modemOf(options, option).dialSplit = number<std::size_t>(value, option, 1, 256);
        } else if (option == "--ignore-openers") {
            modemOf(options, option).ignoreOpeners = number<int>(value, option, 0, 100);
        } else if (option == "--nak") {
            const auto colon = value.find(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("--nak wants BLOCK:TIMES");
            // Giving the same block twice keeps the later count.
            modemOf(options, option)
                .nakRequest[number<std::uint32_t>(value.substr(0, colon), option, 0, 65535)]
                = number<int>(value.substr(colon + 1), option, 1, 100);
        } else if (option == "--can") {
            modemOf(options, option).canRequest = number<std::uint32_t>(value, option, 0, 65535);
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // Checked after all options, so --pty-link may come anywhere after --modem.
    if (options.modem && options.modem->ptyLink.empty())
        throw std::invalid_argument("--modem wants --pty-link PATH");
    return options;
}

ReplyContent replyForRequest(const ServerOptions &options, const std::vector<std::uint8_t> &request)
{
    // Parsing comes first, so a malformed request throws RequestError even when a fixed reply is
    // configured.
    const Request parsed = parseRequest(request);
    if (options.fixedReply)
        return *options.fixedReply;
    return replyFor(parsed, options.market, options.reply);
}

TestDataServer::TestDataServer(ServerOptions options)
    : options_(std::move(options))
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE with AI_NUMERICSERV resolves addresses suitable for binding and takes the port as
    // a number, with no service-name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *addresses = nullptr;
    const std::string service = std::to_string(options_.port);
    if (const int rc = ::getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &addresses))
        throw std::runtime_error(options_.host + ": " + ::gai_strerror(rc));
    std::string problem = "no address";
    // Tries each resolved address until one socket binds and listens; problem keeps the error of
    // the last failure. SO_REUSEADDR lets a restarted server bind a port still held in TIME_WAIT.
    for (const addrinfo *a = addresses; a && listener_ < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        const int on = 1;
        if (s >= 0 && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && ::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 8) == 0) {
            listener_ = s;
            break;
        }
        problem = std::strerror(errno);
        if (s >= 0)
            ::close(s);
    }
    ::freeaddrinfo(addresses);
    if (listener_ < 0)
        throw std::runtime_error("cannot listen on " + options_.host + ":" + service + ": "
                                 + problem);
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&bound), &size);
    // Reads the bound port back, which matters when port 0 asked the system to choose one.
    port_ = ntohs(bound.ss_family == AF_INET6
                      ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
                      : reinterpret_cast<const sockaddr_in &>(bound).sin_port);
    // Without faults every session sends the same fixed blocks, so they are framed once here; with
    // faults they are framed per session so that faults can alter each block.
    if (options_.fixedReply && options_.faults.empty())
        encodeFixedReply();
    // The port file is written only after listen succeeded, so a reader that finds it can connect;
    // the atomic replacement keeps a reader from seeing a partial number.
    if (options_.portFile) {
        const std::string text = std::to_string(port_) + "\n";
        qb::replaceFileAtomically(*options_.portFile,
                                  {reinterpret_cast<const std::uint8_t *>(text.data()),
                                   text.size()});
    }
}

TestDataServer::~TestDataServer()
{
    if (listener_ >= 0)
        ::close(listener_);
}

// Shutting down the listening socket makes a blocked accept fail on Linux, so serveOne returns a
// report with an accept problem.
void TestDataServer::stopListening()
{
    ::shutdown(listener_, SHUT_RDWR);
}

SessionReport TestDataServer::serveOne()
{
    int connection;
    // Restarted when a signal interrupts it; any other failure is reported without a session.
    do
        connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    while (connection < 0 && errno == EINTR);
    if (connection < 0) {
        SessionReport report;
        report.problem = std::string("accept: ") + std::strerror(errno);
        return report;
    }
    // serve takes ownership of the accepted socket from here.
    return serve(connection);
}

void TestDataServer::encodeFixedReply()
{
    // cutReply chooses the pieces from maxData and the reply's boundaries; each piece is framed
    // with its index as block number, the last one flagged, and no faults.
    const std::vector<Piece> pieces = cutReply(*options_.fixedReply, options_.maxData);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto data = std::span(options_.fixedReply->bytes)
                              .subspan(pieces[i].begin, pieces[i].end - pieces[i].begin);
        const auto block = frameReplyBlock(static_cast<std::uint32_t>(i),
                                           data,
                                           i + 1 == pieces.size(),
                                           {});
        encodedReply_.insert(encodedReply_.end(), block.begin(), block.end());
    }
    encodedReplyBlocks_ = pieces.size();
}

SessionReport TestDataServer::serve(int socket)
{
    Connection client(socket, options_.readTimeout);
    SessionReport report;
    // Every early return goes through this, keeping the mode, request bytes and block counts
    // gathered so far in the report.
    const auto fail = [&](std::string problem) {
        report.problem = std::move(problem);
        return report;
    };

    // The first byte chooses the mode: 'K' answers each request block with a byte, 'k' sends no
    // answers, and anything else ends the session.
    if (!client.read(&report.mode, 1))
        return fail("mode byte: " + client.problem());
    if (report.mode != 'K' && report.mode != 'k')
        return fail("mode byte " + std::to_string(report.mode));
    const bool slow = report.mode == 'K';

    for (std::uint32_t number = 0;; ++number) {
        const std::string where = "request block " + std::to_string(number) + ": ";
        RequestBlock block;
        // Request blocks must arrive numbered from 0 upward; the header is checked against the
        // expected number before its first byte sets the payload size.
        if (!client.read(block.header, 3))
            return fail(where + client.problem());
        if (const auto problem = checkRequestHeader(block.header, number))
            return fail(where + *problem);
        block.payload.resize(requestPayloadSize(block.header[0]));
        if (!client.read(block.payload.data(), block.payload.size()) || !client.read(block.crc, 2))
            return fail(where + client.problem());
        if (const auto problem = checkRequestBlock(block))
            return fail(where + *problem);
        ++report.requestBlocks;
        // Only the record data joins report.request; the header and CRC bytes do not.
        const RequestRecord record = requestRecord(block);
        report.request.insert(report.request.end(), record.data.begin(), record.data.end());
        // In 'K' mode a NoK fault for this block sends nothing, and a BadK fault sends 'X' in
        // place of 'K'.
        if (slow && !faultAt(options_.faults, FaultKind::NoK, number)) {
            const std::uint8_t answer = faultAt(options_.faults, FaultKind::BadK, number) ? 'X'
                                                                                          : 'K';
            if (!client.write({&answer, 1}))
                return fail(where + client.problem());
        }
        // The block whose record is flagged last ends the request; the loop has no other limit on
        // the block count.
        if (record.last)
            break;
    }
    // Written before parsing, so a request that fails to parse is still saved.
    if (options_.dumpRequest)
        qb::replaceFileAtomically(*options_.dumpRequest, report.request);

    ReplyContent reply;
    try {
        const Request request = parseRequest(report.request);
        // A fixed reply skips building content, but the request is still parsed, so a bad request
        // fails either way.
        if (!options_.fixedReply)
            reply = replyFor(request, options_.market, options_.reply);
    } catch (const RequestError &e) {
        return fail(e.what());
    }

    // A NoFirstByte fault sends nothing at all and waits for the client to give up; the session
    // still counts as ok.
    if (hasFault(options_.faults, FaultKind::NoFirstByte)) {
        client.awaitClose(); // silent, with the connection open
        report.ok = true;
        return report;
    }
    if (!client.write({&kFirstReplyByte, 1}))
        return fail("first byte: " + client.problem());

    // A pre-encoded fixed reply goes out in one write, with no faults.
    if (!encodedReply_.empty()) {
        if (!client.write(encodedReply_))
            return fail("reply: " + client.problem());
        report.replyBlocks = encodedReplyBlocks_;
        client.finish();
        report.ok = true;
        return report;
    }

    // A fixed reply with faults is cut and framed here for each session, like a built one.
    const ReplyContent &content = options_.fixedReply ? *options_.fixedReply : reply;
    std::vector<Piece> pieces;
    try {
        // A runtime_error from cutting the reply becomes the session's problem.
        pieces = cutReply(content, options_.maxData);
    } catch (const std::runtime_error &e) {
        return fail(e.what());
    }
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const std::string where = "reply block " + std::to_string(i) + ": ";
        // A stall waits up to its seconds before the block, but ends early if the client sends or
        // closes.
        if (const Fault *stall = faultAt(options_.faults, FaultKind::Stall, i))
            client.readable(std::chrono::milliseconds(static_cast<long>(stall->seconds * 1000)));
        // A Close fault returns before the block is sent; the Connection destructor then closes
        // the socket without the half-close and drain that finish does.
        if (faultAt(options_.faults, FaultKind::Close, i)) {
            report.ok = true;
            return report; // closed with the connection
        }
        const auto block = frameReplyBlock(i,
                                           std::span(content.bytes)
                                               .subspan(pieces[i].begin,
                                                        pieces[i].end - pieces[i].begin),
                                           i + 1 == pieces.size(),
                                           options_.faults);
        std::span<const std::uint8_t> bytes(block);
        if (faultAt(options_.faults, FaultKind::Short, i)) {
            // The first write holds 3 bytes plus up to 1000 more, taken from the block size less
            // 6; e.g. a 506-byte block sends 503 bytes, pauses, then the last 3, and a 1100-byte
            // block sends 1003, then 97.
            const std::size_t first = 3 + std::min<std::size_t>(1000, block.size() - 6);
            if (!client.write(bytes.first(first)))
                return fail(where + client.problem());
            std::this_thread::sleep_for(options_.shortPause);
            bytes = bytes.subspan(first);
        }
        if (!client.write(bytes))
            return fail(where + client.problem());
        // replyBlocks counts only blocks that were written in full.
        ++report.replyBlocks;
    }
    // Once every block is written, the server half-closes and waits for the client to close.
    client.finish();
    report.ok = true;
    return report;
}

} // namespace qbserver
