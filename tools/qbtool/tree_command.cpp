// qbtool tree: prints the investment tree as the stock view builds it from the list table.
//   tree --data-dir DIR [--fill]
// One line per node in display order, two blanks of indent per level; a group node's text is followed
// by " [PFOINDEX n]". With --fill every group also shows its stock nodes ("ABBREVPFO DESCRIP") after
// its named groups, as selecting or expanding it adds them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "view/investment_tree.h"

namespace qbtool {
namespace {

constexpr const char *kTreeName = "tree";
constexpr const char *kTreeUsage = "--data-dir DIR [--fill]";

void printTreeLine(int level, const std::string &text)
{
    std::printf("%s%s\n",
                std::string(static_cast<std::size_t>(level) * 2, ' ').c_str(),
                text.c_str());
}

int runTree(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    bool fill = false;
    for (const std::string &arg : context.args) {
        if (arg != "--fill")
            return usageError(Command{kTreeName, kTreeUsage, "", {}});
        fill = true;
    }
    DataModuleSession session(context, dir);
    const std::vector<qb::ListRow> lists = qb::readListRows(session.db());
    const std::vector<qb::TreeNode> nodes = qb::investmentTreeLayout(lists);
    std::vector<int> levels(nodes.size(), 0);
    // A group's stocks follow its last descendant: print them when the walk leaves the group.
    std::vector<std::size_t> open;
    const auto closeTo = [&](int parent) {
        while (!open.empty() && static_cast<int>(open.back()) != parent) {
            const qb::TreeNode &group = nodes[open.back()];
            const int level = levels[open.back()] + 1;
            open.pop_back();
            if (!fill || group.kind != qb::TreeNodeKind::Group)
                continue;
            const auto list = std::find_if(lists.begin(), lists.end(), [&](const qb::ListRow &row) {
                return row.pfoIndex == group.pfoIndex;
            });
            if (list != lists.end())
                for (const qb::StockLine &stock :
                     qb::groupStockLines(session.db(), *list, group.group))
                    printTreeLine(level, stock.text);
        }
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const qb::TreeNode &node = nodes[i];
        closeTo(node.parent);
        levels[i] = node.parent < 0 ? 0 : levels[static_cast<std::size_t>(node.parent)] + 1;
        if (node.kind == qb::TreeNodeKind::Group)
            printTreeLine(levels[i],
                          node.text + " [" + std::to_string(node.pfoIndex) + " "
                              + std::to_string(node.group) + "]");
        else
            printTreeLine(levels[i], node.text);
        open.push_back(i);
    }
    closeTo(-1);
    return 0;
}

QB_COMMAND(kTreeName,
           kTreeUsage,
           "prints the investment tree, optionally with every group's stocks",
           runTree);

} // namespace
} // namespace qbtool
