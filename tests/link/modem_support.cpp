// The modem link's test services.
#include "modem_support.h"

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

qbserver::ServerOptions modemOptions(const std::filesystem::path &device)
{
    qbserver::ServerOptions options;
    options.modem.emplace();
    options.modem->ptyLink = device;
    options.readTimeout = std::chrono::milliseconds(5000);
    return options;
}

InProcessModem::InProcessModem(qbserver::ServerOptions options)
    : modem_(std::make_unique<qbserver::FakeModem>(std::move(options)))
    , call_(std::async(std::launch::async, [this] { return modem_->serveCall(); }))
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
