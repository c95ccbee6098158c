// The one rule by which a stock is brought up to date, for the stock view's path and the background
// worker alike: nothing when it is calculated, has saved states and no days wait in its pending list;
// its saved states continued by the pending days where they are of this program's version and describe
// its table; otherwise every row recalculated, the pending days applied first. The stock's row of the
// main stock list is reached through StockRow, in whatever way (and on whatever thread) the caller has
// it.
#pragma once

#include <cstdio>
#include <filesystem>

#include "analysis/incremental_update.h"
#include "analysis/price_rows.h"
#include "analysis/stock_files.h"
#include "analysis/technique_parameters.h"

namespace qb {

class Database;
class Notifier;

// The stock's row of the main stock list, as an update writes it.
class StockRow
{
public:
    virtual ~StockRow() = default;
    // CALCD cleared: the table is about to change, and a crash after its commit must not leave the old
    // summary marked calculated.
    virtual void clearCalculated() = 0;
    // RECDATE and DAY1 moved back to the day where they lie after it or are empty (never forward), so
    // that the next download asks for the stock's days from it again; throws when it cannot.
    virtual void moveReceivedDayBack(float day) = 0;
    // In one write: RECDATE and DAY1 moved back to lastDay (the table's last day) where they lie after
    // it or are empty (0: left as they are), CALCD set and the summary of the states the table now
    // ends on stored.
    virtual void storeSummary(const TechniqueSummary &summary, float lastDay) = 0;
};

enum class UpdateWay {
    Nothing,        // calculated, with saved states and no days waiting
    ContinueStates, // saved states and a .tdf of this program's version (or none: nothing pending)
    Recalculate,    // no saved states, or a .tdf of another version or that does not open
};
// The way for a stock whose CALCD is `calculated`, from its state files. Days may wait in its .tdf
// whatever CALCD says (PendingListFile::daysMayWait): a download can die between a stock's longer list
// and the commit that marks the stock not calculated.
UpdateWay chooseUpdateWay(bool calculated, const StockFiles &files);

// Brings the stock whose price table `table` is open on up to date the way given (Nothing does
// nothing). Saved states that turn out not to continue the table (another parameters' states, days
// that overlap the stored ones, states that do not describe the table) are replaced by a full
// recalculation, whose Replay path is returned. After any way that changed or checked the table, the
// stock's received day is moved back to the table's last day where it lies after it (the days the
// table lacks are asked for again; one that lies before it is left, so that days a download left out
// are asked for too), and then its summary stored with CALCD set. Failures are reported through the
// notifier and give Failed, with CALCD left as it was or cleared. The caller holds the stock's lock.
// trace: "regen1.csv" for a full recalculation (every row traced), or none.
UpdatePath updateStock(UpdateWay way,
                       Database &table,
                       const StockToUpdate &stock,
                       const TechniqueParameters &parameters,
                       Notifier &notifier,
                       StockRow &row,
                       PriceTableRows &scratch,
                       std::FILE *trace);

// The full recalculation as updateStock runs it (recalculateStock between CALCD cleared and the
// summary stored, the received day moved back after it): true when the stock ends calculated; false
// after a reported failure, or when its pending list could be neither followed nor kept aside (it
// stays in the .tdf, and the stock is not marked calculated while its days wait there).
bool recalculateInFull(Database &table,
                       const StockToUpdate &stock,
                       const TechniqueParameters &parameters,
                       Notifier &notifier,
                       StockRow &row,
                       PriceTableRows &scratch,
                       std::FILE *trace);

} // namespace qb
