// The Internet Download window's Connect course without its widgets: the request written into
// "quill.tx", the exchange with the data server, every reply block stored in a new received file and
// decoded at once, then the delisting check and the reconciliation; every Connect ends with the
// background worker started again. The window (or qbtool) supplies the controls the course works
// through an InternetDownloadWindow; the course is the reply decoder's host and the link's consumer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "link/block_link.h"
#include "platform/binary_io.h"
#include "platform/day_number.h"
#include "platform/file_lock.h"
#include "received/reply_decoder.h"

namespace qb {

class TQuillbarrowDataModule;

inline constexpr const char *kReceivedFileExtension = ".rvb";

// The parts of the window that the course works.
class InternetDownloadWindow
{
public:
    virtual ~InternetDownloadWindow() = default;
    // The log list, with the upload's progress bar and the pump that lets the window run.
    virtual ProgressSink &logList() = 0;
    virtual int logLineCount() const = 0;
    virtual void clearLog() = 0;
    // Makes the line with this index the top line of the log list.
    virtual void scrollLogTo(int topIndex) = 0;
    // The choosing controls give way to the log list; Cancel reads "Cancel" and asks for a break.
    virtual void showDownloading() = 0;
    virtual void hideCsvBox() = 0;
    // The "Make CSV File" box.
    virtual bool makeCsvFile() const = 0;
    // The address box's text.
    virtual std::string serverAddress() const = 0;
    // The number of the last reply block received (from the second block on).
    virtual void showReceivedBlock(std::uint32_t block) = 0;
    // The progress bar in place of the group box, from the end of the reply on; its range and position.
    virtual void showProgressBar() = 0;
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    // The download has ended: Cancel reads "Close" and closes the window.
    virtual void showDone() = 0;
};

// Creates "<dir>/yyyymmddhhnnss.rvb" for the local time, or the first of "-2", "-3", ... that no file
// has; a name is never taken over, even when a file appears meanwhile. Null when the file cannot be
// created; `name` then holds the name tried.
UniqueFile CreateReceivedFile(const std::filesystem::path &dir, DayNumber now, std::string &name);

class InternetDownloadCourse final : private ReplyDecoderHost, private BlockConsumer
{
public:
    InternetDownloadCourse(TQuillbarrowDataModule &dm,
                           InternetDownloadWindow &window,
                           LinkTimeouts timeouts = {});

    // The Connect button: downloads the stocks of the list on that 1-based list-table row (0: every
    // stock), of one group when above 0; all stocks when the grid shows none. True after "Download
    // complete".
    bool Button1Click(int row, int group, bool gridHasRows);
    // Cancel while the download runs: the exchange stops at its next check.
    void RequestBreak();
    bool downloading() const { return downloading_; }

    // The full path of the received file of the current or last download; empty before one is made.
    std::string ReceivedFileName;
    // The server's TCP port when set; otherwise each download reads "ServerPort".
    std::optional<std::uint16_t> ServerPort;

private:
    // Steps 5 to 15: true when the reply was received, decoded and followed up.
    bool download(int row, int group);
    bool afterReply(UniqueFile &received);
    UniqueFile openReceivedFile();

    // ReplyDecoderHost
    void DisplayMessage(const std::string &text) override { link_.DisplayMessage(text); }
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void ProcessMessages() override { link_.pump(); }
    bool MakeCsvFile() const override { return window_.makeCsvFile(); }
    // BlockConsumer
    void UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer,
                                std::int32_t receivedByteTotal) override;
    bool bUpdateStopped() const override { return decoder_.bUpdateStopped(); }

    TQuillbarrowDataModule &dm_;
    InternetDownloadWindow &window_;
    BlockLink link_;
    ReplyDecoder decoder_;
    // The received file of the download held as in use while the download runs, so that no worker's
    // clean-up (of another process too) removes it before it is queued.
    FileLock receivedInUse_;
    bool downloading_ = false;
    bool userBreak_ = false;
};

// The work after a whole reply, also for a received file decoded from disk: the delisting check over
// the file, the stock list's filter cleared, the reconciliation with the log as the data module's
// progress list (none: none). False (logged) when the file does not open or a step fails.
bool FollowUpReply(TQuillbarrowDataModule &dm,
                   ReplyDecoder &decoder,
                   const std::string &receivedFile,
                   ProgressSink *log,
                   const std::function<void(const std::string &)> &display);

} // namespace qb
