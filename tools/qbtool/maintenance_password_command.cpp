// qbtool maintenance-password and maintenance-code: the lock of the maintenance menu.
//   maintenance-password set      stores the hash of the password read as one line from stdin
//   maintenance-password check    reads one line from stdin and prints "accepted" (exit 0) or
//                                 "refused" (exit 1) by the whole rule: password or day's code
//   maintenance-code [--date yyyymmdd]   prints the day's code (exit 1 when no key is stored)
// The entry is never echoed or logged.
#include <cstdio>
#include <iostream>
#include <string>

#include "command.h"
#include "maintenance/maintenance_lock.h"
#include "platform/day_number.h"
#include "platform/registry.h"

namespace qbtool {
namespace {

std::string lineFromStdin()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int runPassword(Context &context)
{
    const Command self{"maintenance-password", "set|check", "", {}};
    if (context.args.size() != 1)
        return usageError(self);
    qb::Registry registry;
    if (context.args[0] == "set") {
        if (!qb::storeMaintenancePassword(registry, lineFromStdin())) {
            std::fprintf(stderr, "qbtool: the password could not be stored\n");
            return 1;
        }
        return 0;
    }
    if (context.args[0] == "check") {
        const bool accepted = qb::maintenanceEntryAccepted(registry,
                                                           lineFromStdin(),
                                                           context.clock.now());
        std::printf("%s\n", accepted ? "accepted" : "refused");
        return accepted ? 0 : 1;
    }
    return usageError(self);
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
