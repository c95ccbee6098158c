// The test data server as a modem on a pseudo-terminal: the client opens the pty's slave (through a
// link) as its serial port. In command mode every AT command is answered "OK" and "ATDT<number>"
// with the connect answer; then the server's side of the modem conversation: ACK to the opener (one
// sent again where a request block begins is passed over), ACK per request block (NAK makes the
// client send it again), the reply blocks each awaiting the client's ACK, sent again on NAK, ended by
// CAN; "+++" and "ATH0" are answered "OK". It frames and checks blocks with the server's own code, so
// it checks the client independently.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "server.h"

namespace qbserver {

// What one call came to, as the modem saw it.
struct CallReport
{
    // In order: "AT..." commands and "+++" as received, "opener", "opener ignored", "opener again"
    // (one that came where a request block begins, after the opener was answered), "request <n>",
    // "reply <n>", and the client's answers "ACK", "NAK", "CAN" (a CAN also outside the conversation).
    std::vector<std::string> events;
    std::vector<std::uint8_t> request;   // the request's content
    std::vector<std::uint8_t> replyData; // the data of the reply blocks the client acknowledged
    std::size_t replyBlocks = 0;         // reply blocks acknowledged
    bool hungUp = false;                 // "ATH0" ended the call
    std::string problem;                 // what went wrong on the server's side, if anything
};

class FakeModem
{
public:
    // Makes the pty and the link to its slave; throws std::runtime_error when it cannot.
    explicit FakeModem(ServerOptions options);
    ~FakeModem();
    FakeModem(const FakeModem &) = delete;
    FakeModem &operator=(const FakeModem &) = delete;

    const std::filesystem::path &device() const { return options_.modem->ptyLink; }
    // Serves one call: until "ATH0" is answered, or stop() is called.
    CallReport serveCall();
    // Makes a serveCall in another thread return.
    void stop() { stopped_ = true; }

private:
    enum class Wait { Byte, Stopped, TimedOut };
    Wait readByte(std::uint8_t &byte, std::chrono::milliseconds timeout);
    bool readBytes(std::uint8_t *into, std::size_t n);
    void write(std::string_view text);
    void writeBytes(std::span<const std::uint8_t> bytes);
    void command(const std::string &line, CallReport &report);
    void conversation(CallReport &report);
    bool awaitOpener(CallReport &report);
    bool receiveRequest(CallReport &report);
    void sendReply(CallReport &report);
    void note(CallReport &report, std::uint8_t answer);

    ServerOptions options_;
    int master_ = -1;
    int slave_ = -1; // kept open, so that the line is never hung up between calls
    std::atomic<bool> stopped_{false};
};

} // namespace qbserver
