// qbtool total-recalc --data-dir DIR [--threads N]: the recalculation of every technique of every stock
// as the loader runs it (N threads, default one per core); prints the loader's lines, then the day rows
// fed, the time and the rate. The exit status is 1 after a stop, an error reported (a damaged queue kept
// aside among them), or rows that could not be stored or copied back (another program held the main
// database past the busy timeout).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "command.h"
#include "data_module_session.h"
#include "loader_session.h"
#include "options.h"
#include "platform/locale_format.h"

namespace qbtool {
namespace {

constexpr const char *kTotalRecalcName = "total-recalc";
constexpr const char *kTotalRecalcUsage = "--data-dir DIR [--threads N]";

int runTotalRecalc(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> threadsText = takeOption(context.args, "--threads");
    std::optional<long long> threads = threadsText ? qb::parseInteger(*threadsText) : 0;
    if (!context.args.empty() || !threads || *threads < 0 || *threads > 1024)
        return usageError(Command{kTotalRecalcName, kTotalRecalcUsage, "", {}});
    if (*threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());

    DataModuleSession session(context, dir);
    PrintingLoaderView view;
    auto loader = std::make_shared<qb::LoadStockTable>(session.dm(), &view, "", false, false);
    loader->iThreads = static_cast<unsigned>(*threads);
    const auto started = std::chrono::steady_clock::now();
    if (!runLoader(context.mainThread, context.notifier, loader))
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                               .count();
    const std::size_t days = loader->recalculated.days;
    std::printf("total %zu rows in %.3f s: %.0f rows/s, %lld threads\n",
                days,
                seconds,
                seconds > 0 ? static_cast<double>(days) / seconds : 0.0,
                *threads);
    return loader->recalculated.complete ? 0 : 1;
}

QB_COMMAND(
    kTotalRecalcName,
    kTotalRecalcUsage,
    "recalculates every technique of every stock on the loader; prints its lines and the rate",
    runTotalRecalc);

} // namespace
} // namespace qbtool
