// The stop-loss and start-gain alerts of received days.
#include "received/level_crossings.h"

#include "database/portfolio_store.h"
#include "platform/database.h"

namespace qb {

StockLevels stockLevels(Database &main, const std::string &abbrevPfo)
{
    Statement &find = main.cached("SELECT STOPLOSS, STARTGAIN FROM mainPFO WHERE ABBREVPFO = ?1");
    StockLevels levels;
    // With no row for the stock, levels keeps its zero defaults, which count as no levels; a found
    // row's doubles are narrowed to float.
    if (find.bind(1, Value(abbrevPfo)).step())
        levels = {static_cast<float>(find.columnDouble(0)),
                  static_cast<float>(find.columnDouble(1))};
    // Reset so the cached statement can be bound and stepped again on the next call.
    find.reset();
    return levels;
}

// The flags are only ever set, never cleared, so taking several days keeps any crossing already
// seen.
void LevelsCrossed::take(const StockLevels &levels, float low, float high)
{
    // A strict comparison: with a stop-loss of 10, a low of 9.5 crosses it but a low of exactly 10
    // does not.
    if (levels.stopLoss > 0 && low < levels.stopLoss)
        stopLoss = true;
    if (levels.startGain > 0 && high > levels.startGain)
        startGain = true;
}

void listLevelsCrossed(PortfolioStore &lists,
                       const std::string &abbrevPfo,
                       const LevelsCrossed &crossed)
{
    if (crossed.stopLoss)
        lists.addToStopLossList(abbrevPfo);
    if (crossed.startGain)
        lists.addToStartGainList(abbrevPfo);
}

} // namespace qb
