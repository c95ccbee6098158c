// qbtool background --data-dir DIR [--stop-after N]: one run of the background worker in the foreground
// over the queue of received files; prints "<ABBREVPFO> <way taken>" per stock, "Dropped the queue entry
// <name>: <why>" for each entry dropped before the work of its file was done, and then what is left of
// the queue. --stop-after N requests the stop after N stocks, as closing the program would. A queue
// that could not be read is named on stderr with the file it is kept as. A stock that another program
// holds past the busy timeout is printed "<ABBREVPFO> held", named on stderr and left, with its
// received file queued, for the next run; a queue that another program holds past it is named on
// stderr and left as it is. Then the received files whose decode did not end are taken in again
// ("<file> was not taken in whole: its <n> entries are taken in again"), and the days that wait for
// stocks another program held when they arrived are brought in, a line for what became of each
// stock's entries ("Brought in the days that waited for <ABBREVPFO>", "Brought in the days of <n> of
// the <m> entries that waited for <ABBREVPFO>", "Set aside the entry of <ABBREVPFO> at offset <o> of
// <file>: ...", "Dropped ..."); what still waits, if any, is printed as "waiting: <n> entries", and
// the entries set aside as "set aside: <n> entries". The exit status is 1 after such a queue, a dropped
// entry, a held stock or queue, or an error the worker reported.
#include <cstdio>
#include <stop_token>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "options.h"
#include "database/waiting_entries.h"
#include "received/background_worker.h"
#include "received/queue_file.h"

namespace qbtool {
namespace {

constexpr const char *kBackgroundName = "background";
constexpr const char *kBackgroundUsage = "--data-dir DIR [--stop-after N]";

int runBackground(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> stopAfter = takeOption(context.args, "--stop-after");
    if (!context.args.empty())
        return usageError(Command{kBackgroundName, kBackgroundUsage, "", {}});
    long limit = -1;
    if (stopAfter) {
        char *end = nullptr;
        limit = std::strtol(stopAfter->c_str(), &end, 10);
        if (stopAfter->empty() || *end != '\0' || limit < 0)
            return usageError(Command{kBackgroundName, kBackgroundUsage, "", {}});
    }
    DataModuleSession session(context, dir);
    qb::BackgroundLoad worker(session.dm());
    std::stop_source stop;
    long stocks = 0;
    worker.onStock = [&](const std::string &key, qb::WorkerStockPath path) {
        std::printf("%s %s\n", key.c_str(), qb::workerStockPathText(path));
        if (++stocks == limit)
            stop.request_stop();
    };
    long dropped = 0;
    worker.onEntryDropped = [&](const std::string &line) {
        std::printf("%s\n", line.c_str());
        ++dropped;
    };
    worker.onWaitingDays = [](const std::string &line) { std::printf("%s\n", line.c_str()); };
    if (limit == 0)
        stop.request_stop();
    worker.Execute(stop.get_token());
    if (!worker.queueSetAside.empty())
        std::fprintf(stderr,
                     "qbtool %s: the queue could not be read; it is kept as %s\n",
                     kBackgroundName,
                     worker.queueSetAside.string().c_str());
    std::vector<qb::QueueEntry> entries;
    switch (qb::readQueue(std::filesystem::path(session.dm().sDataDirectory) / qb::kQueueFileName,
                          entries)) {
    case qb::QueueRead::Missing:
        std::printf("queue: deleted\n");
        break;
    case qb::QueueRead::Read:
        std::printf("queue: %zu entries\n", entries.size());
        break;
    case qb::QueueRead::Damaged:
        std::printf("queue: damaged\n");
        break;
    }
    qb::Database &main = session.dm().mainDatabase();
    if (const std::size_t waiting = qb::waitingEntries(main).size())
        std::printf("waiting: %zu entries\n", waiting);
    if (const std::size_t setAside = qb::entriesSetAside(main).size())
        std::printf("set aside: %zu entries\n", setAside);
    return worker.iErrorCount == 0 && worker.queueSetAside.empty() && dropped == 0 ? 0 : 1;
}

QB_COMMAND(kBackgroundName,
           kBackgroundUsage,
           "runs the background worker once over the queue of received files; prints the way each "
           "stock took and what is left of the queue",
           runBackground);

} // namespace
} // namespace qbtool
