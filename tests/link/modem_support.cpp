// The modem link's test services.
#include "modem_support.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/progress_sink.h"

namespace qb::test {

void ScaledClock::sleepFor(std::chrono::nanoseconds span)
{
    std::this_thread::sleep_for(span / scale_);
}

std::optional<CommStatus> ScaledPort::ClearCommError()
{
    std::optional<CommStatus> status = port_->ClearCommError();
    if (status)
        status->errors |= errorWord;
    return status;
}

bool ScaledPort::waitForInput(std::chrono::milliseconds span)
{
    return port_->waitForInput(
        std::max<std::chrono::milliseconds>(span / scale_, std::chrono::milliseconds(1)));
}

// The pty hands what the link writes to the modem's end through a kernel work queue, and a transmit
// purge on the pty discards what still waits there. On a real line those bytes went out during the
// link's wait before its purge (the hang-up's "ATH0", 1.5 s); on the test's clock that wait is
// 1/40 as long, which a loaded machine's work queue can outlast, and the modem would never see the
// hang-up. So only the receive queue is purged.
bool ScaledPort::PurgeComm(PurgeQueue queue)
{
    return queue == PurgeQueue::Transmit || port_->PurgeComm(queue);
}

qbserver::ServerOptions modemOptions(const std::filesystem::path &device)
{
    qbserver::ServerOptions options;
    options.modem.emplace();
    options.modem->ptyLink = device;
    options.readTimeout = std::chrono::milliseconds(5000);
    return options;
}

InProcessModem::InProcessModem(qbserver::ServerOptions options,
                               std::chrono::milliseconds longestCall)
    : modem_(std::make_unique<qbserver::FakeModem>(std::move(options)))
    , call_(std::async(std::launch::async, [this] { return modem_->serveCall(); }))
    , longestCall_(longestCall)
{}

InProcessModem::~InProcessModem()
{
    if (call_.valid()) {
        modem_->stop();
        call_.wait();
    }
}

qbserver::CallReport InProcessModem::report(bool now)
{
    if (!now && call_.wait_for(longestCall_) == std::future_status::timeout) {
        ADD_FAILURE() << "The modem's call did not end within " << longestCall_.count()
                      << " ms: it never saw the hang-up";
        now = true;
    }
    if (now)
        modem_->stop();
    return call_.get();
}

ModemFixture::ModemFixture()
    : ModuleFixture(&scaledClock)
{
    dm->ProgressListBox = &log;
    opener = [this](int, int &error) -> std::unique_ptr<SerialPort> {
        std::unique_ptr<TermiosSerialPort> real = TermiosSerialPort::open(device.string(), error);
        if (!real)
            return nullptr;
        auto scaled = std::make_unique<ScaledPort>(std::move(real), scaledClock.scale());
        port = scaled.get();
        return scaled;
    };
    link = std::make_unique<ModemLink>(*dm, opener);
}

ModemFixture::~ModemFixture()
{
    link.reset();
    dm->ProgressListBox = nullptr;
}

std::vector<std::string> ModemFixture::texts() const
{
    const std::string prefix = datedLine(clock, dm->locale(), "");
    std::vector<std::string> out;
    for (const std::string &line : log.lines) {
        if (line.starts_with(prefix))
            out.push_back(line.substr(prefix.size()));
        else if (!out.empty())
            out.back() += line;
    }
    return out;
}

bool ModemFixture::logged(const std::string &text) const
{
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

bool ModemFixture::connect(const std::string &number)
{
    return link->OpenCommPort(2, 19200, 8, 'n', 1)
           && poll([&] { return link->InitialiseModem("", "AT&F"); }) == LinkDone
           && poll([&] { return link->Dial(number); }) == LinkDone
           && poll([&] { return link->StartTalking(); }) == LinkDone;
}

} // namespace qb::test
