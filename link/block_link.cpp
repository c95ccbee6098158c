// The block link's set-up, log lines, waits and the wait for the first reply byte.
#include "link/block_link.h"

#include <algorithm>

#include "platform/errors.h"

namespace qb {

// The download keeps every flavour default and sets only its upload line.
LinkFlavour LinkFlavour::download()
{
    return LinkFlavour{.uploadLine = "UpLoading request for stock data"};
}

LinkFlavour LinkFlavour::smsUpload()
{
    return LinkFlavour{.uploadLine = "UpLoading SMS Alerts",
                       .uploadProgressBar = false,
                       .modeByteFollowsSlow = false,
                       .slowModePauses = true,
                       .failsWhenStoppedAtEnd = true};
}

BlockLink::BlockLink(LinkEnvironment env, LinkFlavour flavour, LinkTimeouts timeouts)
    : env_(std::move(env))
    , flavour_(std::move(flavour))
    , timeouts_(timeouts)
{}

// Called before each exchange. UploadDelay, Consumer and the attached transport keep their values.
void BlockLink::StartSession()
{
    SendBlockNumber = 0;
    ReceiveBlockNumber = 0;
    BreakRequested = false;
    ReceivedByteTotal = 0;
}

// A failure to log or pump shows an error box instead of propagating, so callers can log from
// inside their own error paths.
void BlockLink::DisplayMessage(std::string_view text)
{
    try {
        env_.log.logLine(datedLine(env_.clock, env_.locale, text));
        env_.log.pump();
    } catch (const std::exception &e) {
        env_.notifier.error("Message Violation", exceptionText(e));
    }
}

// Polls once without waiting and loops only if that times out and the timeout is positive. Each
// slice is the time left, rounded up to whole milliseconds and capped at 100 ms, so a 250 ms
// timeout waits about 100, 100 and 50 ms. The user interface is pumped between slices. Failed or
// Ready returns at once, and TimedOut returns once the monotonic clock passes the end.
WaitResult BlockLink::waitFor(Readiness readiness, std::chrono::milliseconds timeout)
{
    const auto wait = [&](std::chrono::milliseconds slice) {
        return readiness == Readiness::Readable ? transport_->waitReadable(slice)
                                                : transport_->waitWritable(slice);
    };
    // Most waits end at once (the bytes are there): the clock is read only when they do not.
    const WaitResult first = wait(std::chrono::milliseconds(0));
    // A zero or negative timeout makes the wait a single poll.
    if (first != WaitResult::TimedOut || timeout.count() <= 0)
        return first;
    MonotonicClock &clock = env_.deadline.clock();
    const MonotonicClock::TimePoint end = clock.now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock.now());
        const WaitResult result = wait(
            std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(100)));
        if (result != WaitResult::TimedOut || clock.now() >= end)
            return result;
        pump();
    }
}

// Ready counts only while the transport still reports a connection. A timeout and a failure each
// log a line and give false.
bool BlockLink::WaitForWriteReady(std::chrono::milliseconds timeout)
{
    switch (waitFor(Readiness::Writable, timeout)) {
    case WaitResult::Failed:
        DisplayMessage(systemErrorText(transport_->lastError()));
        return false;
    case WaitResult::Ready:
        if (transport_->connected())
            return true;
        DisplayMessage("Connection terminated unexpectedly");
        return false;
    case WaitResult::TimedOut:
        break;
    }
    DisplayMessage("Incorrect number returned from select");
    return false;
}

// Looks for an exception condition for 1 ms and logs what it finds. It returns nothing, and an
// exception thrown during the check goes to the log too.
void BlockLink::DiagnoseInetConnection()
{
    try {
        switch (transport_->waitException(std::chrono::milliseconds(1))) {
        case WaitResult::Failed:
            DisplayMessage(systemErrorText(transport_->lastError()));
            break;
        case WaitResult::Ready:
            if (!transport_->connected())
                DisplayMessage("Connection terminated unexpectedly in DiagnoseInetConnection");
            break;
        case WaitResult::TimedOut:
            DisplayMessage("Incorrect number returned from DiagnoseInetConnection select");
            break;
        }
    } catch (const std::exception &e) {
        DisplayMessage("DiagnoseInetConnection " + exceptionText(e));
    }
}

// Each attempt waits up to timeouts_.wait for data, then reads one byte, which is consumed and not
// kept. A ready stream that yields nothing is retried after a one-second pause with pumping. A
// failed wait shows the error box and diagnoses the connection, and BreakRequested stops the loop
// before the next attempt.
bool BlockLink::WaitForFirstReplyByte()
{
    bool received = false;
    for (int attempt = 0; !BreakRequested; ++attempt) {
        pump();
        if (!waitForData(timeouts_.wait)) {
            env_.notifier.error("Wait for Data Error",
                                "The Quillbarrow server failed to receive the first character.");
            DiagnoseInetConnection();
            break;
        }
        std::uint8_t byte = 0;
        if (transport_->read({&byte, 1}) == 1) {
            received = true;
            break;
        }
        // Nothing came although the stream was ready (the server closed it or sent nothing yet).
        if (attempt > 90) {
            DisplayMessage("The Quillbarrow server is failing to respond");
            break;
        }
        if (attempt == 45)
            DisplayMessage("The Quillbarrow server is slow to respond. Wait a little longer...");
        env_.deadline.pause(std::chrono::seconds(1), [this] { pump(); });
    }
    // Every way out without a byte adds this line, a break included, after any line already
    // logged.
    if (!received)
        DisplayMessage("The Quillbarrow server is not responding quickly enough");
    return received;
}

} // namespace qb
