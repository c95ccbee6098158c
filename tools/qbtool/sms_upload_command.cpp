// qbtool sms-upload --data-dir DIR [--server HOST:PORT]: the SMS alert upload's Connect course
// without the window. The question before connecting takes its first button (OK) unless `qbtool --no`
// answers Cancel. Without --server the address is the one "inet.dat" holds (or the default) and the
// port "ServerPort". Prints each log text without its date and time, then one line per alert ordered
// by UNIQUEID: "UNIQUEID ABBREVPFO STATUSCODE STATUS"; exit 0 after "Download complete", else 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "link/internet_address.h"
#include "link/sms_upload.h"
#include "link_command_support.h"
#include "options.h"
#include "platform/database.h"

namespace qbtool {
namespace {

constexpr const char *kSmsUploadName = "sms-upload";
constexpr const char *kSmsUploadUsage = "--data-dir DIR [--server HOST:PORT]";

// The window as the course works it: its log printed.
class HeadlessSmsUploadWindow final : public qb::SmsUploadWindow
{
public:
    explicit HeadlessSmsUploadWindow(std::string address)
        : address_(std::move(address))
    {}
    qb::ProgressSink &logList() override { return log_; }
    int logLineCount() const override { return log_.lineCount(); }
    void clearLog() override { log_.clear(); }
    void scrollLogTo(int) override {}
    void showUploading() override {}
    std::string serverAddress() const override { return address_; }
    void showDone() override {}

private:
    std::string address_;
    PrintedLog log_;
};

int runSmsUpload(Context &context)
{
    const Command self{kSmsUploadName, kSmsUploadUsage, "", {}};
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> server = takeOption(args, "--server");
    std::string host;
    std::optional<std::uint16_t> port;
    if (!args.empty() || (server && !splitServer(*server, host, port)))
        return usageError(self);

    DataModuleSession session(context, dir);
    HeadlessSmsUploadWindow window(
        server ? host : qb::LoadInternetAddress(session.dm(), qb::kSmsAddressReadError));
    qb::SmsUploadCourse course(session.dm(), window);
    if (port)
        course.ServerPort = *port;
    const bool complete = course.Button1Click();
    qb::Statement
        alerts(session.db(),
               "SELECT UNIQUEID, ABBREVPFO, STATUSCODE, STATUS FROM sms ORDER BY UNIQUEID");
    while (alerts.step())
        std::printf("%lld %s %lld %s\n",
                    static_cast<long long>(alerts.columnInteger(0)),
                    alerts.column(1).toText().c_str(),
                    static_cast<long long>(alerts.columnInteger(2)),
                    alerts.column(3).toText().c_str());
    return complete ? 0 : 1;
}

QB_COMMAND(kSmsUploadName,
           kSmsUploadUsage,
           "uploads the SMS alerts to a data server and applies its answer; prints the log and the "
           "alerts",
           runSmsUpload);

} // namespace
} // namespace qbtool
