// qbtool load-received --data-dir DIR FILE [--csv]: loads a saved received file on the loader (with
// --csv each service's prices go to "<CODE>/<CODE>.CSV" too). Prints every log line without its date;
// exit 0 after "Complete...", 1 after "Complete with errors...".
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "loader_session.h"

namespace qbtool {
namespace {

constexpr const char *kLoadReceivedName = "load-received";
constexpr const char *kLoadReceivedUsage = "--data-dir DIR FILE [--csv]";

int runLoadReceived(Context &context)
{
    const Command self{kLoadReceivedName, kLoadReceivedUsage, "", {}};
    const std::filesystem::path dir = dataDirectoryFrom(context);
    std::vector<std::string> files;
    bool csv = false;
    for (const std::string &arg : context.args) {
        if (arg == "--csv")
            csv = true;
        else
            files.push_back(arg);
    }
    if (files.size() != 1)
        return usageError(self);
    const std::filesystem::path file = std::filesystem::absolute(files[0]);
    DataModuleSession session(context, dir); // enters the data directory
    PrintingLoaderView view;
    auto loader = std::make_shared<qb::LoadStockTable>(session.dm(),
                                                       &view,
                                                       file.string(),
                                                       csv,
                                                       false);
    loader->bDatedLines = false;
    if (!runLoader(context.mainThread, context.notifier, loader))
        return 1;
    return loader->bLoaded ? 0 : 1;
}

QB_COMMAND(kLoadReceivedName,
           kLoadReceivedUsage,
           "loads a saved received file as the loader does; prints the log",
           runLoadReceived);

} // namespace
} // namespace qbtool
