// qbtool download --data-dir DIR [--server HOST:PORT] [--list CODE [--group N]] [--csv]: the Internet
// Download window's Connect course without the window. The list (a data service or a portfolio, by
// CODE) and its group N (the number of DESCBITn) are chosen as in the window's boxes, all stocks
// without --list; --csv checks "Make CSV File". The question before connecting takes its first button
// (OK) unless `qbtool --no` answers Cancel. Without --server the address is the one "inet.dat" holds
// (or the default) and the port "ServerPort". Prints each log text without its date and time, then
// "received-file NAME BYTES" (NAME relative to DIR) when a received file was made; exit 0 after
// "Download complete", else 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "link/download_choice.h"
#include "link/internet_address.h"
#include "link/internet_download.h"
#include "link_command_support.h"
#include "options.h"

namespace qbtool {
namespace {

constexpr const char *kDownloadName = "download";
constexpr const char *kDownloadUsage
    = "--data-dir DIR [--server HOST:PORT] [--list CODE [--group N]] [--csv]";

// The window as the course works it: its log printed, the rest kept.
class HeadlessDownloadWindow final : public qb::InternetDownloadWindow
{
public:
    HeadlessDownloadWindow(std::string address, bool csv)
        : address_(std::move(address))
        , csv_(csv)
    {}
    qb::ProgressSink &logList() override { return log_; }
    int logLineCount() const override { return log_.lineCount(); }
    void clearLog() override { log_.clear(); }
    void scrollLogTo(int) override {}
    void showDownloading() override {}
    void hideCsvBox() override {}
    bool makeCsvFile() const override { return csv_; }
    std::string serverAddress() const override { return address_; }
    void showReceivedBlock(std::uint32_t) override {}
    void showProgressBar() override {}
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void showDone() override {}

private:
    std::string address_;
    bool csv_;
    PrintedLog log_;
};

int runDownload(Context &context)
{
    const Command self{kDownloadName, kDownloadUsage, "", {}};
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> server = takeOption(args, "--server");
    const std::optional<std::string> list = takeOption(args, "--list");
    const std::optional<std::string> group = takeOption(args, "--group");
    const bool csv = takeFlag(args, "--csv");
    const std::optional<std::int32_t> groupNumber = group ? parseInt32(*group) : 0;
    std::string host;
    std::optional<std::uint16_t> port;
    if (!args.empty() || !groupNumber || (group && !list)
        || (server && !splitServer(*server, host, port)))
        return usageError(self);

    DataModuleSession session(context, dir);
    qb::DownloadChoice choice(session.dm());
    if (list) {
        const std::optional<int> row = listRowOf(session.db(), *list);
        const std::optional<int> item = row ? choice.itemOfRow(*row) : std::nullopt;
        if (!item) {
            std::fprintf(stderr,
                         "qbtool %s: no service or portfolio %s\n",
                         kDownloadName,
                         list->c_str());
            return 1;
        }
        choice.chooseItem(*item);
        if (*groupNumber != 0) {
            const std::vector<qb::GroupChoice> groups = choice.groupChoices();
            std::size_t found = 0;
            while (found < groups.size() && groups[found].number != *groupNumber)
                ++found;
            if (*groupNumber < 1 || found == groups.size()) {
                std::fprintf(stderr,
                             "qbtool %s: %s has no group %d\n",
                             kDownloadName,
                             list->c_str(),
                             *groupNumber);
                return 1;
            }
            choice.chooseGroup(static_cast<int>(found));
        }
    }

    HeadlessDownloadWindow window(server ? host : qb::LoadInternetAddress(session.dm()), csv);
    qb::InternetDownloadCourse course(session.dm(), window);
    if (port)
        course.ServerPort = *port;
    const bool complete = course.Button1Click(choice.SelectedRow,
                                              choice.narrowingGroup(),
                                              choice.gridHasRows());
    if (!course.ReceivedFileName.empty()) {
        std::error_code error;
        const std::filesystem::path file(course.ReceivedFileName);
        const auto bytes = std::filesystem::file_size(file, error);
        if (!error)
            std::printf("received-file %s %llu\n",
                        file.filename().string().c_str(),
                        static_cast<unsigned long long>(bytes));
    }
    return complete ? 0 : 1;
}

QB_COMMAND(kDownloadName,
           kDownloadUsage,
           "runs the Internet Download's Connect course against a data server; prints the log",
           runDownload);

} // namespace
} // namespace qbtool
