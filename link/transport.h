// The byte stream under the block protocol: a TCP connection here, and a serial port can sit behind
// it as well. Waits are short and bounded (callers wait in slices and let the user interface run
// between them), a read takes what has arrived, and a write goes out whole or fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/errors.h"

namespace qb {

enum class WaitResult { Ready, TimedOut, Failed };

// A failed call on the stream: its system error number (errno; 0 when the failure has none) and text.
class TransportError : public Error
{
public:
    TransportError(int code, const std::string &message)
        : Error(message, "SocketError")
        , code_(code)
    {}
    int code() const { return code_; }

private:
    int code_;
};

class Transport
{
public:
    virtual ~Transport() = default;
    // Waits at most `timeout` until a read returns bytes or finds the end of the stream.
    virtual WaitResult waitReadable(std::chrono::milliseconds timeout) = 0;
    // Waits at most `timeout` until a write can start.
    virtual WaitResult waitWritable(std::chrono::milliseconds timeout) = 0;
    // Waits at most `timeout` for an exceptional condition: urgent data, an error or a hang-up.
    virtual WaitResult waitException(std::chrono::milliseconds timeout) = 0;
    // Takes up to into.size() bytes that have arrived: 0 when none has, also at the end of the
    // stream. Throws TransportError when the stream fails.
    virtual std::size_t read(std::span<std::uint8_t> into) = 0;
    // Sends every byte, or throws TransportError.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // False once the connection is known to be broken or hung up.
    virtual bool connected() const = 0;
    // The system error number of the last call that failed, 0 while none has.
    virtual int lastError() const = 0;
};

} // namespace qb
