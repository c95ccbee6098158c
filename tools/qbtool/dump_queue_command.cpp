// qbtool dump-queue FILE: the entries of a queue of received files, "<name> <service> <offset>" each,
// then "end", or "damaged at <offset>" where the queue cannot be read further.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "received/queue_file.h"

namespace qbtool {
namespace {

constexpr const char *kDumpQueueName = "dump-queue";
constexpr const char *kDumpQueueUsage = "FILE";

int runDumpQueue(Context &context)
{
    if (context.args.size() != 1)
        return usageError(Command{kDumpQueueName, kDumpQueueUsage, "", {}});
    std::vector<qb::QueueEntry> entries;
    std::int64_t damagedAt = 0;
    const qb::QueueRead read = qb::readQueue(context.args[0], entries, &damagedAt);
    if (read == qb::QueueRead::Missing) {
        std::fprintf(stderr, "%s does not exist\n", context.args[0].c_str());
        return 1;
    }
    for (const qb::QueueEntry &entry : entries)
        std::printf("%s %d %d\n", entry.name.c_str(), entry.service, entry.offset);
    if (read == qb::QueueRead::Damaged) {
        std::printf("damaged at %lld\n", static_cast<long long>(damagedAt));
        return 1;
    }
    std::printf("end\n");
    return 0;
}

QB_COMMAND(kDumpQueueName,
           kDumpQueueUsage,
           "prints the entries of a queue of received files",
           runDumpQueue);

} // namespace
} // namespace qbtool
