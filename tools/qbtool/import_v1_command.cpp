// qbtool import-v1: imports a data file of version 1, printing the import's log lines and its result
// ("result N", followed by ", failures F" when it could not do F things).
//   import-v1 trn --data-dir DIR FILE|FOLDER   a transactions file under its base name as the stock's
//                                             code (a folder: every "*.trn" in it, in name order)
//   import-v1 mainpfo --data-dir DIR FILE      the list of all shares ("Main.pf0")
//   import-v1 portfolio --data-dir DIR FILE    a group file (extension "??0") or a portfolio file
// Exits 1 when a result is not 0, when a file does not open, or when an import logged something it
// could not do (a record not imported, changes not saved).
#include <cstdio>
#include <filesystem>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/version1_imports.h"
#include "platform/binary_io.h"

namespace qbtool {
namespace {

constexpr const char *kImportV1Name = "import-v1";
constexpr const char *kImportV1Usage
    = "trn|mainpfo|portfolio --data-dir DIR FILE (trn: FILE or FOLDER)";

// The imports leave a file that does not open without a line, or with no more than their first.
bool opens(const std::string &path)
{
    if (qb::openFile(path, "rb"))
        return true;
    std::fprintf(stderr, "qbtool import-v1: cannot open %s\n", path.c_str());
    return false;
}

// The import's result, and the number of things it could not do when there are any.
void printResult(int result, int failures)
{
    if (failures == 0)
        std::printf("result %d\n", result);
    else
        std::printf("result %d, failures %d\n", result, failures);
}

// Each file as the maintenance menu takes it: its base name logged, then imported under it. True when
// every file was imported without a failure.
bool importTransactions(Context &context, qb::TQuillbarrowDataModule &dm, const std::string &path)
{
    std::vector<std::filesystem::path> files{path};
    if (std::filesystem::is_directory(path))
        files = qb::Version1TransactionFiles(path);
    bool clean = true;
    for (const std::filesystem::path &file : files) {
        if (!opens(file.string())) {
            clean = false;
            continue;
        }
        const std::string name = file.filename().string();
        const std::string code = name.substr(0, name.rfind('.'));
        context.progress.logLine(code);
        int failures = 0;
        const int result = qb::LoadVersion1Transactions(dm,
                                                        context.progress,
                                                        file.string(),
                                                        code,
                                                        &failures);
        printResult(result, failures);
        clean = clean && result == qb::kVersion1Done && failures == 0;
    }
    return clean;
}

int runImportV1(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty())
        return usageError(Command{kImportV1Name, kImportV1Usage, "", {}});
    const std::string kind = args[0];
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (args.size() != 1 || (kind != "trn" && kind != "mainpfo" && kind != "portfolio"))
        return usageError(Command{kImportV1Name, kImportV1Usage, "", {}});
    // The session makes the data directory the current one: the file's name is taken before that.
    const std::string path = std::filesystem::absolute(args[0]).string();
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    dm.ProgressListBox = &context.progress;
    bool clean = false;
    if (kind == "trn") {
        clean = importTransactions(context, dm, path);
    } else if (kind == "mainpfo" && opens(path)) {
        int failures = 0;
        const int result = qb::LoadVersion1MainPfo(dm, context.progress, path, &failures);
        printResult(result, failures);
        clean = result == qb::kVersion1Done && failures == 0;
    } else if (kind == "portfolio") {
        int failures = 0;
        const int result = qb::LoadVersion1Portfolio(dm, context.progress, path, &failures);
        printResult(result, failures);
        clean = result == qb::kVersion1Done && failures == 0;
    }
    dm.ProgressListBox = nullptr;
    return clean ? 0 : 1;
}

QB_COMMAND(kImportV1Name,
           kImportV1Usage,
           "imports a data file of version 1 and prints its log",
           runImportV1);

} // namespace
} // namespace qbtool
