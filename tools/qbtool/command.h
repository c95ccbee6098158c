// Subcommand registry of qbtool: a source file defines a subcommand with QB_COMMAND and it is listed
// by `qbtool --help` and run by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/locale_format.h"
#include "platform/main_thread.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"

namespace qbtool {

// What a subcommand gets: its arguments (without the subcommand's name) and the headless services.
struct Context
{
    std::vector<std::string> args;
    qb::Notifier &notifier;
    qb::ProgressSink &progress;
    qb::MainThread &mainThread;
    const qb::Clock &clock;
    qb::LocaleFormat locale;

    // The same context with its messages going to `other`.
    Context reportingTo(qb::Notifier &other) const
    {
        return {args, other, progress, mainThread, clock, locale};
    }
};

// Returns the process exit code.
using CommandFn = std::function<int(Context &)>;

struct Command
{
    std::string name;
    std::string usage;   // arguments, e.g. "--data-dir DIR [STOCK...]"
    std::string summary; // one line
    CommandFn run;
};

std::vector<Command> &commands();

struct Registration
{
    explicit Registration(Command command) { commands().push_back(std::move(command)); }
};

// Prints "usage: qbtool NAME USAGE" to stderr and returns 2.
int usageError(const Command &command);

} // namespace qbtool

#define QB_COMMAND_CONCAT2(a, b) a##b
#define QB_COMMAND_CONCAT(a, b) QB_COMMAND_CONCAT2(a, b)
#define QB_COMMAND(name, usage, summary, fn) \
    static const ::qbtool::Registration QB_COMMAND_CONCAT(qbCommand_, __COUNTER__) \
    { \
        ::qbtool::Command \
        { \
            name, usage, summary, fn \
        } \
    }
