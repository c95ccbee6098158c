// qbtool find-text: the stock line that the find dialog chooses for a typed text.
//   find-text --data-dir DIR TEXT
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "view/stock_pick.h"

namespace qbtool {
namespace {

constexpr const char *kFindTextName = "find-text";
constexpr const char *kFindTextUsage = "--data-dir DIR TEXT";

int runFindText(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 1)
        return usageError(Command{kFindTextName, kFindTextUsage, "", {}});
    // Opens the data in dir; the pick list is read from that session's database.
    DataModuleSession session(context, dir);
    const qb::StockPickList list = qb::readStockPickList(session.db());
    // Holds an index into list.lines; any empty result is reported as an empty stock list with
    // status 1.
    const std::optional<int> found = qb::findTypedStock(list, context.args[0]);
    if (!found) {
        std::fprintf(stderr, "qbtool find-text: the stock list is empty\n");
        return 1;
    }
    std::printf("%s\n", list.lines[static_cast<std::size_t>(*found)].c_str());
    return 0;
}

QB_COMMAND(kFindTextName,
           kFindTextUsage,
           "prints the stock line the find dialog chooses for a typed text",
           runFindText);

} // namespace
} // namespace qbtool
