// The Stop Loss and Start Gain lines that the user drags on a stock's price graph: the level and date
// under the pointer stored in the stock's row of the main stock list when the line is dropped. A line
// dropped off the plotted records (no date under it) stores nothing and goes back to the stored level.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;
class qGraphTraces;
class qTrace;

// Stores the dropped line (the graph's Stop Loss line when its description starts with "Stop Loss",
// else its Start Gain line) for the stock; failures are shown and change nothing.
void StoreDroppedLevelLine(TQuillbarrowDataModule &dm,
                           qGraphTraces &traces,
                           const qTrace &line,
                           const std::string &abbrevPfo);

} // namespace qb
