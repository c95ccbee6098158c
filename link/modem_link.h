// The modem link: the block protocol over a Hayes-compatible modem on a serial port. It opens and sets
// up the port, resets and initialises the modem, dials, opens the conversation with the server, sends
// the request file as numbered blocks that the server acknowledges one by one (ACK, or NAK to send a
// block again, or CAN), receives the reply blocks acknowledging each after its CRC check, and hangs up.
// The long operations are small state machines that the caller polls: each call does what is due now
// and returns LinkStepResult. Waits use the data module's one deadline; every line goes through its
// LogProgress. A wait that has nothing to do rests (on the port's input or in slices of at most
// 100 ms), so polling never spins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/record_buffer.h"
#include "link/serial_port.h"

namespace qb {

class TQuillbarrowDataModule;

enum LinkStepResult : int { LinkDone = 0, LinkPending = 1, LinkFailed = 2 };

// Control bytes of the modem conversation (the block headers are SOH and STX).
inline constexpr std::uint8_t kAck = 6;
inline constexpr std::uint8_t kNak = 21;
inline constexpr std::uint8_t kCan = 24;
inline constexpr std::uint8_t kConversationOpener = 0x6B;

// Opens the device of COM<port>: the port, or nullptr with the system error number in `error`.
using SerialPortOpener = std::function<std::unique_ptr<SerialPort>(int port, int &error)>;
// The termios port on the device that the setting "CommDevice<port>" names.
SerialPortOpener settingsPortOpener(TQuillbarrowDataModule &dm);

// Reports a failed call of a port at `where` with its system error number: a line through LogProgress,
// and with showBox an error box. Returns 1.
int ReportCommError(TQuillbarrowDataModule &dm, int error, std::string_view where, bool showBox);

// The text logged for a non-zero line-error word (a word with several bits selects the last one).
std::string_view ClearCommErrorText(std::uint32_t errorWord);

class ModemLink
{
public:
    explicit ModemLink(TQuillbarrowDataModule &dm, SerialPortOpener opener = {});

    // Opens COM<port> and sets it up (rate, "n"/"e"/"o"/"m"/"s" parity, 7 or 8 data bits, stop bit
    // 1; a read returns within 100 ms); resets every step. False after ReportCommError; a port that
    // was opened stays open for CloseCommPort.
    bool OpenCommPort(int port, int baudRate, int dataBits, char parity, int stopBits);
    // Resets the modem (unless `reset` is empty) and sends the initialisation string.
    LinkStepResult InitialiseModem(const std::string &reset, const std::string &init);
    // Dials the number and waits for the answer.
    LinkStepResult Dial(const std::string &number);
    // Drains the line, then sends the opener until the server answers ACK (at most five times).
    LinkStepResult StartTalking();
    // Sends TxBuffer's record as one block and waits for its answer; a NAK sends it again (at most
    // three sendings).
    LinkStepResult SendTransmitBuffer();
    // Sends the request file record by record; true when every record was acknowledged.
    bool SendZipFile(const std::filesystem::path &fileName);
    // Puts RxReadPointer on RxBuffer's first data byte.
    void ResetReceiveBuffer();
    // Receives one reply block into RxBuffer and acknowledges it.
    LinkStepResult ReceiveBuffer();
    // Writes the received block's data (its L bytes) to the stream; true when the stream took them.
    bool WriteReceiveBuffer(std::FILE *stream);
    // True when the byte behind the received block's data is the end mark.
    bool IsLastBlock() const;
    // The escape to command mode and "ATH0"; never fails.
    LinkStepResult HangUp();
    // Three CAN bytes in one write; true when they went out.
    bool CancelTransmission();
    // Closes the port; false after ReportCommError (or when none is open).
    bool CloseCommPort();
    // Reports the last failed call of the port at `where`: a line, and with showBox an error box.
    // Returns 1.
    int ReportCommError(std::string_view where, bool showBox);

    bool portOpen() const { return CommHandle != nullptr; }

    // ---- the link's members ----
    RecordBuffer TxBuffer;
    RecordBuffer RxBuffer;
    std::size_t RxReadPointer = 2; // index into RxBuffer.bytes of the next data byte to write
    std::unique_ptr<SerialPort> CommHandle;
    std::uint16_t RxCrc = 0;
    std::int32_t InitState = 1;
    std::int32_t DialState = 1;
    std::int32_t TalkState = 1;
    std::int32_t SendState = 1;
    std::int32_t ReceiveState = 1; // 1, 2, then the payload size, + 1 for its bytes, 4 for the CRC
    std::int32_t HangUpState = 1;
    std::int32_t ReceiveRetries = 0;
    std::int16_t ReceiveWrapCount = 0;
    std::int16_t SendBlockNumber = 0;
    std::int16_t ReceiveBlockNumber = 0;

private:
    LinkStepResult initialiseStep(const std::string &reset, const std::string &init);
    LinkStepResult dialStep(const std::string &number);
    LinkStepResult talkStep();
    LinkStepResult sendStep();
    LinkStepResult receiveStep();
    LinkStepResult hangUpStep();
    void drainLine();
    LinkStepResult awaitOpenerAnswer();
    LinkStepResult awaitBlockNumber(std::size_t payloadSize);
    LinkStepResult awaitPayload(std::size_t payloadSize);
    LinkStepResult awaitCrc();
    // The first or second fault of the block being received: NAK and start again, or CAN and fail.
    LinkStepResult retryOrCancel(std::string_view retryLine,
                                 std::string_view cancelLine,
                                 std::string_view writeWhere);
    bool acknowledge();

    void log(std::string_view text);
    void pump();
    void arm(std::int64_t milliseconds);
    bool deadlinePassed();
    // Lets time pass while a step waits for its deadline only.
    void restUntilDeadline();
    // Lets time pass while a step waits for bytes: on the line while none are queued, else a short
    // rest for the rest of them.
    void awaitInput(std::size_t queued);
    // The line's status through ClearCommError; nullopt after the failure is reported (a non-zero
    // error word by its text).
    std::optional<CommStatus> lineStatus(std::string_view where);
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes);
    std::optional<std::size_t> write(std::string_view text);
    bool writeByte(std::uint8_t byte);
    std::optional<std::size_t> read(std::span<std::uint8_t> into);

    TQuillbarrowDataModule &dm_;
    SerialPortOpener opener_;
    int lastError_ = 0;      // of the last failed call
    std::string dialAnswer_; // the modem's answer since "ATDT", its last 256 bytes
    std::size_t receivedPayload_ = kSmallPayload; // of the block being received
};

} // namespace qb
