// qbtool cleanup-lists: rebuilds the list of services and portfolios without its stray rows.
//   cleanup-lists --data-dir DIR
// prints "<old> -> <new>" per list kept below SERVICE 0 and "dropped <code>" per list dropped.
#include <cstdio>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/list_cleanup.h"

namespace qbtool {
namespace {

constexpr const char *kCleanupListsName = "cleanup-lists";
constexpr const char *kCleanupListsUsage = "--data-dir DIR";

int runCleanUpLists(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return usageError(Command{kCleanupListsName, kCleanupListsUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::ListCleanUp result;
    if (!qb::CleanUpPortfolioList(session.dm(), &result))
        return 1;
    for (const qb::ListCleanUp::Renumbered &list : result.renumbered)
        std::printf("%s -> %s\n", list.oldCode.c_str(), list.newCode.c_str());
    for (const std::string &code : result.dropped)
        std::printf("dropped %s\n", code.c_str());
    return 0;
}

QB_COMMAND(kCleanupListsName,
           kCleanupListsUsage,
           "drops stray lists and numbers the portfolios afresh from P001",
           runCleanUpLists);

} // namespace
} // namespace qbtool
