// qbtool delete-service-data: deletes the files of the data services and the delisted lists.
//   delete-service-data --data-dir DIR
// prints "deleted <n>", then "kept <path>" for each file that stayed (exit status 1 then).
#include <cstdio>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/service_data.h"

namespace qbtool {
namespace {

constexpr const char *kDeleteServiceDataName = "delete-service-data";
constexpr const char *kDeleteServiceDataUsage = "--data-dir DIR";

int runDeleteServiceData(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return usageError(Command{kDeleteServiceDataName, kDeleteServiceDataUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::ServiceDataDeletion result;
    const bool whole = qb::DeleteAllServiceData(session.dm(), &result);
    std::printf("deleted %d\n", result.deleted);
    for (const std::string &path : result.kept)
        std::printf("kept %s\n", path.c_str());
    return whole ? 0 : 1;
}

QB_COMMAND(kDeleteServiceDataName,
           kDeleteServiceDataUsage,
           "deletes every stock's own table and state files of the services and delisted lists",
           runDeleteServiceData);

} // namespace
} // namespace qbtool
