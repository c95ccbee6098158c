// The client side of the block protocol over one Transport: the request file goes out record by
// record as numbered, CRC-checked blocks, and the reply comes back in blocks whose data is stored in
// the received file and handed to a BlockConsumer. One implementation serves the Internet Download
// and the SMS alert upload; LinkFlavour holds where they differ. Every step reports through
// DisplayMessage in the texts users know; every fault ends the exchange, nothing is sent again.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "link/block_consumer.h"
#include "link/record_buffer.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/locale_format.h"
#include "platform/notifier.h"
#include "platform/one_shot_deadline.h"
#include "platform/progress_sink.h"

namespace qb {

// How long the link waits: for data, for writing, for the connection and for the first reply byte
// (`wait`), and for each further part of a short read (`round`).
struct LinkTimeouts
{
    std::chrono::milliseconds wait{60000};
    std::chrono::milliseconds round{10000};
};

// What differs between the windows that run an exchange.
struct LinkFlavour
{
    std::string uploadLine;          // logged when the request starts to go out
    bool uploadProgressBar = true;   // the bar counts the request's kilobytes
    bool modeByteFollowsSlow = true; // mode byte 'K' in slow mode; otherwise always 0x6B
    bool slowModePauses = false; // slow mode rests UploadDelay ms per block instead of awaiting 'K'
    bool failsWhenStoppedAtEnd = false; // a reply stopped by its decoder fails also on its last block

    static LinkFlavour download();
    static LinkFlavour smsUpload();
};

// The open file that receives the reply's data, and its name for the error line.
struct ReceivedFile
{
    std::FILE *file = nullptr;
    std::string name;
};

// The services the link reports through.
struct LinkEnvironment
{
    ProgressSink &log;         // the window's log list, upload bar and pump
    Notifier &notifier;        // the one box of the exchange ("Wait for Data Error")
    const Clock &clock;        // date and time of the log lines
    LocaleFormat locale;       // their format
    OneShotDeadline &deadline; // the data module's deadline, on the clock of every wait
    std::function<void(std::uint32_t)> showReceivedBlock = {}; // the window's block counter
};

class BlockLink
{
public:
    BlockLink(LinkEnvironment env, LinkFlavour flavour, LinkTimeouts timeouts = {});

    // Starts an exchange: block numbers, the break, the byte total cleared.
    void StartSession();
    // The stream of the exchange (none between exchanges).
    void attach(Transport *transport) { transport_ = transport; }

    // Sending. SendZipFile sends the request file's records; SendInetBuffer sends TxBuffer as one
    // block; SendBuffer writes the bytes once the socket can take them.
    bool SendZipFile(const std::filesystem::path &path);
    bool SendInetBuffer();
    bool SendBuffer(std::span<const std::uint8_t> bytes);
    bool WaitForWriteReady(std::chrono::milliseconds timeout);
    // Logs why a wait for the server failed.
    void DiagnoseInetConnection();

    // Receiving. WaitForFirstReplyByte takes the byte that opens the reply; ReceiveServerResponse
    // the blocks up to the one with the end mark, each checked into RxBuffer by ReceiveInetBuffer and
    // stored by StoreRxBuffer (file: none for a reply that is not kept).
    bool WaitForFirstReplyByte();
    bool ReceiveServerResponse(ReceivedFile *file);
    bool ReceiveInetBuffer();
    bool ReceiveBytes(std::span<std::uint8_t> destination);
    bool StoreRxBuffer(ReceivedFile *file);

    // One log line: the date and time, a blank and the text; then the user interface runs.
    void DisplayMessage(std::string_view text);
    // Lets the user interface run.
    void pump() { env_.log.pump(); }

    const LinkTimeouts &timeouts() const { return timeouts_; }
    const LinkFlavour &flavour() const { return flavour_; }
    OneShotDeadline &deadline() { return env_.deadline; }

    std::uint32_t SendBlockNumber = 0;    // the next block to send; its low byte goes out
    std::uint32_t ReceiveBlockNumber = 0; // the next block expected
    RecordBuffer TxBuffer;
    RecordBuffer RxBuffer;
    bool BreakRequested = false;        // set by Cancel and when the consumer stops decoding
    std::int32_t ReceivedByteTotal = 0; // the lengths of the reply blocks stored so far
    std::int32_t UploadDelay = 0;       // milliseconds; above 0 the upload runs in slow mode
    BlockConsumer *Consumer = nullptr;

private:
    enum class Readiness { Readable, Writable };
    // Waits until the stream is ready, in slices of at most 100 ms with the pump between them.
    WaitResult waitFor(Readiness readiness, std::chrono::milliseconds timeout);
    bool waitForData(std::chrono::milliseconds timeout)
    {
        return waitFor(Readiness::Readable, timeout) == WaitResult::Ready;
    }
    bool awaitSlowUploadAcknowledgement();

    LinkEnvironment env_;
    LinkFlavour flavour_;
    LinkTimeouts timeouts_;
    Transport *transport_ = nullptr;
};

} // namespace qb
