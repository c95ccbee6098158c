// The fake modem's pty, command mode and conversation.
#include "fake_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "framing.h"
#include "request.h"

namespace qbserver {
namespace {

using namespace std::chrono_literals;

// Control answers used on the line: ACK accepts, NAK asks for the same block again, CAN ends the
// exchange; kOpener is the byte awaitOpener waits for, and receiveRequest skips it if it comes
// where a request header should start.
constexpr std::uint8_t kAck = 6, kNak = 21, kCan = 24, kOpener = 0x6B;
// serveCall keeps at most this many characters of an unfinished line, so a client that never sends
// a carriage return cannot grow the buffer without bound.
constexpr std::size_t kLongestCommand = 256;
// Between the pieces of a split dial answer: long enough for the client to read each on its own.
constexpr auto kPiecePause = 50ms;

// Reads errno, so it must be built right after the failing call, before anything else can change
// errno.
std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Raw mode turns off echo, line editing and CR/LF translation, so blocks holding any byte value,
// including '\r' and CAN, pass through unchanged; if tcgetattr fails the descriptor is left as it
// was.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

// The pty is set up in order: open master, grant, unlock, look up the slave name, open the slave;
// any failing step throws.
FakeModem::FakeModem(ServerOptions options)
    : options_(std::move(options))
{
    // device() and every conversation setting read options_.modem, so construction refuses to go
    // on without it.
    if (!options_.modem)
        throw std::invalid_argument("no modem options");
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw systemError("pty");
    const char *slaveName = ::ptsname(master_);
    if (!slaveName)
        throw systemError("pty");
    slave_ = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw systemError(slaveName);
    // Both ends go raw, so neither side of the pty alters the bytes.
    makeRaw(master_);
    makeRaw(slave_);
    // A link left by an earlier run is removed first, so create_symlink does not fail on an
    // existing path; a missing link is normal, so that error is ignored.
    std::error_code ignored;
    std::filesystem::remove(device(), ignored);
    std::filesystem::create_symlink(slaveName, device());
}

// The link is removed before the descriptors close, so clients cannot find the device path after
// the pty is gone.
FakeModem::~FakeModem()
{
    std::error_code ignored;
    std::filesystem::remove(device(), ignored);
    ::close(slave_);
    ::close(master_);
}

// Polls in slices of at most 100 ms so that stop() from another thread is noticed within about 100
// ms even under a long timeout; for example, a 250 ms timeout polls for 100, 100, then 50 ms
// before returning TimedOut.
FakeModem::Wait FakeModem::readByte(std::uint8_t &byte, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!stopped_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd p{master_, POLLIN, 0};
        // A poll error such as EINTR, or an empty slice, just loops; the deadline check at the top
        // ends the wait.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min(left, 100ms).count()));
        if (rc <= 0)
            continue;
        if (::read(master_, &byte, 1) == 1)
            return Wait::Byte;
        // No slave open at all: rest rather than spin.
        std::this_thread::sleep_for(10ms);
    }
    return Wait::Stopped;
}

// Every byte gets its own full readTimeout, so n bytes may take up to n times that; returns false
// at the first byte that does not arrive, leaving the earlier bytes already stored in into.
bool FakeModem::readBytes(std::uint8_t *into, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (readByte(into[i], options_.readTimeout) != Wait::Byte)
            return false;
    return true;
}

// Loops over partial writes and retries on EINTR; any other write error drops the rest without
// telling the caller.
void FakeModem::writeBytes(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::write(master_, bytes.data(), bytes.size());
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
}

void FakeModem::write(std::string_view text)
{
    writeBytes({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
}

// Known answers are logged by name and any other byte in decimal, e.g. 67 becomes "byte 67".
void FakeModem::note(CallReport &report, std::uint8_t answer)
{
    report.events.push_back(answer == kAck   ? "ACK"
                            : answer == kNak ? "NAK"
                            : answer == kCan ? "CAN"
                                             : "byte " + std::to_string(answer));
}

// Command-mode loop: 100 ms reads let hungUp and stop() be checked often, printable bytes build
// the current line, and other bytes except CAN and CR are dropped.
CallReport FakeModem::serveCall()
{
    CallReport report;
    std::string line;
    while (!report.hungUp) {
        std::uint8_t byte = 0;
        const Wait wait = readByte(byte, 100ms);
        if (wait == Wait::Stopped)
            break;
        if (wait == Wait::TimedOut)
            continue;
        if (byte == kCan) {
            note(report, byte);
        } else if (byte == '\r') {
            // Everything before the first "AT" is discarded, so "xxATZ" runs as "ATZ"; a line with
            // no "AT" is thrown away.
            if (const auto at = line.find("AT"); at != std::string::npos)
                command(line.substr(at), report);
            line.clear();
        } else if (byte >= 32 && byte < 127) {
            line += static_cast<char>(byte);
            // The test runs after each append, so any line ending in three pluses, such as
            // "AT+++", is taken as the escape.
            if (line.ends_with("+++")) { // the escape needs no carriage return
                report.events.push_back("+++");
                write("\r\nOK\r\n");
                line.clear();
            } else if (line.size() > kLongestCommand) {
                // Keeps only the newest characters: a 300-character line keeps its last 256, so a
                // command at the end of noise still parses.
                line.erase(0, line.size() - kLongestCommand);
            }
        }
    }
    return report;
}

// Every line is logged; only the exact line "ATH0" ends the call, so "ATH" or "ATH0 " are only
// answered OK.
void FakeModem::command(const std::string &line, CallReport &report)
{
    report.events.push_back(line);
    if (!line.starts_with("ATDT")) {
        write("\r\nOK\r\n");
        report.hungUp = line == "ATH0";
        return;
    }
    const std::string &answer = options_.modem->dialAnswer;
    // A dialSplit of 0 sends the answer in one write; otherwise a 20-byte answer with dialSplit 8
    // goes out as 8, 8 and 4 bytes, because substr clamps the last piece.
    const std::size_t piece = options_.modem->dialSplit ? options_.modem->dialSplit : answer.size();
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        if (at > 0)
            std::this_thread::sleep_for(kPiecePause);
        write(std::string_view(answer).substr(at, piece));
    }
    // Without "CONNECT" the modem stays in command mode; after the conversation returns, serveCall
    // goes on reading commands into the same report.
    if (answer.find("CONNECT") != std::string::npos)
        conversation(report);
}

// Each stage runs only if the one before succeeded; a failure leaves a problem or a CAN in the
// report and returns to command mode.
void FakeModem::conversation(CallReport &report)
{
    if (awaitOpener(report) && receiveRequest(report))
        sendReply(report);
}

bool FakeModem::awaitOpener(CallReport &report)
{
    // pluses counts only consecutive '+' bytes, so "++x+" does not escape, and the escape is
    // checked before the opener test.
    for (int openers = 0, pluses = 0;;) {
        std::uint8_t byte = 0;
        if (readByte(byte, options_.readTimeout) != Wait::Byte) {
            report.problem = "no opener";
            return false;
        }
        if (byte == kCan) {
            note(report, byte);
            return false;
        }
        // A client that gave up hangs up: the escape back to command mode.
        pluses = byte == '+' ? pluses + 1 : 0;
        if (pluses == 3) {
            report.events.push_back("+++");
            write("\r\nOK\r\n");
            return false;
        }
        if (byte != kOpener)
            continue;
        // With ignoreOpeners 2 the first two openers go unanswered, so the client has to send it
        // again, and the third is answered.
        if (++openers <= options_.modem->ignoreOpeners) {
            report.events.push_back("opener ignored");
            continue;
        }
        report.events.push_back("opener");
        // With openerCan the client gets CAN and the conversation ends here.
        const std::uint8_t answer = options_.modem->openerCan ? kCan : kAck;
        writeBytes({&answer, 1});
        return answer == kAck;
    }
}

// Blocks are numbered from 0 and number grows only after an ACK, so a NAKed block must come again
// with the same number.
bool FakeModem::receiveRequest(CallReport &report)
{
    std::map<std::uint32_t, int> naksGiven;
    for (std::uint32_t number = 0;;) {
        const std::string where = "request block " + std::to_string(number) + ": ";
        RequestBlock block;
        // The first header byte is read alone so that a CAN or a repeated opener can be told apart
        // from a control byte before more bytes are taken.
        if (!readBytes(block.header, 1)) {
            report.problem = where + "missing";
            return false;
        }
        if (block.header[0] == kCan) {
            note(report, kCan);
            return false;
        }
        // The client sent the opener again while the answer to the first was on its way.
        if (block.header[0] == kOpener) {
            report.events.push_back("opener again");
            continue;
        }
        if (!readBytes(block.header + 1, 2)) {
            report.problem = where + "header cut short";
            return false;
        }
        // On a bad header no answer byte is sent; the exchange just ends with the problem
        // recorded.
        if (const auto problem = checkRequestHeader(block.header, number)) {
            report.problem = where + *problem;
            return false;
        }
        // The header check has already limited the control byte to SOH or STX, which picks a
        // payload of 128 or 1024 bytes.
        block.payload.resize(requestPayloadSize(block.header[0]));
        if (!readBytes(block.payload.data(), block.payload.size()) || !readBytes(block.crc, 2)) {
            report.problem = where + "cut short";
            return false;
        }
        report.events.push_back("request " + std::to_string(number));
        std::uint8_t answer = kAck;
        // A block that fails its checks is NAKed and the problem stays in the report even if a
        // later resend is good; such NAKs do not count toward nakRequest.
        if (const auto problem = checkRequestBlock(block)) {
            report.problem = where + *problem;
            answer = kNak;
        } else if (const auto nak = options_.modem->nakRequest.find(number);
                   nak != options_.modem->nakRequest.end() && naksGiven[number] < nak->second) {
            ++naksGiven[number];
            answer = kNak;
        } else if (options_.modem->canRequest == number) {
            answer = kCan;
        }
        writeBytes({&answer, 1});
        if (answer == kCan)
            return false;
        if (answer == kNak)
            continue;
        // Records are appended in block order; the one whose terminator is 255 ends the request.
        const RequestRecord record = requestRecord(block);
        report.request.insert(report.request.end(), record.data.begin(), record.data.end());
        if (record.last)
            return true;
        ++number;
    }
}

// A failure to build or cut the reply is recorded and nothing is sent; otherwise each piece is
// framed, sent and waits for one answer byte.
void FakeModem::sendReply(CallReport &report)
{
    std::vector<Piece> pieces;
    ReplyContent content;
    try {
        content = replyForRequest(options_, report.request);
        pieces = cutReply(content, options_.maxData);
    } catch (const std::exception &e) {
        report.problem = e.what();
        return;
    }
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const auto data = std::span(content.bytes)
                              .subspan(pieces[i].begin, pieces[i].end - pieces[i].begin);
        // sending counts the sendings of this block, so a fault with times 2 spoils the first two
        // sendings and the third goes out clean.
        for (int sending = 0;; ++sending) {
            std::vector<Fault> active;
            for (const Fault &fault : options_.faults)
                if (fault.block == i && sending < fault.times)
                    active.push_back(fault);
            // Seconds become whole milliseconds by truncation: 1.5 gives a 1500 ms pause before
            // the block.
            if (const Fault *stall = faultAt(active, FaultKind::Stall, i))
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(static_cast<long>(stall->seconds * 1000)));
            const std::vector<std::uint8_t> block = frameReplyBlock(i,
                                                                    data,
                                                                    i + 1 == pieces.size(),
                                                                    active);
            std::span<const std::uint8_t> bytes(block);
            // If both faults are set, lost-header wins and only the control byte goes out.
            if (faultAt(active, FaultKind::LostHeader, i))
                bytes = bytes.first(1);
            else if (faultAt(active, FaultKind::LostCrc, i))
                bytes = bytes.first(bytes.size() - 2);
            report.events.push_back("reply " + std::to_string(i));
            writeBytes(bytes);

            std::uint8_t answer = 0;
            if (readByte(answer, options_.readTimeout) != Wait::Byte) {
                report.problem = "no answer to reply block " + std::to_string(i);
                return;
            }
            note(report, answer);
            // Only acknowledged blocks add to replyBlocks and replyData; a NAK loops to send the
            // same block again.
            if (answer == kAck) {
                ++report.replyBlocks;
                report.replyData.insert(report.replyData.end(), data.begin(), data.end());
                break;
            }
            if (answer != kNak)
                return; // CAN, or a client out of step
        }
    }
}

} // namespace qbserver
