// The serial port under the modem link: the calls the link makes of a COM port (set its state and
// time-outs, ask for queued bytes and line errors, purge, read, write, close), each reporting failure
// with the system's error number. The device control block holds what a "COM2:19200,n,8,1" string
// sets, and BuildCommDCB applies such a string to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qb {

// The state of a port: rate, data bits, parity and stop bits. Flow control is always off, DTR and
// RTS raised.
struct DeviceControlBlock
{
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;
    char Parity = 'n'; // n, e, o, m (mark) or s (space)
    std::uint8_t StopBits = 1;
};

// Applies "COM<n>:<rate>,<parity>,<data>,<stop>" (the part before the colon is optional) to the
// block: the rate in decimal, parity n/e/o/m/s, data bits 7 or 8, stop bits 1 or 2. False, with the
// block unchanged, for anything else.
bool BuildCommDCB(std::string_view text, DeviceControlBlock &dcb);

// The bits of a line-error word, as ClearCommError reports them.
inline constexpr std::uint32_t kCommReceiveOverflow = 1; // input buffer overflow
inline constexpr std::uint32_t kCommOverrun = 2;
inline constexpr std::uint32_t kCommParity = 4;
inline constexpr std::uint32_t kCommFrame = 8;
inline constexpr std::uint32_t kCommBreak = 16;

// What ClearCommError tells: the errors since the last call and the bytes waiting to be read.
struct CommStatus
{
    std::uint32_t errors = 0;
    std::size_t queued = 0;
};

enum class PurgeQueue { Receive, Transmit };

class SerialPort
{
public:
    virtual ~SerialPort() = default;
    // Sets rate, data bits, parity and stop bits; false when the device refuses them.
    virtual bool SetCommState(const DeviceControlBlock &dcb) = 0;
    // A read returns what arrived within `readTotal` (possibly nothing); writes complete.
    virtual bool SetCommTimeouts(std::chrono::milliseconds readTotal) = 0;
    // The line errors since the last call and the queued byte count; nullopt when the call fails.
    virtual std::optional<CommStatus> ClearCommError() = 0;
    virtual bool PurgeComm(PurgeQueue queue) = 0;
    // The number of bytes read (0 when none came in time); nullopt when the read fails.
    virtual std::optional<std::size_t> ReadFile(std::span<std::uint8_t> into) = 0;
    // The number of bytes written; nullopt when the write fails.
    virtual std::optional<std::size_t> WriteFile(std::span<const std::uint8_t> bytes) = 0;
    // Waits at most `span` until bytes are there to read; true when they are.
    virtual bool waitForInput(std::chrono::milliseconds span) = 0;
    virtual bool CloseHandle() = 0;
    // The system error number of the last call that failed (0: it failed without one).
    virtual int lastError() const = 0;
};

} // namespace qb
