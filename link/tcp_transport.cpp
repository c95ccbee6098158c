// TCP connection and connect.
#include "link/tcp_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qb {
namespace {

// One recv takes up to this many bytes, and read() serves later small requests from the buffer
// without further system calls.
constexpr std::size_t kReadBufferSize = 64 * 1024;

int pollMilliseconds(std::chrono::milliseconds timeout)
{
    // Cuts connect waits into slices of 0..100 ms so pump runs between them; e.g. 250 ms left
    // polls for 100, and a negative time left polls without waiting.
    return static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, 100));
}

void makeNonBlocking(int socket)
{
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        throw TransportError(errno, systemErrorText(errno));
}

void closeSocket(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

} // namespace

TcpTransport::TcpTransport(int socket, std::chrono::milliseconds writeTimeout)
    : socket_(socket)
    , writeTimeout_(writeTimeout)
    , buffer_(kReadBufferSize)
{
    // The destructor does not run when the constructor throws, so the socket is closed here before
    // rethrowing.
    try {
        makeNonBlocking(socket_);
    } catch (...) {
        closeSocket(socket_);
        throw;
    }
    const int on = 1;
    // Blocks go out as soon as they are written; a socket other than TCP keeps its own rule.
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpTransport::~TcpTransport()
{
    closeSocket(socket_);
}

WaitResult TcpTransport::pollFor(short events, std::chrono::milliseconds timeout)
{
    pollfd p{socket_, events, 0};
    int rc;
    // After EINTR poll is restarted with the full timeout, so a signal can lengthen the wait.
    do
        rc = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
    while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        lastError_ = errno;
        return WaitResult::Failed;
    }
    if (rc == 0)
        return WaitResult::TimedOut;
    // An error or hang-up still reports Ready, so the caller's next read or write meets the
    // failure; broken_ makes connected() false.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        broken_ = true;
    return WaitResult::Ready;
}

WaitResult TcpTransport::waitReadable(std::chrono::milliseconds timeout)
{
    // Buffered bytes or a seen end of stream count as readable without polling, since poll cannot
    // see data already taken off the socket.
    if (begin_ != end_ || endOfStream_)
        return WaitResult::Ready;
    return pollFor(POLLIN, timeout);
}

WaitResult TcpTransport::waitWritable(std::chrono::milliseconds timeout)
{
    return pollFor(POLLOUT, timeout);
}

WaitResult TcpTransport::waitException(std::chrono::milliseconds timeout)
{
    return pollFor(POLLPRI, timeout);
}

void TcpTransport::fail(int code)
{
    lastError_ = code;
    // Only these codes mark the connection broken; others, such as ETIMEDOUT from a stalled write,
    // throw but leave connected() true.
    if (code == EPIPE || code == ECONNRESET || code == ENOTCONN)
        broken_ = true;
    throw TransportError(code, systemErrorText(code));
}

void TcpTransport::fill()
{
    // Resetting the indices discards any buffered bytes, so read() calls this only when the buffer
    // is empty.
    begin_ = end_ = 0;
    for (;;) {
        const ssize_t got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return;
        }
        if (got == 0) {
            endOfStream_ = true;
            return;
        }
        if (errno == EINTR)
            continue;
        // Nothing to read yet leaves the buffer empty, and read() then returns 0 without blocking.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        fail(errno);
    }
}

std::size_t TcpTransport::read(std::span<std::uint8_t> into)
{
    if (begin_ == end_ && !endOfStream_)
        fill();
    // E.g. 10 buffered bytes and a 4-byte request: 4 are copied, begin_ moves to 4, and the next
    // call serves the other 6 without a recv.
    const std::size_t n = std::min(into.size(), end_ - begin_);
    std::memcpy(into.data(), buffer_.data() + begin_, n);
    begin_ += n;
    return n;
}

void TcpTransport::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE signal, and fail() then
        // marks the transport broken.
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            fail(errno);
        // Each stall may wait the full writeTimeout_, so the limit applies to each stall, not to
        // the whole write.
        const WaitResult ready = pollFor(POLLOUT, writeTimeout_);
        if (ready == WaitResult::TimedOut)
            fail(ETIMEDOUT);
        if (ready == WaitResult::Failed)
            fail(lastError_);
    }
}

namespace {

struct AddressList
{
    // Frees the getaddrinfo result on every exit from connectTcp, throws included.
    addrinfo *first = nullptr;
    ~AddressList()
    {
        if (first)
            ::freeaddrinfo(first);
    }
};

// Connects one socket to one address within the time left; returns the socket or -1 with `error` set.
int connectOne(const addrinfo &address,
               MonotonicClock::TimePoint end,
               MonotonicClock &clock,
               const std::function<void()> &pump,
               int &error)
{
    // With SOCK_NONBLOCK connect returns EINPROGRESS at once, so the wait below can be sliced with
    // pump calls between slices.
    const int s = ::socket(address.ai_family,
                           address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                           address.ai_protocol);
    if (s < 0) {
        error = errno;
        return -1;
    }
    // A connect that completes at once returns without polling.
    if (::connect(s, address.ai_addr, address.ai_addrlen) == 0)
        return s;
    if (errno != EINPROGRESS) {
        error = errno;
        ::close(s);
        return -1;
    }
    for (;;) {
        pollfd p{s, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.now());
        const int rc = ::poll(&p, 1, pollMilliseconds(left));
        // An EINTR falls through: the deadline is checked, pump runs and the poll is tried again.
        if (rc < 0 && errno != EINTR) {
            error = errno;
            break;
        }
        if (rc > 0) {
            // Writability only says the connect has finished; SO_ERROR says whether it failed,
            // e.g. with ECONNREFUSED.
            int soError = 0;
            socklen_t size = sizeof soError;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &size);
            if (soError == 0)
                return s;
            error = soError;
            break;
        }
        if (clock.now() >= end) {
            error = ETIMEDOUT;
            break;
        }
        if (pump)
            pump();
    }
    ::close(s);
    return -1;
}

} // namespace

std::unique_ptr<TcpTransport> connectTcp(const std::string &address,
                                         std::uint16_t port,
                                         std::chrono::milliseconds timeout,
                                         MonotonicClock &clock,
                                         const std::function<void()> &pump)
{
    if (address.empty())
        throw TransportError(0, "No server address given");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the port's digits, so no service-name lookup takes place.
    hints.ai_flags = AI_NUMERICSERV;
    AddressList list;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &list.first);
    if (rc != 0) {
        // Only EAI_SYSTEM comes with an errno; other lookup failures carry code 0 and the
        // resolver's message.
        const int code = rc == EAI_SYSTEM ? errno : 0;
        throw TransportError(code, std::string(::gai_strerror(rc)) + ": " + address);
    }
    // One deadline covers every address, so a slow first address leaves less time for the rest.
    const MonotonicClock::TimePoint end = clock.now() + timeout;
    int error = ETIMEDOUT;
    for (const addrinfo *a = list.first; a != nullptr; a = a->ai_next) {
        const int s = connectOne(*a, end, clock, pump, error);
        if (s >= 0)
            return std::make_unique<TcpTransport>(s, timeout);
        if (clock.now() >= end)
            break;
    }
    throw TransportError(error, systemErrorText(error) + ": " + address + ":" + service);
}

} // namespace qb
