// The Connect course of the Internet Download window.
#include "link/internet_download.h"

#include <cerrno>
#include <cstdio>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "link/internet_address.h"
#include "link/request_files.h"
#include "link/tcp_exchange.h"
#include "platform/errors.h"
#include "received/queue_file.h"
#include "received/received_files.h"

namespace qb {

namespace {

std::string receivedFileStem(DayNumber now)
{
    const CalendarDate date = dateFromDayNumber(now);
    const TimeOfDay time = timeFromDayNumber(now);
    char stem[32];
    std::snprintf(stem,
                  sizeof stem,
                  "%04d%02d%02d%02d%02d%02d",
                  date.year,
                  date.month,
                  date.day,
                  time.hour,
                  time.minute,
                  time.second);
    return stem;
}

} // namespace

UniqueFile CreateReceivedFile(const std::filesystem::path &dir, DayNumber now, std::string &name)
{
    const std::string stem = receivedFileStem(now);
    for (int n = 1;; ++n) {
        std::string file = stem;
        if (n > 1)
            file += '-' + std::to_string(n);
        file += kReceivedFileExtension;
        name = (dir / file).string();
        // "x": created here or not at all, so a name in use is never written over.
        UniqueFile created = openFile(name, "wbx");
        if (created || errno != EEXIST)
            return created;
    }
}

bool FollowUpReply(TQuillbarrowDataModule &dm,
                   ReplyDecoder &decoder,
                   const std::string &receivedFile,
                   ProgressSink *log,
                   const std::function<void(const std::string &)> &display)
{
    UniqueFile file = openFile(receivedFile, "rb");
    if (!file) {
        display("Unable to open " + receivedFile + " for reading.");
        return false;
    }
    try {
        decoder.CheckForDelistedStocks(file.get());
        file.reset();
        dm.MainPFOTable.setFilter("");
        dm.ProgressListBox = log;
        decoder.ReconcileTransactions();
        dm.ProgressListBox = nullptr;
        return true;
    } catch (const std::exception &e) {
        display(exceptionText(e));
        dm.ProgressListBox = nullptr;
        return false;
    }
}

InternetDownloadCourse::InternetDownloadCourse(TQuillbarrowDataModule &dm,
                                               InternetDownloadWindow &window,
                                               LinkTimeouts timeouts)
    : dm_(dm)
    , window_(window)
    , link_({window.logList(),
             dm.notifier(),
             dm.clock(),
             dm.locale(),
             dm.Deadline,
             [this](std::uint32_t block) { window_.showReceivedBlock(block); }},
            LinkFlavour::download(),
            timeouts)
    , decoder_(dm, *this)
{
    link_.Consumer = this;
}

bool InternetDownloadCourse::Button1Click(int row, int group, bool gridHasRows)
{
    downloading_ = true;
    userBreak_ = false;
    bool success = false;
    window_.showDownloading();
    try {
        decoder_.CreateTechniques();
        if (!gridHasRows)
            row = group = 0;
        window_.clearLog();
        if (AskToConnect(dm_.notifier())) {
            success = download(row, group);
            if (success) {
                link_.DisplayMessage("Download complete");
            } else {
                link_.DisplayMessage("Complete with errors...");
                window_.scrollLogTo(progressTopIndex(window_.logLineCount()));
            }
        }
    } catch (const std::exception &e) {
        success = false;
        link_.DisplayMessage("inetdownload " + exceptionText(e));
    }
    receivedInUse_ = FileLock();
    // Every Connect, also a declined or failed one, hands the received files to the worker.
    try {
        dm_.MainPFOTable.setFilter("");
        dm_.StartBackGroundLoad();
    } catch (const std::exception &e) {
        link_.DisplayMessage("inetdownload " + exceptionText(e));
    }
    decoder_.FreeTechniques();
    downloading_ = false;
    window_.showDone();
    return success;
}

void InternetDownloadCourse::RequestBreak()
{
    userBreak_ = true;
    link_.BreakRequested = true;
    link_.DisplayMessage("User break...");
}

bool InternetDownloadCourse::download(int row, int group)
{
    window_.hideCsvBox();
    std::string request = kRequestFile;
    dm_.MakeDataPath(request);
    const std::string address = window_.serverAddress();
    SaveInternetAddress(dm_, address);
    link_.DisplayMessage("Zipping request...");
    // A break asked for before the exchange starts (which clears the link's flag) ends it here.
    if (!WriteRequestFile(dm_, request, row, group) || userBreak_)
        return false;
    // The decoder writes the tables and the queue that a worker uses.
    dm_.StopBackGroundLoadAndWait();
    link_.UploadDelay = GetUploadDelay(dm_.registry());

    UniqueFile received;
    ReceivedFile receivedFile;
    const ServerEndpoint server{address,
                                ServerPort.value_or(GetServerPort(dm_.registry())),
                                GetSupportEmail(dm_.registry())};
    const bool exchanged = ExchangeWithServer(link_, server, request, [&]() -> ReceivedFile * {
        received = openReceivedFile();
        if (!received)
            return nullptr;
        receivedFile = {received.get(), ReceivedFileName};
        return &receivedFile;
    });
    if (!exchanged || decoder_.bUpdateStopped())
        return false;
    // Days left out (damaged records, a stock another program held), and stocks that could not move
    // to their delisted lists, are errors too, once the rest is done.
    return afterReply(received) && !decoder_.bDaysLeftOut() && !decoder_.bStocksStayed();
}

UniqueFile InternetDownloadCourse::openReceivedFile()
{
    UniqueFile file;
    std::string why;
    try {
        // Made and held under the queue's lock: a clean-up takes that lock before it looks for files.
        const FileLock queue = lockQueue(dm_.sDataDirectory);
        file = CreateReceivedFile(dm_.sDataDirectory, dm_.clock().now(), ReceivedFileName);
        if (file)
            receivedInUse_ = holdReceivedFile(ReceivedFileName);
    } catch (const std::exception &e) {
        file.reset();
        why = exceptionText(e);
    }
    decoder_.sReceivedFileName = ReceivedFileName;
    // In the account before its first block is written, with the queue let go: whatever stops this
    // program, what the file comes to hold stays until it is taken in.
    try {
        if (file)
            decoder_.RecordReceivedFile();
    } catch (const std::exception &e) {
        file.reset();
        why = exceptionText(e);
    }
    // Told with the queue let go: the box waits for the user.
    if (!file) {
        link_.DisplayMessage(why.empty() ? "Unable to open " + ReceivedFileName + " for writing."
                                         : "Unable to make the received file: " + why);
        dm_.notifier().error("File Open Error", "Unable to open receive file");
    }
    return file;
}

bool InternetDownloadCourse::afterReply(UniqueFile &received)
{
    window_.showProgressBar();
    received.reset();
    return FollowUpReply(dm_,
                         decoder_,
                         ReceivedFileName,
                         &window_.logList(),
                         [this](const std::string &text) { link_.DisplayMessage(text); });
}

void InternetDownloadCourse::SetProgressRange(int minimum, int maximum)
{
    window_.setProgressRange(minimum, maximum);
}

void InternetDownloadCourse::SetProgressPosition(int position)
{
    window_.setProgressPosition(position);
}

void InternetDownloadCourse::UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer, std::int32_t)
{
    decoder_.UpdateDataWithRxBuffer({rxBuffer.data(), rxBuffer.length()});
    if (rxBuffer.data()[rxBuffer.length()] == kReplyEndMark)
        decoder_.EndOfReply();
}

} // namespace qb
