// qbtool dial: the dial-up download without its window.
//   dial --data-dir DIR [--list CODE [--group N]] [--no-loader]
// Asks the cost question (Yes unless qbtool --no), then downloads with the settings of "phone.dat"
// over the port that the setting "CommDevice<port>" names, printing the lines as the log list gets
// them. The reply goes to "pfo.rcv"; the loader then loads it (printing its lines without their date)
// unless --no-loader. Exit status 0 after a successful download that the loader completed, 1 otherwise
// (also when the question is answered No or the loader ends "Complete with errors...").
//   phone-settings --data-dir DIR [--set PORT RATE INIT PHONE RESET]
// Prints the settings of "phone.dat" ("port N", "rate N", "init S", "phone S", "reset S"), after
// writing them with --set.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "link/dial_download.h"
#include "loader_session.h"
#include "options.h"
#include "platform/locale_format.h"

namespace qbtool {
namespace {

constexpr const char *kDial = "dial";
constexpr const char *kDialUsage = "--data-dir DIR [--list CODE [--group N]] [--no-loader]";
constexpr const char *kPhone = "phone-settings";
constexpr const char *kPhoneUsage = "--data-dir DIR [--set PORT RATE INIT PHONE RESET]";

std::optional<long long> numberArgument(const std::string &text)
{
    return qb::parseInteger(text);
}

int runDial(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const bool noLoader = takeFlag(args, "--no-loader");
    const std::optional<std::string> list = takeOption(args, "--list");
    const std::optional<std::string> groupText = takeOption(args, "--group");
    const std::optional<long long> group = groupText ? numberArgument(*groupText) : 0;
    if (!args.empty() || !group || *group < 0 || *group > 32 || (groupText && !list))
        return usageError(Command{kDial, kDialUsage, "", {}});

    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    int row = 0;
    if (list) {
        const std::optional<int> listRow = listRowOf(session.db(), *list);
        if (!listRow) {
            std::fprintf(stderr, "qbtool %s: no list %s\n", kDial, list->c_str());
            return 1;
        }
        row = *listRow;
    }
    if (!qb::ConfirmDialCost(context.notifier))
        return 1;
    PrintingLoaderView loaderView;
    qb::DialDownload course(dm, context.progress, noLoader ? nullptr : &loaderView);
    course.Running = true;
    const bool downloaded = course.Download(row, static_cast<int>(*group)) == 1;
    return downloaded && session.loaded().value_or(true) ? 0 : 1;
}

int runPhoneSettings(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const bool set = takeFlag(args, "--set");
    if (set ? args.size() != 5 : !args.empty())
        return usageError(Command{kPhone, kPhoneUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    if (set) {
        const std::optional<long long> port = numberArgument(args[0]);
        const std::optional<long long> rate = numberArgument(args[1]);
        if (!port || !rate || *port < INT16_MIN || *port > INT16_MAX || *rate < INT32_MIN
            || *rate > INT32_MAX)
            return usageError(Command{kPhone, kPhoneUsage, "", {}});
        if (!qb::SavePhoneSettings(dm,
                                   {static_cast<std::int16_t>(*port),
                                    static_cast<std::int32_t>(*rate),
                                    args[2],
                                    args[3],
                                    args[4]}))
            return 1;
    }
    const qb::DialSettings settings = qb::LoadDialSettings(dm);
    std::printf("port %d\nrate %d\ninit %s\nphone %s\nreset %s\n",
                settings.port,
                settings.rate,
                settings.init.c_str(),
                settings.telephone.c_str(),
                settings.reset.c_str());
    return 0;
}

QB_COMMAND(kDial,
           kDialUsage,
           "downloads over the modem with the settings of phone.dat, the reply into pfo.rcv",
           runDial);
QB_COMMAND(kPhone,
           kPhoneUsage,
           "prints the modem settings of phone.dat, or sets them",
           runPhoneSettings);

} // namespace
} // namespace qbtool
