// The Connect course of the SMS alert upload window.
#include "link/sms_upload.h"

#include "database/data_module.h"
#include "database/settings_records.h"
#include "link/internet_address.h"
#include "link/request_files.h"
#include "link/tcp_exchange.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {

SmsUploadCourse::SmsUploadCourse(TQuillbarrowDataModule &dm,
                                 SmsUploadWindow &window,
                                 LinkTimeouts timeouts)
    : dm_(dm)
    , window_(window)
    , link_({window.logList(), dm.notifier(), dm.clock(), dm.locale(), dm.Deadline},
            LinkFlavour::smsUpload(),
            timeouts)
    , decoder_(dm, [this](const std::string &text) { DisplayMessage(text); })
{
    link_.Consumer = &decoder_;
}

bool SmsUploadCourse::Button1Click()
{
    window_.showUploading();
    decoder_.Reset();
    bool success = false;
    try {
        window_.clearLog();
        if (AskToConnect(dm_.notifier())) {
            success = upload();
            if (success) {
                // The worker is not stopped for an upload; one is started only when none runs.
                if (!dm_.bBackgroundLoading())
                    dm_.StartBackGroundLoad();
                DisplayMessage("Download complete");
            } else {
                DisplayMessage("Complete with errors...");
                window_.scrollLogTo(progressTopIndex(window_.logLineCount()));
            }
        }
    } catch (const std::exception &e) {
        success = false;
        DisplayMessage("inetdownload " + exceptionText(e));
    }
    try {
        dm_.MainPFOTable.setFilter("");
    } catch (const std::exception &e) {
        DisplayMessage("inetdownload " + exceptionText(e));
    }
    window_.showDone();
    return success;
}

bool SmsUploadCourse::upload()
{
    std::string request = kRequestFile;
    dm_.MakeDataPath(request);
    const std::string address = window_.serverAddress();
    SaveInternetAddress(dm_, address);
    DisplayMessage("Zipping request...");
    {
        Query alerts(dm_.mainDatabase(), "SELECT * from sms");
        alerts.Open();
        if (!SmsDataToFile(dm_, request, alerts))
            return false;
    }
    if (!dm_.SetSmsWaitConfirm())
        return false;

    link_.UploadDelay = GetUploadDelay(dm_.registry());
    const ServerEndpoint server{address,
                                ServerPort.value_or(GetServerPort(dm_.registry())),
                                GetSupportEmail(dm_.registry())};
    const bool exchanged = ExchangeWithServer(link_, server, request);
    if (exchanged && !decoder_.StopFlag) {
        // The alerts the server did not return; a failure here has its own box and leaves the
        // upload done.
        dm_.DeleteSmsWaitConfirm();
        return true;
    }
    // Before any of the reply was taken in, every alert gets its status back; after that the
    // alerts wait for the next upload.
    if (decoder_.BlocksDecoded == 0)
        dm_.RestoreSmsWaitConfirm();
    return false;
}

} // namespace qb
