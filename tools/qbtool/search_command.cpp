// qbtool search: the signal search over the stock list, one list (or one of its groups) or a
// portfolio, as the stock view's Select command runs it. Standard output holds each line of the search
// window's log as the window shows it and each call on the investment tree ("tree: run NAME
// PFOINDEX", "tree: stock TEXT", "tree: show last run") in the order they happen; boxes go to
// standard error. A list or portfolio code that names no list is refused (exit status 1).
//   search --data-dir DIR [--list CODE [--group N] | --portfolio CODE]
//          (--technique T [--sell] [--long] [--percent P] [--volume V]
//           | --lights PATTERN [--volume V] | --stored advanced|lights)
// T is the dialog's number 0-9 or BB, BO, DM, EMA, MA, MACD, PS, RSI, VS, VA; by default a buy signal,
// short term, 10 % and a volume of 1000.
#include <array>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/list_rows.h"
#include "options.h"
#include "view/search_candidates.h"
#include "view/signal_search.h"

namespace qbtool {
namespace {

constexpr const char *kSearchName = "search";
constexpr const char *kSearchUsage
    = "--data-dir DIR [--list CODE [--group N] | --portfolio CODE] (--technique T [--sell] "
      "[--long] [--percent P] [--volume V] | --lights PATTERN [--volume V] | --stored "
      "advanced|lights)";

// The search window's log and button, printed.
class PrintedSearchWindow final : public qb::SearchProgress
{
public:
    void SetCaption(const std::string &) override {}
    void SetButtonCaption(const std::string &) override {}
    void AddLine(const std::string &line) override { std::printf("%s\n", line.c_str()); }
    void Scroll() override {}
    void Pump() override {}
};

// The investment tree's calls, printed; a stock's node shows its text.
class PrintedTree final : public qb::SelectionTree
{
public:
    explicit PrintedTree(qb::Database &db)
        : db_(db)
    {}
    void AddSelectionRun(const std::string &name, std::int64_t pfoIndex) override
    {
        std::printf("tree: run %s %lld\n", name.c_str(), static_cast<long long>(pfoIndex));
    }
    void AddSelectionStock(const std::string &abbrevPfo) override
    {
        std::printf("tree: stock %s\n", qb::selectionStockText(db_, abbrevPfo).c_str());
    }
    void LoadLastSelection() override { std::printf("tree: show last run\n"); }

private:
    qb::Database &db_;
};

std::optional<qb::SignalTechnique> techniqueOf(const std::string &text)
{
    static constexpr std::array<const char *, qb::kSignalTechniqueCount> kShortNames
        = {"BB", "BO", "DM", "EMA", "MA", "MACD", "PS", "RSI", "VS", "VA"};
    for (std::int32_t t = 0; t < qb::kSignalTechniqueCount; ++t)
        if (text == kShortNames[static_cast<std::size_t>(t)] || text == std::to_string(t))
            return static_cast<qb::SignalTechnique>(t);
    return std::nullopt;
}

// The candidates that the list options name; nullopt after a usage fault.
std::optional<qb::SearchCandidates> candidatesFrom(std::vector<std::string> &args)
{
    const std::optional<std::string> list = takeOption(args, "--list");
    const std::optional<std::string> group = takeOption(args, "--group");
    const std::optional<std::string> portfolio = takeOption(args, "--portfolio");
    if (list && portfolio)
        return std::nullopt;
    if (portfolio)
        return group ? std::nullopt : std::optional(qb::SearchCandidates::portfolio(*portfolio));
    if (!list)
        return group ? std::nullopt : std::optional(qb::SearchCandidates::allStocks());
    if (!group)
        return qb::SearchCandidates::list(*list);
    const std::optional<std::int32_t> groupNumber = parseInt32(*group);
    if (!groupNumber || *groupNumber < 1 || *groupNumber > 32)
        return std::nullopt;
    return qb::SearchCandidates::list(*list, *groupNumber);
}

int runSearch(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<qb::SearchCandidates> candidates = candidatesFrom(args);
    const std::optional<std::string> technique = takeOption(args, "--technique");
    const std::optional<std::string> lights = takeOption(args, "--lights");
    const std::optional<std::string> stored = takeOption(args, "--stored");
    const bool sell = takeFlag(args, "--sell");
    const bool longTerm = takeFlag(args, "--long");
    const std::optional<double> percent
        = qb::parseNumber(takeOption(args, "--percent").value_or("10"), qb::LocaleFormat{});
    const std::optional<std::int32_t> volume = parseInt32(
        takeOption(args, "--volume").value_or("1000"));
    const std::optional<qb::SignalTechnique> chosen = technique ? techniqueOf(*technique)
                                                                : std::nullopt;
    const int searches = (technique ? 1 : 0) + (lights ? 1 : 0) + (stored ? 1 : 0);
    if (!args.empty() || !candidates || searches != 1 || !percent || !volume
        || (technique && !chosen) || (stored && *stored != "advanced" && *stored != "lights"))
        return usageError(Command{kSearchName, kSearchUsage, "", {}});

    DataModuleSession session(context, dir);
    if (const std::string &code = candidates->code();
        !code.empty() && !qb::findListByCode(session.db(), code)) {
        std::fprintf(stderr, "qbtool %s: no list %s\n", kSearchName, code.c_str());
        return 1;
    }
    PrintedSearchWindow window;
    PrintedTree tree(session.db());
    qb::SignalSearch search(session.dm(), window);
    if (chosen)
        search.SelectTechnique(*chosen,
                               *candidates,
                               tree,
                               !sell,
                               *volume,
                               !longTerm,
                               static_cast<float>(*percent));
    else if (lights)
        search.SelectLights(*candidates, tree, *lights, *volume);
    else
        qb::RunStoredSearch(search,
                            *candidates,
                            tree,
                            session.dm().registry(),
                            *stored == "advanced");
    return 0;
}

QB_COMMAND(kSearchName,
           kSearchUsage,
           "runs a signal search and prints its log and the investment tree's calls",
           runSearch);

} // namespace
} // namespace qbtool
