// The stock view as the main window's targets: its graph, Find's tree search, the selected
// portfolio, the refresh of the active page, New Portfolio, Day1 and the tree's rebuild and refresh
// that the data module asks for.
#pragma once

namespace qb::ui {

struct MainFormTargets;
class TViewQuillbarrow;

void addStockViewTargets(MainFormTargets &targets, TViewQuillbarrow &view);

} // namespace qb::ui
