// The dial-up download's course.
#include "link/dial_download.h"

#include "database/data_module.h"
#include "database/settings_records.h"
#include "link/request_files.h"
#include "platform/binary_io.h"

namespace qb {

bool ConfirmDialCost(Notifier &notifier)
{
    // Any answer other than Yes gives false.
    return notifier
               .show(MessageKind::Warning,
                     "Attention",
                     "You are about to dial into an 0900 telephone service which will cost $3.35 "
                     "per minute. Do you wish to proceed? Children ask your parents first.",
                     kYesNo)
           == Answer::Yes;
}

DialDownload::DialDownload(TQuillbarrowDataModule &dm,
                           ProgressSink &listBox,
                           LoaderView *loaderView,
                           SerialPortOpener opener)
    : Settings(LoadDialSettings(dm))
    , Link(dm, std::move(opener))
    , dm_(dm)
    , listBox_(listBox)
    , loaderView_(loaderView)
{}

bool DialDownload::breakRequested()
{
    // The flag is cleared once it has been acted on, so a single break fails a single step.
    if (!UserBreak)
        return false;
    UserBreak = false;
    add("User Break");
    return true;
}

template<class Step>
LinkStepResult DialDownload::pollWithBreak(Step step)
{
    // The break is checked after every call, pending ones included. A finished step lets the user
    // interface run once; a failed step is returned as it is.
    for (;;) {
        const LinkStepResult result = step();
        if (breakRequested())
            return LinkFailed;
        if (result != LinkPending) {
            if (result == LinkDone)
                pump();
            return result;
        }
    }
}

bool DialDownload::receiveReply(const std::string &path)
{
    const UniqueFile file = openFile(path, "wb");
    if (!file) {
        add("Unable to open " + path + " for writing.");
        return false;
    }
    for (;;) {
        // The buffer is reset before each block, so every block is written on its own.
        Link.ResetReceiveBuffer();
        LinkStepResult result;
        // Polling here does not run the user interface and does not check for a break; a failed
        // block ends the reply.
        while ((result = Link.ReceiveBuffer()) == LinkPending) {
        }
        if (result == LinkFailed)
            return false;
        if (!Link.WriteReceiveBuffer(file.get())) {
            add("Error writing to SHR rx file");
            return false;
        }
        // The last block is recognised only after it has been written, so it is saved too.
        if (Link.IsLastBlock())
            return true;
        // A break is honoured only between blocks.
        pump();
        if (breakRequested())
            return false;
    }
}

int DialDownload::Download(int listIndex, int groupBit)
{
    bool success = false;
    // While the download runs, the link's lines reach the window's list; this is undone on every
    // path below.
    dm_.ProgressListBox = &listBox_;
    std::string reply = kDialReplyFile;
    // MakeDataPath turns the bare name into its path in the data directory, in place.
    dm_.MakeDataPath(reply);
    DataModuleHooks *hooks = dm_.hooks();

    if (hooks && hooks->LoadStockTableRunning(dm_)) {
        // The loader still reads the last reply, which this download would rewrite.
        add("The last download is still being loaded");
    } else {
        add("Zipping request...");
        std::string request = kRequestFile;
        dm_.MakeDataPath(request);
        // When the request cannot be written, no error box appears and no port opens.
        const bool written = WriteRequestFile(dm_, request, listIndex, groupBit);
        // A port or rate the settings cannot give fails before any port opens.
        const bool portKnown = knownCommPort(Settings.port);
        const bool rateKnown = knownBaudRate(Settings.rate);
        if (written && !portKnown)
            dm_.notifier().error("Error", "Unknown COM port");
        else if (written && !rateKnown)
            dm_.notifier().error("Error", "Unknown Baud Rate");

        if (written && portKnown && rateKnown) {
            // Each step runs only after the one before it finished; the port is set to 8 data
            // bits, no parity and 1 stop bit.
            if (Link.OpenCommPort(Settings.port, Settings.rate, 8, 'n', 1)
                && pollWithBreak([&] {
                       return Link.InitialiseModem(Settings.reset, Settings.init);
                   }) == LinkDone
                && pollWithBreak([&] { return Link.Dial(Settings.telephone); }) == LinkDone) {
                // The call succeeds only if talking started and the whole request file was sent.
                success = pollWithBreak([&] { return Link.StartTalking(); }) == LinkDone
                          && Link.SendZipFile(request);
                if (success) {
                    pump();
                    success = receiveReply(reply);
                }
                // The loader is started only for a successful reply, and only when there are hooks
                // and a view.
                if (success && hooks && loaderView_)
                    hooks->StartLoadStockTable(dm_, reply, *loaderView_, true);
                // A failure once the number is dialled cancels the transmission before hanging up.
                if (!success) {
                    add("Terminating Call");
                    Link.CancelTransmission();
                }
                // The hang-up is polled to its end with no break check, so every connected call is
                // hung up.
                while (Link.HangUp() == LinkPending) {
                }
            }
            // The port is also closed when modem initialisation or dialling failed.
            if (Link.portOpen())
                Link.CloseCommPort();
        }
    }

    pump();
    dm_.ProgressListBox = nullptr;
    // Running and UserBreak are reset on every path, failure included.
    Running = false;
    UserBreak = false;
    if (!success) {
        add("Complete with errors");
        add("For help email " + GetSupportEmail(dm_.registry()));
        return 0;
    }
    return 1;
}

} // namespace qb
