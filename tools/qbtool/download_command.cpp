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
#include "options.h"

namespace qbtool {
namespace {

constexpr const char *kName = "download";
constexpr const char *kUsage
    = "--data-dir DIR [--server HOST:PORT] [--list CODE [--group N]] [--csv]";

// The text of a log line without the "dd/mm/yyyy" and " hh:mm:ss" in front of it.
std::string_view undated(std::string_view line)
{
    const auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = at; i < at + count; ++i)
            if (i >= line.size() || line[i] < '0' || line[i] > '9')
                return false;
        return true;
    };
    if (!(digits(0, 2) && digits(3, 2) && digits(6, 4)))
        return line;
    std::size_t at = 10;
    if (line.size() > at + 9 && line[at] == ' ' && digits(at + 1, 2) && digits(at + 4, 2)
        && digits(at + 7, 2))
        at += 9;
    return line.size() > at && line[at] == ' ' ? line.substr(at + 1) : line;
}

// The window as the course works it: its log printed, the rest kept.
class HeadlessWindow final : public qb::InternetDownloadWindow, private qb::ProgressSink
{
public:
    HeadlessWindow(std::string address, bool csv)
        : address_(std::move(address))
        , csv_(csv)
    {}
    qb::ProgressSink &logList() override { return *this; }
    int logLineCount() const override { return lines_; }
    void clearLog() override { lines_ = 0; }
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
    void logLine(std::string_view line) override
    {
        ++lines_;
        const std::string_view text = undated(line);
        std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
    }
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}

    std::string address_;
    bool csv_;
    int lines_ = 0;
};

// HOST[:PORT]; false when the port is not a number 1..65535.
bool splitServer(const std::string &server, std::string &host, std::optional<std::uint16_t> &port)
{
    host = server;
    const auto colon = server.rfind(':');
    if (colon == std::string::npos)
        return true;
    const std::optional<std::int32_t> number = parseInt32(server.substr(colon + 1));
    if (!number || *number < 1 || *number > 65535)
        return false;
    host = server.substr(0, colon);
    port = static_cast<std::uint16_t>(*number);
    return true;
}

int runDownload(Context &context)
{
    const Command self{kName, kUsage, "", {}};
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
            std::fprintf(stderr, "qbtool %s: no service or portfolio %s\n", kName, list->c_str());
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
                             kName,
                             list->c_str(),
                             *groupNumber);
                return 1;
            }
            choice.chooseGroup(static_cast<int>(found));
        }
    }

    HeadlessWindow window(server ? host : qb::LoadInternetAddress(session.dm()), csv);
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

QB_COMMAND(kName,
           kUsage,
           "runs the Internet Download's Connect course against a data server; prints the log",
           runDownload);

} // namespace
} // namespace qbtool
