// qbtool recalc --data-dir DIR [STOCK...|--all]: the full recalculation of the stocks named (keys
// ABBREVPFO) or of every stock of the main stock list; prints each stock's rows ("KEY 0 rows FAILED:
// reason" for one that failed, and the others are still done), then the total, the day rows per second
// and the peak memory of the process, and the number of stocks that failed (exit 1 then).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "command.h"
#include "data_module_session.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"
#include "platform/notifier.h"
#include "platform/table_def.h"

namespace qbtool {
namespace {

constexpr const char *kRecalcName = "recalc";
constexpr const char *kRecalcUsage = "--data-dir DIR [STOCK...|--all]";

// Keys and list codes of the stocks, as the main stock list holds them.
std::vector<std::pair<std::string, std::string>> stocksToDo(qb::Table &mainPfo,
                                                            const std::vector<std::string> &args)
{
    std::vector<std::pair<std::string, std::string>> stocks;
    if (args.size() == 1 && args[0] == "--all") {
        for (mainPfo.First(); !mainPfo.Eof(); mainPfo.Next())
            stocks.emplace_back(mainPfo.FieldByName("ABBREVPFO").asString(),
                                mainPfo.FieldByName("PFOCODE").asString());
        return stocks;
    }
    for (const std::string &key : args) {
        const bool found = mainPfo.Locate("ABBREVPFO", {qb::Value(key)});
        stocks.emplace_back(key, found ? mainPfo.FieldByName("PFOCODE").asString() : std::string());
    }
    return stocks;
}

int runRecalc(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.empty())
        return usageError(Command{kRecalcName, kRecalcUsage, "", {}});
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();

    const auto started = std::chrono::steady_clock::now();
    long long total = 0;
    int failed = 0;
    // A stock that fails is reported and the others are still done.
    for (const auto &[key, code] : stocksToDo(dm.MainPFOTable, context.args)) {
        const std::optional<std::filesystem::path> qb = qb::stockFilePath(dm.sDataDirectory,
                                                                          code,
                                                                          key,
                                                                          ".qb");
        std::string reason;
        std::int64_t rows = 0;
        if (code.empty()) {
            reason = "not in the stock list";
        } else if (!qb) {
            reason = "its key names no file";
        } else {
            watching.forgetLastError();
            try {
                if (dm.RecalculateStock1(key, qb->string()))
                    rows = qb::rowCount(dm.Stock1.database(), qb::kFileTableName);
                else
                    reason = watching.lastError().empty() ? "failed" : watching.lastError();
            } catch (const std::exception &e) {
                reason = qb::exceptionText(e);
            }
        }
        if (reason.empty())
            std::printf("%s %lld rows\n", key.c_str(), static_cast<long long>(rows));
        else
            std::printf("%s 0 rows FAILED: %s\n", key.c_str(), reason.c_str());
        std::fflush(stdout);
        total += rows;
        failed += reason.empty() ? 0 : 1;
    }
    dm.Stock1.Close();
    // The state files were saved without a flush each: one flush of the disk for them all.
    qb::syncFileSystemOf(dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                               .count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("total %lld rows in %.3f s: %.0f rows/s\n",
                total,
                seconds,
                seconds > 0 ? total / seconds : 0.0);
    std::printf("peak memory %ld kB\n", usage.ru_maxrss);
    if (failed > 0)
        std::printf("%d stocks FAILED\n", failed);
    return failed == 0 ? 0 : 1;
}

QB_COMMAND(kRecalcName,
           kRecalcUsage,
           "recalculates the stocks in full; prints rows, rows per second and peak memory",
           runRecalc);

} // namespace
} // namespace qbtool
