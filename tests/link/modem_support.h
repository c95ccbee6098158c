// What the modem link's tests share: a clock that runs faster than real time, so that the link's
// deadlines of many seconds pass in a fraction of one; a port over the real pty that waits on the
// same scale, can report line errors and leaves what was written to the modem; the fake modem
// answering calls in the test's own process; and a data module whose deadline runs on that clock,
// with the link on the modem's pty.
#pragma once

#include <future>
#include <memory>

#include "database/module_fixture_support.h"
#include "fake_modem.h"
#include "link/modem_link.h"
#include "link/termios_serial_port.h"
#include "link_support.h"

namespace qb::test {

// Time that runs `scale` times as fast as the steady clock; a sleep takes 1/scale of its span.
class ScaledClock final : public MonotonicClock
{
public:
    explicit ScaledClock(int scale)
        : scale_(scale)
    {}
    TimePoint now() const override
    {
        return origin_ + (std::chrono::steady_clock::now() - origin_) * scale_;
    }
    void sleepFor(std::chrono::nanoseconds span) override;
    int scale() const { return scale_; }

private:
    int scale_;
    TimePoint origin_ = std::chrono::steady_clock::now();
};

// How much faster than real time the modem tests run: the 26.5 s of five unanswered openers take
// about two thirds of a second.
inline constexpr int kModemTimeScale = 40;

// A real port whose waits for input run on the scaled clock's time, and whose ClearCommError adds
// `errorWord` (a line error the pty cannot make).
class ScaledPort final : public SerialPort
{
public:
    ScaledPort(std::unique_ptr<SerialPort> port, int scale)
        : port_(std::move(port))
        , scale_(scale)
    {}
    bool SetCommState(const DeviceControlBlock &dcb) override { return port_->SetCommState(dcb); }
    bool SetCommTimeouts(std::chrono::milliseconds t) override { return port_->SetCommTimeouts(t); }
    std::optional<CommStatus> ClearCommError() override;
    // A transmit purge is not passed on: see PurgeComm in the source.
    bool PurgeComm(PurgeQueue queue) override;
    std::optional<std::size_t> ReadFile(std::span<std::uint8_t> into) override
    {
        return port_->ReadFile(into);
    }
    std::optional<std::size_t> WriteFile(std::span<const std::uint8_t> bytes) override
    {
        return port_->WriteFile(bytes);
    }
    bool waitForInput(std::chrono::milliseconds span) override;
    bool CloseHandle() override { return port_->CloseHandle(); }
    int lastError() const override { return port_->lastError(); }

    std::uint32_t errorWord = 0;

private:
    std::unique_ptr<SerialPort> port_;
    int scale_;
};

// The longest a call with the fake modem may take, in real time, before it counts as never ending.
inline constexpr std::chrono::milliseconds kLongestCall{30000};

// The fake modem on its own thread, serving one call.
class InProcessModem
{
public:
    // Options as modemOptions() makes them.
    explicit InProcessModem(qbserver::ServerOptions options,
                            std::chrono::milliseconds longestCall = kLongestCall);
    ~InProcessModem();
    const std::filesystem::path &device() const { return modem_->device(); }
    // Waits for the call to end (hung up), or ends it now when `now`. A call still going after the
    // longest call's time is ended and reported as a test failure.
    qbserver::CallReport report(bool now = false);

private:
    std::unique_ptr<qbserver::FakeModem> modem_;
    std::future<qbserver::CallReport> call_;
    std::chrono::milliseconds longestCall_;
};

// Options of the fake modem on `device`, with short waits of its own.
qbserver::ServerOptions modemOptions(const std::filesystem::path &device);

struct ScaledClockHolder
{
    ScaledClock scaledClock{kModemTimeScale};
};

// A data module on the scaled clock with its log attached, and a modem link whose ports are the real
// ptys seen through ScaledPort (the last one opened is `port`).
class ModemFixture : public ScaledClockHolder, public ModuleFixture
{
public:
    ModemFixture();
    ~ModemFixture() override;

    // The lines logged, without their date, a line cut at 60 characters joined again.
    std::vector<std::string> texts() const;
    bool logged(const std::string &text) const;
    // Runs the step until it is no longer pending.
    template<class Step>
    LinkStepResult poll(Step step)
    {
        LinkStepResult result;
        while ((result = step()) == LinkPending) {
        }
        return result;
    }
    // Opens COM2 at 19200 baud, initialises the modem, dials and opens the conversation; true when
    // contact was made.
    bool connect(const std::string &number = "5550100");

    std::filesystem::path device = dir / "ttyS1";
    TestLog log;
    SerialPortOpener opener;
    ScaledPort *port = nullptr;
    std::unique_ptr<ModemLink> link;
};

} // namespace qb::test
