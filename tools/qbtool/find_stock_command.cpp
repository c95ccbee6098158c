// qbtool find-stock: where the investment tree's Find goes from a node.
//   find-stock --data-dir DIR KEY [--from CODE[:N] [--at I]]
// The search starts at the list CODE (its named group N), or at its I-th stock; by default at the
// tree's first list node, where Find from the root "Stocks" starts. Prints "CODE N P" (the list, its
// group and the stock's 1-based place in the group's list), or "not found" with exit status 1.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "platform/locale_format.h"
#include "view/find_in_tree.h"

namespace qbtool {
namespace {

constexpr const char *kFindStockName = "find-stock";
constexpr const char *kFindStockUsage = "--data-dir DIR KEY [--from CODE[:N] [--at I]]";

int runFindStock(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::vector<std::string> &args = context.args;
    const Command self{kFindStockName, kFindStockUsage, "", {}};
    std::string key, from;
    std::optional<long long> group = 0, at = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size()) {
            from = args[++i];
            if (const auto colon = from.find(':'); colon != std::string::npos) {
                group = qb::parseInteger(from.substr(colon + 1));
                from.resize(colon);
            }
        } else if (args[i] == "--at" && i + 1 < args.size())
            at = qb::parseInteger(args[++i]);
        else if (key.empty() && args[i].rfind("--", 0) != 0)
            key = args[i];
        else
            return usageError(self);
    }
    if (key.empty() || !group || !at || *group < 0 || *group > qb::kLastGroupNumber || *at < 0)
        return usageError(self);

    DataModuleSession session(context, dir);
    const std::vector<qb::ListRow> lists = qb::readListRows(session.db());
    qb::TreePlace start{0, static_cast<int>(*group), static_cast<int>(*at)};
    if (from.empty()) {
        const std::vector<qb::TreeNode> tree = qb::investmentTreeLayout(lists);
        const auto first = std::find_if(tree.begin(), tree.end(), [](const qb::TreeNode &node) {
            return node.kind == qb::TreeNodeKind::Group;
        });
        if (first == tree.end()) {
            std::printf("not found\n");
            return 1;
        }
        start.pfoIndex = first->pfoIndex;
    } else if (const std::optional<qb::ListRow> list = qb::findListByCode(session.db(), from)) {
        start.pfoIndex = list->pfoIndex;
    } else {
        std::fprintf(stderr, "qbtool find-stock: no list has the code %s\n", from.c_str());
        return 2;
    }
    const qb::StockSearch search = qb::findStockInLists(session.db(), lists, start, key);
    if (!search.found) {
        std::printf("not found\n");
        return 1;
    }
    std::printf("%s %d %d\n",
                search.found->list->code.c_str(),
                search.found->group,
                search.found->position);
    return 0;
}

QB_COMMAND(kFindStockName,
           kFindStockUsage,
           "finds a stock's next place in the investment tree",
           runFindStock);

} // namespace
} // namespace qbtool
