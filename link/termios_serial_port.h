// The SerialPort over a terminal device with termios: opened exclusively (the terminal's exclusive
// mode and a lock on the device) without becoming the controlling terminal, raw, with the receiver
// on, modem control lines ignored, the line hung up at close, no flow control, DTR and RTS raised. Rates without a termios constant go through the kernel's
// arbitrary-rate call. Line errors come from the driver's interrupt counters (none on a pty).
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/serial_port.h"

namespace qb {

class TermiosSerialPort final : public SerialPort
{
public:
    // Opens the device for reading and writing; nullptr with the system error number in `error`.
    static std::unique_ptr<TermiosSerialPort> open(const std::string &device, int &error);
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort &) = delete;
    TermiosSerialPort &operator=(const TermiosSerialPort &) = delete;

    bool SetCommState(const DeviceControlBlock &dcb) override;
    bool SetCommTimeouts(std::chrono::milliseconds readTotal) override;
    std::optional<CommStatus> ClearCommError() override;
    bool PurgeComm(PurgeQueue queue) override;
    std::optional<std::size_t> ReadFile(std::span<std::uint8_t> into) override;
    std::optional<std::size_t> WriteFile(std::span<const std::uint8_t> bytes) override;
    bool waitForInput(std::chrono::milliseconds span) override;
    bool CloseHandle() override;
    // How the line is set up, for the port view: its termios settings, its output rate in baud and
    // its raised modem lines (TIOCM_ bits; none on a device without modem lines). nullopt, with
    // lastError() set, when the device does not tell.
    std::optional<termios> lineSettings();
    std::optional<std::uint32_t> outputRate();
    std::optional<int> modemLines();
    int lastError() const override { return lastError_; }

private:
    explicit TermiosSerialPort(int fd);
    bool fail();

    int fd_;
    int lastError_ = 0;
    // The driver's error counters at the last ClearCommError; none where the driver keeps none.
    struct ErrorCounters
    {
        int bufferOverrun = 0, overrun = 0, parity = 0, frame = 0, breaks = 0;
    };
    std::optional<ErrorCounters> counters_;
};

} // namespace qb
