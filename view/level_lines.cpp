// Storing a dropped Stop Loss or Start Gain line.
#include "view/level_lines.h"

#include "database/data_module.h"
#include "graph/graph_traces.h"
#include "graph/trace.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/guarded.h"

namespace qb {
namespace {

// What tells the two lines apart: their graph operations, columns and texts.
struct LevelLine
{
    // Pointers to members of qGraphTraces, called on the traces passed in. get fills the date and
    // level under the dropped line, and a null result is treated as "not found". set redraws the
    // line at the given date and level.
    qTrace *(qGraphTraces::*get)(double &, float &);
    qTrace *(qGraphTraces::*set)(double, float);
    const char *level, *date;
    const char *notFoundCaption, *notFoundText, *missingCaption;
};

constexpr LevelLine kStopLoss{&qGraphTraces::GetStopLoss,
                              &qGraphTraces::SetStopLoss,
                              "STOPLOSS",
                              "SLDATE",
                              "Unable to save Stop Loss",
                              "Error Retrieving stoploss from graph",
                              "Unable to add Stoploss"};
constexpr LevelLine kStartGain{&qGraphTraces::GetStartGain,
                               &qGraphTraces::SetStartGain,
                               "STARTGAIN",
                               "SGDATE",
                               "Unable to save Start Gain",
                               "Error Retrieving Start Gain from graph",
                               "Unable to add Startgain"};

} // namespace

void StoreDroppedLevelLine(TQuillbarrowDataModule &dm,
                           qGraphTraces &traces,
                           const qTrace &line,
                           const std::string &abbrevPfo)
{
    Notifier &notifier = dm.notifier();
    // Any description that does not start with "Stop Loss" is handled as the Start Gain line.
    const LevelLine &kind = line.Description.starts_with("Stop Loss") ? kStopLoss : kStartGain;
    guarded(notifier, "Error Loading Startgain/Stoploss", [&] {
        double date = 0;
        float level = 0;
        if (!(traces.*kind.get)(date, level)) {
            notifier.error(kind.notFoundCaption, kind.notFoundText);
            return;
        }
        Database &db = dm.mainDatabase();
        // The column names come only from the two constants above. The concatenated SQL therefore
        // reads either STOPLOSS and SLDATE or STARTGAIN and SGDATE.
        Statement stored(db,
                         std::string("SELECT ") + kind.level + ", " + kind.date
                             + " FROM mainPFO WHERE ABBREVPFO = :sKey");
        stored.bind(":sKey", Value(abbrevPfo));
        // The stock has no row, so nothing is written and the line is left where it was dropped.
        if (!stored.step()) {
            notifier.error(kind.missingCaption, "Unable to locate tree description in database");
            return;
        }
        if (date == 0) {
            // Dropped off the records: the line shows the level stored before.
            const float storedLevel = static_cast<float>(stored.columnDouble(0));
            const double storedDate = stored.columnDouble(1);
            // Both stored values are copied out before reset ends the row, and nothing is written
            // to the database.
            stored.reset();
            (traces.*kind.set)(storedDate, storedLevel);
            return;
        }
        // The select is ended before the UPDATE runs on the same row.
        stored.reset();
        // The level is passed through Currency, and the line is redrawn at the amount actually
        // stored rather than the raw dropped float, so the graph and the row agree.
        const double amount = Currency::fromDouble(level).toDouble();
        Statement(db,
                  std::string("UPDATE mainPFO SET ") + kind.level + " = :cLevel, " + kind.date
                      + " = :dDate WHERE ABBREVPFO = :sKey")
            .bind(":cLevel", Value(amount))
            .bind(":dDate", Value(date))
            .bind(":sKey", Value(abbrevPfo))
            .run();
        (traces.*kind.set)(date, static_cast<float>(amount));
    });
}

} // namespace qb
