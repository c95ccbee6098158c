// The recalculation of every technique of every stock in the loader's copy of the main stock list: each
// stock's pending days written into its price table, every day fed to reset calculators, the states
// saved as a new ".tdf" (the ".qb" goes) and the summary, CALCD, RECDATE and DAY1 written into the
// stock's row; then the queue of received files emptied. Stocks are worked on by several threads, each
// with its own calculators and connections; their rows, log lines, boxes and progress are applied in
// key order, so the outcome is the same whatever the number of threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "analysis/technique_parameters.h"

namespace qb {

class Database;
class LoaderSteps;
class Notifier;
class Registry;
class StockLocks;

inline constexpr const char *kRecalculationTraceFile = "regen.csv";
// The setting (under the product key) naming the stock whose days are traced into "regen.csv".
inline constexpr const char *kRecalculationTraceSetting = "RegenStock";

struct TotalRecalculationSetup
{
    std::filesystem::path dataDirectory;
    TechniqueParameters parameters;
    unsigned threads = 0;        // 0: one per core
    std::string traceStock;      // the key traced into "regen.csv"; empty: none
    StockLocks *locks = nullptr; // taken per stock when given
};

struct TotalRecalculationResult
{
    std::size_t stocks = 0; // the rows done
    std::size_t days = 0;   // the day rows fed
    bool complete = false;  // every row done (no stop request) and stored
    bool rowsStored = true; // false: the rows done could not be stored in LoadmainPFO
};

// Works on the rows of LoadmainPFO in `main` (the loader's connection, in no transaction) in key order,
// and writes them in transactions of its own that wait for no stock: a stock whose pending list was
// set aside has its row saved at once, with its received day moved back in mainPFO too, before the
// list leaves its .tdf; the other rows are written once every worker has ended, all or none: when
// they cannot be (another program holds the write lock past the busy timeout), that is reported and
// the queue stays. A stock whose lock another holder keeps past the bound keeps its row and pending
// list, and the queue stays.
// Log lines and progress go to steps, which is asked between stocks whether to stop (from any of the
// threads); boxes go to `boxes`, from the calling thread: every failure (a stock's work, the walk, the
// rows' store, the flush of the disk, the queue held, damaged or not emptied) is reported there as an
// error, for the caller, which writes the run's first and last lines, to count. A stop alone is no
// error. The registry gets the aliases of lists whose directory is made.
TotalRecalculationResult recalculateTechniques(Database &main,
                                               Registry &registry,
                                               const TotalRecalculationSetup &setup,
                                               LoaderSteps &steps,
                                               Notifier &boxes);

} // namespace qb
