// qbtool rename: moves one stock's data onto another.
//   rename --data-dir DIR FROM TO
// The boxes go to stderr; the exit status is 0 when the data moved.
#include "command.h"
#include "data_module_session.h"
#include "maintenance/stock_renaming.h"

namespace qbtool {
namespace {

constexpr const char *kRenameName = "rename";
constexpr const char *kRenameUsage = "--data-dir DIR FROM TO";

int runRename(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 2)
        return usageError(Command{kRenameName, kRenameUsage, "", {}});
    DataModuleSession session(context, dir);
    return qb::ChangeStockName(session.dm(), context.args[0], context.args[1]) ? 0 : 1;
}

QB_COMMAND(kRenameName,
           kRenameUsage,
           "moves the prices, common rows, transactions and portfolio lines of one stock onto "
           "another",
           runRename);

} // namespace
} // namespace qbtool
