// qbtool exchange --server HOST[:PORT] [--slow] [--sms] REQUEST OUT: one exchange with a data server,
// without decoding. The request file goes out in blocks; OUT receives the reply's data. Prints every
// log text without its date and time, the last "Download complete" or "Complete with errors...".
// --slow runs the upload in slow mode (300 ms), --sms as the SMS alert upload does. Without a port
// (an IPv6 address needs one) the setting "ServerPort" gives it; the support address is the setting's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "database/settings_records.h"
#include "link/block_link.h"
#include "link/tcp_exchange.h"
#include "platform/binary_io.h"
#include "platform/one_shot_deadline.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

constexpr const char *kExchangeName = "exchange";
constexpr const char *kExchangeUsage = "--server HOST[:PORT] [--slow] [--sms] REQUEST OUT";
constexpr std::int32_t kSlowUploadDelay = 300;

// Prints each log line without the date and time that the fixed clock puts in front.
class UndatedPrinter final : public qb::ProgressSink
{
public:
    UndatedPrinter(const qb::Clock &clock, const qb::LocaleFormat &locale)
        : prefix_(qb::datedLine(clock, locale, ""))
    {}
    void logLine(std::string_view line) override
    {
        if (line.starts_with(prefix_))
            line.remove_prefix(prefix_.size());
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
    }
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}

private:
    std::string prefix_;
};

int runExchange(Context &context)
{
    const Command self{kExchangeName, kExchangeUsage, "", {}};
    std::string server;
    bool slow = false, sms = false;
    std::vector<std::string> files;
    const auto &args = context.args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--server" && i + 1 < args.size())
            server = args[++i];
        else if (args[i] == "--slow")
            slow = true;
        else if (args[i] == "--sms")
            sms = true;
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2 || server.empty())
        return usageError(self);
    qb::Registry registry;
    qb::ServerEndpoint endpoint{server, qb::GetServerPort(registry), qb::GetSupportEmail(registry)};
    if (const auto colon = server.rfind(':'); colon != std::string::npos) {
        const std::string port = server.substr(colon + 1);
        char *end = nullptr;
        const unsigned long number = std::strtoul(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || number == 0 || number > 65535)
            return usageError(self);
        endpoint.address = server.substr(0, colon);
        endpoint.port = static_cast<std::uint16_t>(number);
    }

    const qb::FixedClock undated; // midnight: the date alone, which the printer takes off
    UndatedPrinter log(undated, context.locale);
    qb::OneShotDeadline deadline(qb::steadyClock());
    qb::BlockLink link({log, context.notifier, undated, context.locale, deadline},
                       sms ? qb::LinkFlavour::smsUpload() : qb::LinkFlavour::download());
    link.UploadDelay = slow ? kSlowUploadDelay : 0;

    qb::UniqueFile out;
    qb::ReceivedFile received;
    const bool ok = qb::ExchangeWithServer(link, endpoint, files[0], [&]() -> qb::ReceivedFile * {
        out = qb::openFile(files[1], "wb");
        if (!out) {
            link.DisplayMessage("Unable to open " + files[1] + " for writing.");
            return nullptr;
        }
        received = {out.get(), files[1]};
        return &received;
    });
    link.DisplayMessage(ok ? "Download complete" : "Complete with errors...");
    return ok ? 0 : 1;
}

QB_COMMAND(kExchangeName,
           kExchangeUsage,
           "sends a request file to a data server and saves the reply's data, without decoding",
           runExchange);

} // namespace
} // namespace qbtool
