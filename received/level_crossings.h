// The stop-loss and start-gain alerts of received days: a stock whose days cross its stop-loss level
// (a low below it) goes on the "STOP" list, one whose days cross its start-gain level (a high above
// it) on the "START" list, whoever takes the days in: the decoder as they arrive, or the background
// worker that brings in days which waited.
#pragma once

#include <string>

namespace qb {

class Database;
class PortfolioStore;

// A stock's levels; 0 (or less) is none.
struct StockLevels
{
    float stopLoss = 0;
    float startGain = 0;
};

// The stock's levels from its row of the main stock list (none when it has no row).
StockLevels stockLevels(Database &main, const std::string &abbrevPfo);

struct LevelsCrossed
{
    bool stopLoss = false;
    bool startGain = false;

    // Takes in a received day (or the lowest low and highest high of several).
    void take(const StockLevels &levels, float low, float high);
    bool any() const { return stopLoss || startGain; }
};

// Puts the stock on the "STOP" and "START" lists of the levels crossed; a stock on a list already
// stays there once.
void listLevelsCrossed(PortfolioStore &lists,
                       const std::string &abbrevPfo,
                       const LevelsCrossed &crossed);

} // namespace qb
