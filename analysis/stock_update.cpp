// The choice of a stock's update and its running.
#include "analysis/stock_update.h"

#include <optional>

#include "analysis/full_recalculation.h"
#include "analysis/state_file.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/notifier.h"

namespace qb {

namespace {

// The summary stored with CALCD set and the received day moved back to the table's last day; false
// after a reported failure.
bool storeOutcome(Database &table,
                  const StockToUpdate &stock,
                  const TechniqueSummary &summary,
                  Notifier &notifier,
                  StockRow &row)
{
    // lastDayOf is read inside the try, so a failure to read the table's last day is reported the
    // same way as a failed store.
    try {
        row.storeSummary(summary, lastDayOf(table));
        return true;
    } catch (const std::exception &e) {
        notifier.error("RecalculateStock1 Mainpfo Post Error",
                       stock.abbrevPfo + " " + exceptionText(e));
        return false;
    }
}

} // namespace

UpdateWay chooseUpdateWay(bool calculated, const StockFiles &files)
{
    // Without files.qb there are no saved states to continue, so the result is Recalculate
    // whatever CALCD or the .tdf say.
    if (!std::filesystem::exists(files.qb))
        return UpdateWay::Recalculate;
    const PendingListFile tdf = readPendingListFile(files.tdf);
    // Example: calculated is true, files.qb exists and the .tdf holds no waiting days, so the
    // result is Nothing. With calculated false, the .tdf is still read because its header decides
    // the way.
    if (calculated && !tdf.daysMayWait())
        return UpdateWay::Nothing;
    if (tdf.read == PendingListFile::Read::Missing)
        return UpdateWay::ContinueStates; // nothing pending: the states are checked against the table
    // Only states of the version this program writes are read: another version's records may be laid
    // out otherwise.
    return tdf.header && tdf.header->version == kStateFileVersion ? UpdateWay::ContinueStates
                                                                  : UpdateWay::Recalculate;
}

bool recalculateInFull(Database &table,
                       const StockToUpdate &stock,
                       const TechniqueParameters &parameters,
                       Notifier &notifier,
                       StockRow &row,
                       PriceTableRows &scratch,
                       std::FILE *trace)
{
    // CALCD is cleared before the table can change. If clearing throws, nothing is recalculated
    // and false is returned, with CALCD left as it was.
    try {
        row.clearCalculated();
        faultPoint("recalculation: CALCD cleared");
    } catch (const std::exception &e) {
        notifier.error("RecalculateStock1", stock.abbrevPfo + " " + exceptionText(e));
        return false;
    }
    const std::optional<RecalculatedStock> done
        = recalculateStock(table, stock, parameters, notifier, scratch, trace, [&](float day) {
              row.moveReceivedDayBack(day);
          });
    // A Kept pending list still waits in the .tdf, so the summary is not stored and CALCD stays
    // cleared.
    if (!done || done->pendingList.fate == PendingListFate::Kept)
        return false;
    return storeOutcome(table, stock, done->summary, notifier, row);
}

UpdatePath updateStock(UpdateWay way,
                       Database &table,
                       const StockToUpdate &stock,
                       const TechniqueParameters &parameters,
                       Notifier &notifier,
                       StockRow &row,
                       PriceTableRows &scratch,
                       std::FILE *trace)
{
    // FullRecalculation is the path returned for Recalculate. The ContinueStates case overwrites
    // it with the fallback path that updateStockFromPendingList reports.
    UpdatePath path = UpdatePath::FullRecalculation;
    switch (way) {
    case UpdateWay::Nothing:
        return UpdatePath::AlreadyCalculated;
    case UpdateWay::ContinueStates: {
        const PendingUpdate update = updateStockFromPendingList(table,
                                                                stock,
                                                                parameters,
                                                                notifier,
                                                                [&](float day) {
                                                                    row.moveReceivedDayBack(day);
                                                                });
        if (update.path == UpdatePath::Failed)
            return UpdatePath::Failed;
        // A summary means the saved states were continued. A non-failed result with no summary
        // means they could not be, and the code falls through to a full recalculation.
        if (update.summary)
            return storeOutcome(table, stock, *update.summary, notifier, row) ? update.path
                                                                              : UpdatePath::Failed;
        path = update.path; // the states cannot be continued: the stock is recalculated in full
        break;
    }
    case UpdateWay::Recalculate:
        break;
    }
    // Both Recalculate and a ContinueStates fallback end here; on success the fallback's own path,
    // such as Replay, is returned rather than FullRecalculation.
    return recalculateInFull(table, stock, parameters, notifier, row, scratch, trace)
               ? path
               : UpdatePath::Failed;
}

} // namespace qb
