// qbtool regenerate: repairs a table of the main database as the regeneration commands do; their boxes
// go to stderr.
//   regenerate --data-dir DIR portfolio-list|mainpfo|stock|portfolio-contents|transactions
// The transactions' regeneration also prints "removed <n>", "re-added <n>", "cleared <n>" and
// "kept <n>": stray transactions deleted, stocks put back into their portfolio, links cleared, and
// transactions kept because the main stock list is empty.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"

namespace qbtool {
namespace {

constexpr const char *kRegenerateName = "regenerate";
constexpr const char *kRegenerateUsage
    = "--data-dir DIR portfolio-list|mainpfo|stock|portfolio-contents|transactions";

int transactions(qb::TQuillbarrowDataModule &dm)
{
    const qb::TransactionRegeneration done = dm.RegenerateTransactions();
    if (!done.done)
        return 1;
    std::printf("removed %lld\nre-added %lld\ncleared %lld\nkept %lld\n",
                static_cast<long long>(done.removed),
                static_cast<long long>(done.reAdded),
                static_cast<long long>(done.cleared),
                static_cast<long long>(done.kept));
    return 0;
}

int runRegenerate(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 1)
        return usageError(Command{kRegenerateName, kRegenerateUsage, "", {}});
    const std::string &table = context.args[0];
    using DM = qb::TQuillbarrowDataModule;
    const std::pair<const char *, void (DM::*)()> plain[] = {
        {"portfolio-list", &DM::RegeneratePortfolioList},
        {"mainpfo", &DM::RegenerateMainPfo},
        {"stock", &DM::RegenerateStock},
        {"portfolio-contents", &DM::RegeneratePortfolioContents},
    };
    for (const auto &[word, command] : plain) {
        if (table != word)
            continue;
        DataModuleSession session(context, dir);
        (session.dm().*command)();
        return 0;
    }
    if (table != "transactions")
        return usageError(Command{kRegenerateName, kRegenerateUsage, "", {}});
    DataModuleSession session(context, dir);
    return transactions(session.dm());
}

QB_COMMAND(kRegenerateName,
           kRegenerateUsage,
           "repairs a table of the main database by rebuilding it",
           runRegenerate);

} // namespace
} // namespace qbtool
