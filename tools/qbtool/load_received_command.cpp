// qbtool load-received --data-dir DIR FILE [--csv]: loads a saved received file as the loader does, on
// a connection of its own (with --csv each service's prices go to "<CODE>/<CODE>.CSV" too). Prints
// every log line without its date; exit 0 after "Complete...", 1 after "Complete with errors...".
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "received/loader_steps.h"
#include "received/received_file_load.h"

namespace qbtool {
namespace {

constexpr const char *kName = "load-received";
constexpr const char *kUsage = "--data-dir DIR FILE [--csv]";

class PrintingSteps final : public qb::LoaderSteps
{
public:
    void DisplayMessage(const std::string &text) override
    {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
    void SetupProgress(int) override {}
    void ShowProgress(int) override {}
    bool Terminated() const override { return false; }
};

int runLoadReceived(Context &context)
{
    const Command self{kName, kUsage, "", {}};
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
    qb::TQuillbarrowDataModule &dm = session.dm();
    qb::Database db(std::filesystem::path(dm.sDataDirectory) / qb::kMainDatabaseFile);
    const qb::LoaderConnection connection{db,
                                          dm.sDataDirectory,
                                          dm.registry(),
                                          context.notifier,
                                          context.clock,
                                          context.locale,
                                          dm.stockLocks()};
    PrintingSteps steps;
    return qb::ReadReceivedFile(connection, file, csv, steps) ? 0 : 1;
}

QB_COMMAND(kName,
           kUsage,
           "loads a saved received file as the loader does; prints the log",
           runLoadReceived);

} // namespace
} // namespace qbtool
