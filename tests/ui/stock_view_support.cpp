// The stock view's test fixture.
#include "stock_view_support.h"

#include <gtest/gtest.h>

#include "ui/view/investment_tree_widget.h"

namespace qb::ui::test {

// The search is exact and covers every level. EXPECT_FALSE records the failure but lets the test
// go on, so callers must handle null.
QTreeWidgetItem *findNode(const TViewQuillbarrow &view, const char *text)
{
    const auto found = view.TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(found.isEmpty()) << text;
    return found.isEmpty() ? nullptr : found.front();
}

void StockViewFixture::makeView(int width, int height)
{
    view = std::make_unique<TViewQuillbarrow>(viewEnvironment());
    view->resize(width, height);
    // Resized first, so activation sees the final size.
    view->FormActivate();
}

void StockViewFixture::select(const char *text)
{
    // When no node matches, the failure is already recorded and nothing is selected.
    if (QTreeWidgetItem *found = node(text))
        view->selectNode(found);
}

} // namespace qb::ui::test
