// The SMS alert upload's Connect course without its widgets: the alerts of "sms" written into
// "quill.tx" and marked as waiting for confirmation, the exchange with the data server, and the
// server's reply applied to "sms" block by block; after a whole reply the alerts the server did not
// return go. The window (or qbtool) supplies its controls through an SmsUploadWindow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/block_link.h"
#include "link/sms_reply_decoder.h"

namespace qb {

class TQuillbarrowDataModule;

// The parts of the window that the course works.
class SmsUploadWindow
{
public:
    virtual ~SmsUploadWindow() = default;
    // The log list and the pump that lets the window run.
    virtual ProgressSink &logList() = 0;
    virtual int logLineCount() const = 0;
    virtual void clearLog() = 0;
    // Makes the line with this index the top line of the log list.
    virtual void scrollLogTo(int topIndex) = 0;
    // The grid and the Connect and Help buttons give way to the log; Cancel reads "Cancel" and does
    // nothing while the upload runs.
    virtual void showUploading() = 0;
    // The address box's text.
    virtual std::string serverAddress() const = 0;
    // The upload has ended: Cancel reads "Close" and closes the window.
    virtual void showDone() = 0;
};

class SmsUploadCourse
{
public:
    SmsUploadCourse(TQuillbarrowDataModule &dm, SmsUploadWindow &window, LinkTimeouts timeouts = {});

    // The Connect button: one whole upload. True after "Download complete".
    bool Button1Click();

    // The server's TCP port when set; otherwise each upload reads "ServerPort".
    std::optional<std::uint16_t> ServerPort;
    const SmsReplyDecoder &decoder() const { return decoder_; }

private:
    // Steps 3 to 8 up to the reply: true when the whole reply was received and applied.
    bool upload();
    void DisplayMessage(const std::string &text) { link_.DisplayMessage(text); }

    TQuillbarrowDataModule &dm_;
    SmsUploadWindow &window_;
    BlockLink link_;
    SmsReplyDecoder decoder_;
};

} // namespace qb
