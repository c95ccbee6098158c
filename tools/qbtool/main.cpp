// qbtool: runs one subcommand of the core headless. Global options: --yes / --no answer questions;
// --now yyyymmdd[hhmmss] fixes the clock. The exit status is 1 when the subcommand reported an error,
// also one it went on after.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "headless.h"
#include "platform/clock.h"
#include "platform/day_number.h"
#include "platform/errors.h"

namespace qbtool {

std::vector<Command> &commands()
{
    // A function-local static is constructed on first call, so the QB_COMMAND registrations in
    // other files find it ready whatever order their initialisers run in.
    static std::vector<Command> all;
    return all;
}

int usageError(const Command &command)
{
    std::fprintf(stderr, "usage: qbtool %s %s\n", command.name.c_str(), command.usage.c_str());
    return 2;
}

namespace {

void printHelp(std::FILE *out)
{
    std::fprintf(out,
                 "usage: qbtool [--yes|--no] [--now yyyymmdd[hhmmss]] COMMAND [ARGS...]\n"
                 "       qbtool --help | --version\n\nCommands:\n");
    // By name: the order in which the sources' registrations ran depends on how they were linked.
    std::vector<const Command *> byName;
    for (const Command &c : commands())
        byName.push_back(&c);
    // Sorted by the name member as a projection, on pointers so the registered commands are not
    // moved.
    std::ranges::sort(byName, {}, &Command::name);
    for (const Command *c : byName)
        std::fprintf(out,
                     "  %s %s\n      %s\n",
                     c->name.c_str(),
                     c->usage.c_str(),
                     c->summary.c_str());
}

int printVersion()
{
    std::printf("qbtool %s\n", QB_VERSION_TEXT);
    return 0;
}

int runVersion(Context &)
{
    return printVersion();
}

QB_COMMAND("version", "", "prints the version of the core", runVersion);

// yyyymmdd, or yyyymmddhhmmss, as a day number.
std::optional<qb::DayNumber> parseMoment(const std::string &text)
{
    // The day is read from the first eight characters; the length, 8 or 14, is then checked, so
    // "yyyymmddhh" is refused.
    const std::optional<qb::DayNumber> day = qb::parseYyyymmdd(text.substr(0, 8));
    if (!day || (text.size() != 8 && text.size() != 14))
        return std::nullopt;
    if (text.size() == 8)
        return day;
    int hms[3];
    for (int i = 0; i < 3; ++i) {
        const std::string pair = text.substr(8 + 2 * i, 2);
        // Each pair must be digits only before stoi, so "12:4" style text fails here instead of
        // throwing.
        if (pair.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        hms[i] = std::stoi(pair);
    }
    // "…235959" is the latest time accepted; "…240000" is refused by the hour check.
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
        return std::nullopt;
    return qb::dayNumberFromDateTime(qb::dateFromDayNumber(*day), {hms[0], hms[1], hms[2], 0});
}

} // namespace
} // namespace qbtool

int main(int argc, char **argv)
{
    using namespace qbtool;
    std::vector<std::string> args(argv + 1, argv + argc);
    StderrNotifier::Policy policy = StderrNotifier::Policy::FirstButton;
    std::optional<qb::DayNumber> now;
    // Global options are taken only before the command name, and a later --yes or --no overrides
    // an earlier one.
    while (!args.empty()
           && (args.front() == "--yes" || args.front() == "--no" || args.front() == "--now")) {
        if (args.front() == "--now") {
            // --now with no value following is the same error as an unreadable one.
            now = args.size() > 1 ? parseMoment(args[1]) : std::nullopt;
            if (!now) {
                std::fprintf(stderr, "qbtool: --now takes yyyymmdd or yyyymmddhhmmss\n");
                return 2;
            }
            // This erases the value; the erase after the if removes the option itself.
            args.erase(args.begin());
        } else {
            policy = args.front() == "--yes" ? StderrNotifier::Policy::Yes
                                             : StderrNotifier::Policy::No;
        }
        args.erase(args.begin());
    }
    if (!args.empty() && args.front() == "--version")
        return printVersion();
    // No arguments print help to stderr with exit 2; an explicit request prints it to stdout with
    // exit 0.
    if (args.empty() || args.front() == "--help" || args.front() == "-h" || args.front() == "help") {
        printHelp(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    // The first command registered under the name runs; the loop returns from inside, so only one
    // ever runs.
    for (const Command &command : commands()) {
        if (command.name != name)
            continue;
        StderrNotifier printing(policy);
        qb::WatchingNotifier notifier(printing);
        PrintingProgressSink progress;
        qb::MainThread mainThread;
        qb::SystemClock systemClock;
        // Built with day 0 even when --now was not given; only the reference below decides which
        // clock is used.
        qb::FixedClock fixedClock(now.value_or(0));
        const qb::Clock &clock = now ? static_cast<const qb::Clock &>(fixedClock) : systemClock;
        Context context{args, notifier, progress, mainThread, clock, {}};
        try {
            const int status = command.run(context);
            // An error reported on the way is a failure, whatever the command made of it.
            return status == 0 && notifier.errors() > 0 ? 1 : status;
        } catch (const std::exception &e) {
            // Any exception from a command is printed and turns into exit 1 instead of ending the
            // program uncaught.
            std::fprintf(stderr, "%s\n", qb::exceptionText(e).c_str());
            return 1;
        }
    }
    // Unknown names give exit 2, the same code as a usage error.
    std::fprintf(stderr, "qbtool: unknown command '%s' (qbtool --help lists them)\n", name.c_str());
    return 2;
}
