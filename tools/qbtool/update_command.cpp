// qbtool update --data-dir DIR STOCK...: brings each stock (key ABBREVPFO) up to date as the stock view
// does before it shows one (AddToStock1IfReqd), and prints the way it took.
#include <cstdio>
#include <string>

#include "analysis/incremental_update.h"
#include "analysis/stock_files.h"
#include "command.h"
#include "data_module_session.h"

namespace qbtool {
namespace {

// Brings each named stock up to date in turn within one data-module session. It looks the key up
// in MainPFOTable, builds the stock's .qb path from its code and key, and asks AddToStock1IfReqd
// to update it, which reports the path it took.
constexpr const char *kUpdateName = "update";
constexpr const char *kUpdateUsage = "--data-dir DIR STOCK...";

int runUpdate(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.empty())
        return usageError(Command{kUpdateName, kUpdateUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    int failed = 0;
    for (const std::string &key : context.args) {
        // Locate moves the table's current row to the match, so the FieldByName read must come
        // after it. An unknown key leaves the code empty.
        const bool known = dm.MainPFOTable.Locate("ABBREVPFO", {qb::Value(key)});
        const std::string code = known ? dm.MainPFOTable.FieldByName("PFOCODE").asString()
                                       : std::string();
        const std::optional<std::filesystem::path> qb = qb::stockFilePath(dm.sDataDirectory,
                                                                          code,
                                                                          key,
                                                                          ".qb");
        // Starts as Failed so a known stock whose file path cannot be built still prints a path
        // text.
        qb::UpdatePath path = qb::UpdatePath::Failed;
        // Short-circuits, so AddToStock1IfReqd runs only for a listed stock with a .qb path.
        const bool ok = known && qb && dm.AddToStock1IfReqd(key, qb->string(), &path);
        std::printf("%s %s%s\n",
                    key.c_str(),
                    known ? qb::updatePathText(path) : "not in the stock list",
                    ok ? "" : " FAILED");
        failed += ok ? 0 : 1;
    }
    // Every key is processed, and one failure is enough for exit status 1.
    return failed == 0 ? 0 : 1;
}

QB_COMMAND(kUpdateName,
           kUpdateUsage,
           "brings stocks up to date as the stock view does; prints the way each took",
           runUpdate);

} // namespace
} // namespace qbtool
