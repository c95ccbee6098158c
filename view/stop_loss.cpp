// Reading and storing a stock's stop-loss level.
#include "view/stop_loss.h"

#include <cmath>

#include "database/data_module.h"
#include "platform/errors.h"
#include "view/typed_entries.h"

namespace qb {

std::string stopLossEntryText(TQuillbarrowDataModule &dm, const std::string &abbrevPfo)
{
    Statement level(dm.mainDatabase(), "SELECT STOPLOSS FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    level.bind(":sAbbrevPfo", Value(abbrevPfo));
    // No row for the key gives an empty text, not "0.00".
    if (!level.step())
        return {};
    return entryAmountText(level.column(0).toFloat(), dm.locale());
}

bool StoreStopLoss(TQuillbarrowDataModule &dm, const std::string &abbrevPfo, const std::string &text)
{
    try {
        // An empty text stores NULL. typedMoney throws on a text that is no amount, and the catch
        // below turns that into a shown error.
        const Value level = text.empty() ? Value()
                                         : Value(typedMoney(text, dm.locale()).toDouble());
        // floor drops the time of day before the days are taken off. A now of 45000.7 gives 45000
        // - 60 = 44940.
        const DayNumber slDate = std::floor(dm.clock().now()) - kStopLossDaysBack;
        Statement store(dm.mainDatabase(),
                        "UPDATE mainPFO SET STOPLOSS = :cuStopLoss, SLDATE = :dtSlDate WHERE "
                        "ABBREVPFO = :sAbbrevPfo");
        store.bind(":cuStopLoss", level)
            .bind(":dtSlDate", Value(slDate))
            .bind(":sAbbrevPfo", Value(abbrevPfo));
        // Zero changed rows means no stock has that key, which is reported like any other failure.
        if (store.run() == 0)
            throw DatabaseError("Unable to locate " + abbrevPfo);
        return true;
    } catch (const std::exception &e) {
        dm.notifier().error("Error Creating Stop Loss", exceptionText(e));
        return false;
    }
}

} // namespace qb
