// qbtool maintenance-password and maintenance-code: the lock of the maintenance menu.
//   maintenance-password set      stores the hash of the password read as one line from stdin
//   maintenance-password check    reads one line from stdin and prints "accepted" (exit 0) or
//                                 "refused" (exit 1) by the whole rule: password or day's code
//   maintenance-code [--date yyyymmdd]   prints the day's code (exit 1 when no key is stored)
// The entry is never echoed or logged. A line longer than kLongestEntry bytes (a device without end
// among them) is refused with exit 1 once that much is read, and nothing is stored or checked.
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "maintenance/maintenance_lock.h"
#include "platform/day_number.h"
#include "platform/line_reader.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

// Far longer than any password typed into the password dialog.
constexpr std::size_t kLongestEntry = 4096;

// The first line of standard input (empty when there is none); nullopt after saying why it cannot be
// read.
std::optional<std::string> lineFromStdin()
{
    qb::LineReader lines(stdin, kLongestEntry);
    std::string line;
    switch (lines.next(line)) {
    case qb::LineReader::Status::Line:
    case qb::LineReader::Status::End:
        return line;
    case qb::LineReader::Status::TooLong:
        std::fprintf(stderr,
                     "qbtool maintenance-password: the line on standard input is longer than %zu "
                     "bytes\n",
                     kLongestEntry);
        return std::nullopt;
    case qb::LineReader::Status::ReadError:
        break;
    }
    std::fprintf(stderr,
                 "qbtool maintenance-password: standard input cannot be read: %s\n",
                 lines.readError().c_str());
    return std::nullopt;
}

int runPassword(Context &context)
{
    const Command self{"maintenance-password", "set|check", "", {}};
    if (context.args.size() != 1 || (context.args[0] != "set" && context.args[0] != "check"))
        return usageError(self);
    const std::optional<std::string> entry = lineFromStdin();
    if (!entry)
        return 1;
    qb::Registry registry;
    if (context.args[0] == "set") {
        if (!qb::storeMaintenancePassword(registry, *entry)) {
            std::fprintf(stderr, "qbtool: the password could not be stored\n");
            return 1;
        }
        return 0;
    }
    const bool accepted = qb::maintenanceEntryAccepted(registry, *entry, context.clock.now());
    std::printf("%s\n", accepted ? "accepted" : "refused");
    return accepted ? 0 : 1;
}

int runCode(Context &context)
{
    const Command self{"maintenance-code", "[--date yyyymmdd]", "", {}};
    qb::DayNumber day = context.clock.now();
    if (context.args.size() == 2 && context.args[0] == "--date") {
        const auto given = qb::parseYyyymmdd(context.args[1]);
        if (!given)
            return usageError(self);
        day = *given;
    } else if (!context.args.empty()) {
        return usageError(self);
    }
    qb::Registry registry;
    const auto code = qb::storedDayCode(registry, day);
    if (!code) {
        std::fprintf(stderr, "qbtool: no MaintenanceCodeKey is stored\n");
        return 1;
    }
    std::printf("%d\n", *code);
    return 0;
}

QB_COMMAND("maintenance-password",
           "set|check",
           "stores or checks the maintenance menu's password (one line from stdin)",
           runPassword);
QB_COMMAND("maintenance-code", "[--date yyyymmdd]", "prints the day's maintenance code", runCode);

} // namespace
} // namespace qbtool
