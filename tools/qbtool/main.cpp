// qbtool: runs one subcommand of the core headless. Global options: --yes / --no answer questions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "headless.h"
#include "platform/errors.h"

namespace qbtool {

std::vector<Command> &commands()
{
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
    std::fprintf(out, "usage: qbtool [--yes|--no] COMMAND [ARGS...]\n\nCommands:\n");
    for (const Command &c : commands())
        std::fprintf(out, "  %s %s\n      %s\n", c.name.c_str(), c.usage.c_str(), c.summary.c_str());
}

int runVersion(Context &)
{
    std::printf("qbtool %s\n", QB_VERSION_TEXT);
    return 0;
}

QB_COMMAND("version", "", "prints the version of the core", runVersion);

} // namespace
} // namespace qbtool

int main(int argc, char **argv)
{
    using namespace qbtool;
    std::vector<std::string> args(argv + 1, argv + argc);
    StderrNotifier::Policy policy = StderrNotifier::Policy::FirstButton;
    while (!args.empty() && (args.front() == "--yes" || args.front() == "--no")) {
        policy = args.front() == "--yes" ? StderrNotifier::Policy::Yes : StderrNotifier::Policy::No;
        args.erase(args.begin());
    }
    if (args.empty() || args.front() == "--help" || args.front() == "-h" || args.front() == "help") {
        printHelp(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    for (const Command &command : commands()) {
        if (command.name != name)
            continue;
        StderrNotifier notifier(policy);
        PrintingProgressSink progress;
        qb::MainThread mainThread;
        qb::SystemClock clock;
        Context context{args, notifier, progress, mainThread, clock, {}};
        try {
            return command.run(context);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", qb::exceptionText(e).c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "qbtool: unknown command '%s' (qbtool --help lists them)\n", name.c_str());
    return 2;
}
