// The modem link's port, modem and conversation steps.
#include "link/modem_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "link/block_crc.h"
#include "link/block_encoding.h"
#include "link/termios_serial_port.h"
#include "platform/binary_io.h"
#include "platform/errors.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

// A dial-answer read takes at most 81 bytes, and the collected answer keeps only its last 256
// bytes.
constexpr std::size_t kDialAnswerRead = 81;
constexpr std::size_t kDialAnswerKept = 256;
constexpr std::size_t kDrainChunk = 256;
// Odd TalkState values send the opener and even ones wait for its answer, so a limit of 10 sends
// it on states 1, 3, 5, 7 and 9: five tries in all.
constexpr int kLastOpenerState = 10;
// Odd SendState values send the block and even ones wait for its answer. With a limit of 6 the
// block is sent on states 1, 3 and 5, and a NAK after the third send fails.
constexpr int kLastSendState = 6;

// Received bytes as one log line: control characters become blanks, blanks at the ends go.
std::string lineText(std::span<const std::uint8_t> bytes)
{
    // Bytes from 128 up are kept as they are; for example "\r\nCONNECT\r\n" becomes "CONNECT".
    std::string text;
    for (const std::uint8_t b : bytes)
        text += b < 32 ? ' ' : static_cast<char>(b);
    const std::size_t first = text.find_first_not_of(' ');
    // A line made only of control characters and blanks gives an empty string.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

SerialPortOpener settingsPortOpener(TQuillbarrowDataModule &dm)
{
    // The lambda holds dm by reference, so the data module must outlive the opener. The device
    // name is read from the settings on each open.
    return [&dm](int port, int &error) -> std::unique_ptr<SerialPort> {
        return TermiosSerialPort::open(GetCommDevice(dm.registry(), port), error);
    };
}

// The progress log always gets a line, a box is shown only when showBox is set, and the result is
// 1 in every case.
int ReportCommError(TQuillbarrowDataModule &dm, int code, std::string_view where, bool showBox)
{
    // A nonzero code is an errno value that strerror describes. Code 0 has no text, so a fixed
    // message is built instead, with where placed in front when no box is shown.
    if (code != 0) {
        const std::string text = std::strerror(code);
        const std::string caption = "Comm Initialisation Error (" + std::string(where) + ")";
        if (showBox)
            dm.notifier().error(caption, text);
        dm.LogProgress(text + " " + caption);
    } else {
        const std::string message = std::to_string(code) + " - Unable to format error message from"
                                    + std::string(where);
        if (showBox) {
            dm.notifier().error("Comm Error", message);
            dm.LogProgress(message);
        } else {
            dm.LogProgress(std::string(where) + message);
        }
    }
    return 1;
}

std::string_view ClearCommErrorText(std::uint32_t errorWord)
{
    // The whole word is matched against single flags, so a word with two bits set (3, say) falls
    // through to the unknown text.
    switch (errorWord) {
    case 1:
        return "An input buffer overflow has occurred. There is either no room in the input "
               "buffer, "
               "or a character was received after the end-of-file (EOF) character.";
    case 2:
        return "A character-buffer overrun has occurred. The next character is lost.";
    case 4:
        return "The hardware detected a parity error.";
    case 8:
        return "The hardware detected a framing error.";
    case 16:
        return "The hardware detected a break condition.";
    case 256:
        return "The application tried to transmit a character, but the output buffer was full.";
    case 512:
        return "A time-out occurred on a parallel device.";
    case 1024:
        return "An I/O error occurred during communications with the device.";
    case 2048:
        return "A parallel device is not selected.";
    case 4096:
        return "A parallel device signaled that it is out of paper.";
    case 32768:
        return "The requested mode is not supported, or the port handle is invalid. If this value "
               "is "
               "specified, it is the only valid error.";
    default:
        return "Unknown error returned from ClearComm";
    }
}

ModemLink::ModemLink(TQuillbarrowDataModule &dm, SerialPortOpener opener)
    : dm_(dm)
    , opener_(opener ? std::move(opener) : settingsPortOpener(dm))
{}

// ---- services ----

void ModemLink::log(std::string_view text)
{
    dm_.LogProgress(text);
}

void ModemLink::pump()
{
    if (dm_.ProgressListBox)
        dm_.ProgressListBox->pump();
}

void ModemLink::arm(std::int64_t milliseconds)
{
    // Every timed wait in this file goes through CheckDeadline slot 0: arm starts it with a length
    // in milliseconds, and deadlinePassed asks it again with 0.
    dm_.CheckDeadline(0, milliseconds);
}

bool ModemLink::deadlinePassed()
{
    return dm_.CheckDeadline(0, 0);
}

void ModemLink::restUntilDeadline()
{
    dm_.Deadline.restSlice();
}

void ModemLink::awaitInput(std::size_t queued)
{
    // duration_cast truncates, so 0.6 ms left becomes 0 ms; adding 1 ms keeps the wait from being
    // zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(dm_.Deadline.remaining())
                      + 1ms;
    // With nothing queued the port is waited on for up to 100 ms. With some bytes already queued,
    // the code only sleeps up to 10 ms so that more can arrive.
    if (queued == 0)
        CommHandle->waitForInput(std::min<std::chrono::milliseconds>(left, 100ms));
    else
        dm_.Deadline.clock().sleepFor(std::min<std::chrono::milliseconds>(left, 10ms));
}

std::optional<CommStatus> ModemLink::lineStatus(std::string_view where)
{
    // Both a failed call and a line error give nullopt, which every caller turns into LinkFailed.
    // Only a failed call reports the port's error code.
    const std::optional<CommStatus> status = CommHandle->ClearCommError();
    if (!status) {
        lastError_ = CommHandle->lastError();
        ReportCommError(where, false);
        return std::nullopt;
    }
    if (status->errors != 0) {
        log(ClearCommErrorText(status->errors));
        return std::nullopt;
    }
    return status;
}

std::optional<std::size_t> ModemLink::write(std::span<const std::uint8_t> bytes)
{
    // A failed port call keeps the port's error code so that ReportCommError can show it later.
    const std::optional<std::size_t> written = CommHandle->WriteFile(bytes);
    if (!written)
        lastError_ = CommHandle->lastError();
    return written;
}

std::optional<std::size_t> ModemLink::write(std::string_view text)
{
    return write({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
}

bool ModemLink::writeByte(std::uint8_t byte)
{
    const std::optional<std::size_t> written = write({&byte, 1});
    // True only when exactly one byte went out.
    return written && *written == 1;
}

std::optional<std::size_t> ModemLink::read(std::span<std::uint8_t> into)
{
    const std::optional<std::size_t> got = CommHandle->ReadFile(into);
    if (!got)
        lastError_ = CommHandle->lastError();
    return got;
}

int ModemLink::ReportCommError(std::string_view where, bool showBox)
{
    // The code reported is that of the last failed port call made through this link.
    return qb::ReportCommError(dm_, lastError_, where, showBox);
}

// ---- the port ----

bool ModemLink::OpenCommPort(int port, int baudRate, int dataBits, char parity, int stopBits)
{
    // A newly opened port starts every step from its first state, with no receive retries counted.
    InitState = DialState = TalkState = SendState = ReceiveState = HangUpState = 1;
    ReceiveRetries = 0;
    CommHandle.reset();
    int error = 0;
    CommHandle = opener_(port, error);
    if (!CommHandle) {
        lastError_ = error;
        ReportCommError("CreateFile", true);
        return false;
    }
    // Data bits other than 7 become 8, and stop bits other than 1 become 0. For example, port 1 at
    // 9600 baud, parity 'N', 8 data bits and 1 stop bit give "COM1:9600,N,8,1".
    const std::string control = "COM" + std::to_string(port) + ":" + std::to_string(baudRate) + ","
                                + parity + "," + (dataBits == 7 ? '7' : '8') + ","
                                + (stopBits == 1 ? '1' : '0');
    DeviceControlBlock dcb;
    if (!BuildCommDCB(control, dcb)) {
        // BuildCommDCB gives no code of its own here, so a rejected control string is reported as
        // EINVAL.
        lastError_ = EINVAL;
        ReportCommError("BuildCommDCB", true);
        return false;
    }
    if (!CommHandle->SetCommState(dcb)) {
        lastError_ = CommHandle->lastError();
        ReportCommError("SetCommState", true);
        return false;
    }
    // Port reads return within 100 ms, which the one-byte reads below rely on when they poll the
    // deadline.
    if (!CommHandle->SetCommTimeouts(100ms)) {
        lastError_ = CommHandle->lastError();
        ReportCommError("SetCommTimeouts", true);
        return false;
    }
    return true;
}

bool ModemLink::CloseCommPort()
{
    // Both "no port open" and a failed close give false. In either case the handle is dropped
    // afterwards.
    if (!CommHandle)
        return false;
    const bool closed = CommHandle->CloseHandle();
    if (!closed) {
        lastError_ = CommHandle->lastError();
        ReportCommError("CloseHandle", true);
    }
    CommHandle.reset();
    return closed;
}

// ---- the modem ----

LinkStepResult ModemLink::InitialiseModem(const std::string &reset, const std::string &init)
{
    // Each call runs one piece of the step. Once the step succeeds or fails, the state goes back
    // to 1 so the next initialisation starts over.
    const LinkStepResult result = initialiseStep(reset, init);
    if (result != LinkPending) {
        // The modem's echoes and "OK" answers are thrown away.
        if (CommHandle)
            CommHandle->PurgeComm(PurgeQueue::Receive);
        InitState = 1;
    }
    return result;
}

LinkStepResult ModemLink::initialiseStep(const std::string &reset, const std::string &init)
{
    // With no reset string, nothing armed a deadline, so state 2 sends the initialisation string
    // in the same call without waiting.
    bool deadlineDue = true;
    if (InitState == 1) {
        if (!reset.empty()) {
            log("Resetting Modem");
            pump();
            if (!write(reset + "\r")) {
                ReportCommError("Reset Modem", false);
                return LinkFailed;
            }
            // After the reset the modem gets 1.5 s before the initialisation string; after that
            // string it gets 0.5 s before the step is done.
            arm(1500);
            InitState = 2;
            return LinkPending;
        }
        InitState = 2;
        deadlineDue = false; // no reset to wait for
    }
    if (InitState == 2) {
        if (deadlineDue && !deadlinePassed()) {
            restUntilDeadline();
            return LinkPending;
        }
        log("Initialising Modem");
        pump();
        if (!write(init + "\r")) {
            ReportCommError("Initialise Modem", false);
            return LinkFailed;
        }
        arm(500);
        InitState = 3;
        return LinkPending;
    }
    if (!deadlinePassed()) {
        restUntilDeadline();
        return LinkPending;
    }
    log("Modem Initialised");
    return LinkDone;
}

LinkStepResult ModemLink::Dial(const std::string &number)
{
    const LinkStepResult result = dialStep(number);
    if (result != LinkPending) {
        if (CommHandle)
            CommHandle->PurgeComm(PurgeQueue::Receive);
        DialState = 1;
    }
    return result;
}

LinkStepResult ModemLink::dialStep(const std::string &number)
{
    // An empty number fails in every state before anything is written.
    if (number.empty()) {
        log("No dial number specified");
        return LinkFailed;
    }
    if (DialState == 1) {
        // The wrap count is cleared at each dial, so the block numbers logged by acknowledge start
        // from 0 for each call.
        ReceiveWrapCount = 0;
        arm(4000); // the modem settles after its initialisation
        DialState = 2;
    }
    if (DialState == 2) {
        if (!deadlinePassed()) {
            restUntilDeadline();
            return LinkPending;
        }
        DialState = 3;
    }
    if (DialState == 3) {
        log("Dialling " + number);
        pump();
        const std::string command = "ATDT" + number + "\r";
        const std::optional<std::size_t> written = write(command);
        if (!written) {
            ReportCommError("Dial Purge", true);
            return LinkFailed;
        }
        // A short write fails just as a write error does, since only a whole command dials.
        if (*written < command.size()) {
            log("Error Returned in Dial Purge write length");
            return LinkFailed;
        }
        dialAnswer_.clear();
        DialState = 4;
        arm(45000);
        return LinkPending;
    }

    // State 4 waits up to 45 s for the modem's answer to the dial command.
    const std::optional<CommStatus> status = lineStatus("Dial Stage 4 ClearCommError");
    if (!status)
        return LinkFailed;
    // Four or fewer queued bytes are left to gather, so a single read sees a whole word such as
    // "BUSY".
    if (status->queued > 4) {
        std::uint8_t answer[kDialAnswerRead];
        const std::optional<std::size_t> got = read(answer);
        if (!got) {
            ReportCommError("Dial ReadFile", false);
            return LinkFailed;
        }
        pump();
        const std::span<const std::uint8_t> bytes(answer, *got);
        log(lineText(bytes));
        // The answer is matched on everything since "ATDT", so one cut in two reads still counts.
        dialAnswer_.append(bytes.begin(), bytes.end());
        // Trimming keeps the last 256 bytes: with 300 collected, the first 44 are dropped.
        if (dialAnswer_.size() > kDialAnswerKept)
            dialAnswer_.erase(0, dialAnswer_.size() - kDialAnswerKept);
        // "CONN" is checked first, so an answer that also holds a failure text still counts as
        // connected.
        if (contains(dialAnswer_, "CONN")) {
            log("Connected");
            pump();
            return LinkDone;
        }
        bool failed = false;
        const std::pair<std::string_view, std::string_view> failures[] = {
            {"NO CAR", "No Carrier"},
            {"NO DIA", "No Dial Tone"},
            {"BUSY", "The Server is engaged. Try again shortly"},
        };
        // Every failure text found is logged, not just the first one.
        for (const auto &[answerText, line] : failures) {
            if (contains(dialAnswer_, answerText)) {
                log(line);
                failed = true;
            }
        }
        if (failed)
            return LinkFailed;
    }
    // The timeout is checked after the read, so an answer that arrives in the last read still
    // counts.
    if (deadlinePassed()) {
        log("Dial timeout");
        return LinkFailed;
    }
    pump();
    awaitInput(status->queued);
    return LinkPending;
}

LinkStepResult ModemLink::HangUp()
{
    const LinkStepResult result = hangUpStep();
    // Unlike the other wrappers, HangUp rests on the deadline itself while the step is pending.
    if (result == LinkPending)
        restUntilDeadline();
    return result;
}

LinkStepResult ModemLink::hangUpStep()
{
    // The results of the writes do not matter: closing the port drops the line as well.
    if (HangUpState == 1) {
        // The sequence is a 400 ms quiet pause, "+++", 1.5 s, "ATH0", then 1.5 s. A state whose
        // deadline has passed moves on within the same call.
        arm(400);
        HangUpState = 2;
    }
    if (HangUpState == 2 && deadlinePassed())
        HangUpState = 3;
    if (HangUpState == 3) {
        write(std::string_view("+++"));
        arm(1500);
        HangUpState = 4;
    }
    if (HangUpState == 4 && deadlinePassed()) {
        write(std::string_view("ATH0\r"));
        arm(1500);
        HangUpState = 5;
    }
    if (HangUpState == 5 && deadlinePassed()) {
        log("Hung up");
        // The port must be open for a hang-up, because the handle is used here without a check.
        CommHandle->PurgeComm(PurgeQueue::Receive);
        CommHandle->PurgeComm(PurgeQueue::Transmit);
        HangUpState = 1;
        return LinkDone;
    }
    return LinkPending;
}

bool ModemLink::CancelTransmission()
{
    const std::uint8_t cancel[3] = {kCan, kCan, kCan};
    const std::optional<std::size_t> written = write(cancel);
    // True only when all three CAN bytes went out.
    return written && *written == 3;
}

// ---- the conversation ----

LinkStepResult ModemLink::StartTalking()
{
    const LinkStepResult result = talkStep();
    if (result != LinkPending)
        TalkState = 1;
    return result;
}

void ModemLink::drainLine()
{
    // The window is pumped during the 1.5 s pause. After it, only the bytes queued at that moment
    // are read.
    dm_.Deadline.pause(1500ms, [this] { pump(); });
    const std::optional<CommStatus> status = CommHandle->ClearCommError();
    if (!status) {
        lastError_ = CommHandle->lastError();
        ReportCommError("StartTalking ClearCommError Cleanup", false);
        return;
    }
    if (status->errors != 0)
        log(ClearCommErrorText(status->errors));
    // What is queued now (the rest of the connect message), in bounded reads.
    for (std::size_t left = status->queued; left > 0;) {
        std::uint8_t bytes[kDrainChunk];
        // Reads are at most 256 bytes each: 600 queued bytes are read as 256, 256 and 88. A
        // zero-byte read or a read error ends the drain early.
        const std::optional<std::size_t> got = read({bytes, std::min(left, kDrainChunk)});
        if (!got) {
            ReportCommError("StartTalking ReadFile Cleanup", false);
            return;
        }
        if (*got == 0)
            return;
        log(lineText({bytes, *got}));
        // min keeps the unsigned count from wrapping below zero.
        left -= std::min(left, *got);
    }
}

LinkStepResult ModemLink::talkStep()
{
    // The line is drained only before the first opener, not before the resends.
    if (TalkState == 1)
        drainLine();
    if (TalkState % 2 == 1) {
        log("Initiating Conversation");
        const std::optional<std::size_t> written = write({&kConversationOpener, 1});
        if (!written) {
            ReportCommError("Start Talking", false);
            return LinkFailed;
        }
        if (*written != 1) {
            log("Error writing to k modem");
            return LinkFailed;
        }
        ++TalkState;
        // Each opener gets 5 s for an answer.
        arm(5000);
        return LinkPending;
    }
    if (!deadlinePassed())
        return awaitOpenerAnswer();
    // Trace of the limit: a timeout on states 2, 4, 6 and 8 moves to the next odd state, which
    // resends; a timeout on state 10 fails.
    if (TalkState < kLastOpenerState) {
        ++TalkState; // the next call sends the opener again
        return LinkPending;
    }
    log("No response from server");
    return LinkFailed;
}

LinkStepResult ModemLink::awaitOpenerAnswer()
{
    const std::optional<CommStatus> status = lineStatus("StartTalking ClearCommError");
    if (!status)
        return LinkFailed;
    if (status->queued == 0) {
        awaitInput(0);
        return LinkPending;
    }
    // One byte is read per call, so the caller's loop decides how often the port is polled.
    std::uint8_t answer = 0;
    const std::optional<std::size_t> got = read({&answer, 1});
    if (!got) {
        ReportCommError("StartTalking ReadFile", false);
        return LinkFailed;
    }
    if (*got == 0)
        return LinkPending;
    if (answer == kCan) {
        log("Remote Abort");
        return LinkFailed;
    }
    if (answer == kAck) {
        // An ACK starts both block counters from 0 for the block exchange that follows.
        SendBlockNumber = 0;
        ReceiveBlockNumber = 0;
        log("Contact established with server");
        return LinkDone;
    }
    log("Unrecognised response " + std::string(1, static_cast<char>(answer)));
    // Any other byte is logged and ignored, and the wait goes on until the same deadline.
    return LinkPending;
}

LinkStepResult ModemLink::SendTransmitBuffer()
{
    const LinkStepResult result = sendStep();
    if (result != LinkPending)
        SendState = 1;
    return result;
}

LinkStepResult ModemLink::sendStep()
{
    if (SendState % 2 == 1) {
        // The block number is narrowed to 16 bits. The encoded block is written in three parts:
        // the header, the payload between the header and the CRC, and the CRC, each checked for a
        // short write.
        const EncodedBlock block = encodeBlock(TxBuffer,
                                               static_cast<std::uint16_t>(SendBlockNumber));
        const std::span<const std::uint8_t> bytes = block.bytes();
        const std::optional<std::size_t> header = write(bytes.first(kBlockHeaderSize));
        if (!header)
            ReportCommError("Write Control Chars", false);
        if (!header || *header != kBlockHeaderSize) {
            log("Error Count when control characters writing to modem");
            return LinkFailed;
        }
        const std::span<const std::uint8_t> payload = bytes.subspan(kBlockHeaderSize,
                                                                    bytes.size() - kBlockHeaderSize
                                                                        - kBlockCrcSize);
        const std::optional<std::size_t> body = write(payload);
        if (!body) {
            ReportCommError("Write TxBuffer To Modem", false);
            return LinkFailed;
        }
        if (*body < payload.size()) {
            log("Error length in write to modem");
            return LinkFailed;
        }
        const std::optional<std::size_t> crc = write(bytes.last(kBlockCrcSize));
        if (!crc) {
            ReportCommError("Write End ControlChars To Modem", false);
            return LinkFailed;
        }
        if (*crc < kBlockCrcSize) {
            log("Error length in write end ControlChars to modem");
            return LinkFailed;
        }
        log("Sent Tx Buffer " + std::to_string(SendBlockNumber));
        ++SendState;
        // The server then has 40 s to answer the block.
        arm(40000);
        return LinkPending;
    }

    if (deadlinePassed()) {
        log("Timed Out");
        return LinkFailed;
    }
    std::uint8_t answer = 0;
    const std::optional<std::size_t> got = read({&answer, 1}); // returns within 100 ms
    if (!got) {
        ReportCommError("Read Tx Resp", false);
        return LinkFailed;
    }
    // A read that got nothing within the port timeout keeps waiting.
    if (*got == 0)
        return LinkPending;
    switch (answer) {
    case kCan:
        log("The Server cancelled this transmission. Try again later");
        return LinkFailed;
    case kAck:
        // Only an ACK moves on to the next block number. A NAK resends the same TxBuffer under the
        // same number.
        SendBlockNumber = static_cast<std::int16_t>(SendBlockNumber + 1);
        return LinkDone;
    case kNak:
        // A NAK on an even state moves to the next odd state, which resends. A NAK on state 6 ends
        // the send.
        if (SendState == kLastSendState) {
            log("Line too noisy");
            return LinkFailed;
        }
        ++SendState;
        log("Noisy line - retrying");
        // The resend waits 1 s, with the window pumped meanwhile.
        dm_.Deadline.pause(1000ms, [this] { pump(); });
        return LinkPending;
    default:
        log("Unknown response from server");
        // An unknown answer is logged both as its character and as its number.
        log(std::string(1, static_cast<char>(answer)));
        log(std::to_string(answer));
        return LinkFailed;
    }
}

bool ModemLink::SendZipFile(const std::filesystem::path &fileName)
{
    try {
        const UniqueFile file = openFile(fileName, "rb");
        if (!file) {
            log("Unable to open file " + fileName.string());
            return false;
        }
        RequestFileReader reader(file.get());
        for (;;) {
            // Each request-file record is read into TxBuffer and sent completely before the next
            // is read. Reaching the end is success, and any other reader result is logged as a
            // problem.
            const RequestFileReader::Result read = reader.next(TxBuffer);
            if (read == RequestFileReader::Result::End)
                return true;
            if (read != RequestFileReader::Result::Record) {
                log(requestFileProblemText(read));
                return false;
            }
            LinkStepResult result;
            // The send step is called until it stops being pending. Its waits are bounded by the
            // 100 ms port reads and by its deadline.
            while ((result = SendTransmitBuffer()) == LinkPending) {
            }
            if (result == LinkFailed)
                return false;
        }
    } catch (const std::exception &e) {
        log("SendZipFile - " + exceptionText(e));
        return false;
    }
}

void ModemLink::ResetReceiveBuffer()
{
    // WriteReceiveBuffer writes from this offset, which is the same 2 bytes that IsLastBlock
    // counts the length from.
    RxReadPointer = 2;
}

LinkStepResult ModemLink::ReceiveBuffer()
{
    const LinkStepResult result = receiveStep();
    if (result != LinkPending) {
        // Once the block is received or the receive fails, the retry count and the state start
        // over for the next block.
        ReceiveRetries = 0;
        ReceiveState = 1;
    }
    return result;
}

LinkStepResult ModemLink::receiveStep()
{
    if (ReceiveState == 1) {
        // The server gets 20 s to start a block.
        arm(20000);
        ReceiveState = 2;
    }
    switch (ReceiveState) {
    case 2: {
        if (deadlinePassed()) {
            log("Timeout waiting for response");
            return LinkFailed;
        }
        std::uint8_t header = 0;
        const std::optional<std::size_t> got = read({&header, 1}); // returns within 100 ms
        if (!got) {
            ReportCommError("ReadFile ReadBuffer", true);
            return LinkFailed;
        }
        if (*got == 1) {
            // After the header the state value is the payload size itself; after the block number
            // it is that size plus one. State 4, the default case, waits for the CRC.
            if (header == kSoh || header == kStx) {
                ReceiveState = header == kSoh ? kSmallPayload : kLargePayload;
                // Once the header has arrived, the block number gets 25 s.
                arm(25000);
            } else if (header == kCan) {
                log("Remote Abort");
                return LinkFailed;
            }
        }
        // Any other header byte, or nothing within 100 ms, leaves the state unchanged and the wait
        // goes on.
        return LinkPending;
    }
    case kSmallPayload:
    case kLargePayload:
        return awaitBlockNumber(static_cast<std::size_t>(ReceiveState));
    case kSmallPayload + 1:
    case kLargePayload + 1:
        return awaitPayload(static_cast<std::size_t>(ReceiveState - 1));
    default:
        return awaitCrc();
    }
}

LinkStepResult ModemLink::retryOrCancel(std::string_view retryLine,
                                        std::string_view cancelLine,
                                        std::string_view writeWhere)
{
    // Retries are counted per block until ReceiveBuffer finishes. The first failure sends NAK and
    // waits for the header again; the second sends CAN and fails.
    ++ReceiveRetries;
    const bool retry = ReceiveRetries == 1;
    if (!writeByte(retry ? kNak : kCan)) {
        ReportCommError(writeWhere, false);
        return LinkFailed;
    }
    // An empty cancel line logs nothing, because the CRC case has already logged its error.
    if (!cancelLine.empty() || retry)
        log(retry ? retryLine : cancelLine);
    if (!retry)
        return LinkFailed;
    ReceiveState = 1;
    return LinkPending;
}

LinkStepResult ModemLink::awaitBlockNumber(std::size_t payloadSize)
{
    if (deadlinePassed()) {
        // Leftover bytes are purged so that the next header read does not start in the middle of a
        // block.
        CommHandle->PurgeComm(PurgeQueue::Receive);
        return retryOrCancel("Lost Block - retrying",
                             "Sender failed to complete block",
                             "Write timeout response");
    }
    const std::optional<CommStatus> status = lineStatus("ReceiveBuffer ClearCommError1");
    if (!status)
        return LinkFailed;
    // Nothing is read until both number bytes are queued.
    if (status->queued < 2) {
        awaitInput(status->queued);
        return LinkPending;
    }
    std::uint8_t number[2];
    const std::optional<std::size_t> got = read(number);
    if (!got || *got != 2) {
        ReportCommError("ReadFile First 2 Bytes", false);
        return LinkFailed;
    }
    // A wrong number fails without an answer to the server.
    if (number[0] != static_cast<std::uint8_t>(ReceiveBlockNumber)) {
        log("Bad block number");
        return LinkFailed;
    }
    // The two number bytes must add up to 255 modulo 256: block 3 comes as 3 and 252.
    if (static_cast<std::uint8_t>(number[0] + number[1]) != 255) {
        log("Bad complement block number");
        return LinkFailed;
    }
    // The payload gets 5 s.
    ReceiveState = static_cast<std::int32_t>(payloadSize + 1);
    arm(5000);
    return LinkPending;
}

LinkStepResult ModemLink::awaitPayload(std::size_t payloadSize)
{
    // Unlike a lost block number or a lost CRC, a payload that does not arrive in time fails
    // without a NAK or a retry.
    if (deadlinePassed()) {
        log("Sender failed to complete block 2");
        return LinkFailed;
    }
    const std::optional<CommStatus> status = lineStatus("ReceiveBuffer ClearCommError2");
    if (!status)
        return LinkFailed;
    // The payload is read in one call only once all of it is queued.
    if (status->queued < payloadSize) {
        awaitInput(status->queued);
        return LinkPending;
    }
    const std::optional<std::size_t> got = read({RxBuffer.bytes.data(), payloadSize});
    if (!got || *got != payloadSize) {
        ReportCommError("ReadFile Rxstage - 1", false);
        return LinkFailed;
    }
    // The CRC is kept for awaitCrc, and the payload size is kept for the length check.
    RxCrc = BlockCrc::of({RxBuffer.bytes.data(), payloadSize});
    receivedPayload_ = payloadSize;
    ReceiveState = 4;
    // The CRC then gets 3 s.
    arm(3000);
    return LinkPending;
}

LinkStepResult ModemLink::awaitCrc()
{
    const std::optional<CommStatus> status = lineStatus("ReceiveBuffer ClearCommError2");
    if (!status)
        return LinkFailed;
    if (status->queued < 2) {
        if (!deadlinePassed()) {
            awaitInput(status->queued);
            return LinkPending;
        }
        CommHandle->PurgeComm(PurgeQueue::Receive);
        return retryOrCancel("Lost CRC - retrying block",
                             "Server failed to send CRC",
                             "Write Missing CRC");
    }
    std::uint8_t crc[2];
    const std::optional<std::size_t> got = read(crc);
    if (!got || *got != 2) {
        ReportCommError("ReadFile 2 bytes", false);
        return LinkFailed;
    }
    // The received CRC comes high byte first.
    if (crc[0] != BlockCrc::highByte(RxCrc) || crc[1] != BlockCrc::lowByte(RxCrc)) {
        log("CRC error");
        return retryOrCancel("CRC Error - retrying block", "", "Write Cancel / NAK");
    }
    // A length that leaves no room for the end mark in its payload cannot be a sound block.
    if (RxBuffer.length() > receivedPayload_ - 3) {
        log("Wrong block length");
        if (!writeByte(kCan))
            ReportCommError("Write Cancel / NAK", false);
        return LinkFailed;
    }
    return acknowledge() ? LinkDone : LinkFailed;
}

bool ModemLink::acknowledge()
{
    // The number logged counts the wraps: block byte 4 after one wrap logs as 260.
    log("Received Block "
        + std::to_string(ReceiveBlockNumber + 256 * static_cast<int>(ReceiveWrapCount)));
    const std::optional<std::size_t> written = write({&kAck, 1});
    if (!written) {
        ReportCommError("Write ACK", false);
        return false;
    }
    if (*written != 1) {
        log("Rx Write Error (written bytes");
        return false;
    }
    // The counter wraps at 256 because awaitBlockNumber compares only its low byte with the number
    // sent.
    if (++ReceiveBlockNumber > 255) {
        ReceiveBlockNumber = 0;
        ++ReceiveWrapCount;
    }
    return true;
}

bool ModemLink::WriteReceiveBuffer(std::FILE *stream)
{
    const std::size_t length = RxBuffer.length();
    // The write is clipped to the bytes that lie past the read pointer; a pointer beyond the
    // buffer writes nothing.
    const std::size_t available = RxBuffer.bytes.size()
                                  - std::min(RxReadPointer, RxBuffer.bytes.size());
    std::fwrite(RxBuffer.bytes.data() + RxReadPointer, 1, std::min(length, available), stream);
    // fwrite's count is not checked. The result comes from the stream's error flag, which also
    // reflects an earlier error on that stream.
    return std::ferror(stream) == 0;
}

bool ModemLink::IsLastBlock() const
{
    // The end mark is the byte right after the data. A mark position outside the buffer gives
    // false.
    const std::size_t mark = 2 + static_cast<std::size_t>(RxBuffer.length());
    return mark < RxBuffer.bytes.size() && RxBuffer.bytes[mark] == kReplyEndMark;
}

} // namespace qb
