// The Transport over a TCP connection: a non-blocking socket waited on with poll(), TCP_NODELAY, and
// buffered reads (one recv of up to 64 KiB serves many small reads). connectTcp resolves the server's
// address and connects within a time limit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/transport.h"
#include "platform/monotonic_clock.h"

namespace qb {

class TcpTransport final : public Transport
{
public:
    // Takes over a connected stream socket (closed with the transport) and makes it non-blocking.
    // A write that cannot go on for writeTimeout fails.
    explicit TcpTransport(int socket,
                          std::chrono::milliseconds writeTimeout = std::chrono::milliseconds(60000));
    ~TcpTransport() override;
    TcpTransport(const TcpTransport &) = delete;
    TcpTransport &operator=(const TcpTransport &) = delete;

    WaitResult waitReadable(std::chrono::milliseconds timeout) override;
    WaitResult waitWritable(std::chrono::milliseconds timeout) override;
    WaitResult waitException(std::chrono::milliseconds timeout) override;
    std::size_t read(std::span<std::uint8_t> into) override;
    void write(std::span<const std::uint8_t> bytes) override;
    bool connected() const override { return !broken_; }
    int lastError() const override { return lastError_; }

private:
    WaitResult pollFor(short events, std::chrono::milliseconds timeout);
    void fill();
    [[noreturn]] void fail(int code);

    int socket_;
    std::chrono::milliseconds writeTimeout_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool endOfStream_ = false;
    bool broken_ = false;
    int lastError_ = 0;
};

// Resolves `address` with getaddrinfo (a numeric address or a host name, which may begin with a
// digit) and connects to `port`, trying each address the name has, all within `timeout` (measured
// on the clock, waited in slices of at most 100 ms with pump() between them). Throws TransportError
// with the system's error number of the last failure; an empty address fails at once.
std::unique_ptr<TcpTransport> connectTcp(const std::string &address,
                                         std::uint16_t port,
                                         std::chrono::milliseconds timeout,
                                         MonotonicClock &clock,
                                         const std::function<void()> &pump);

} // namespace qb
