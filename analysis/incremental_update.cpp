// Scanning the pending days, the week the states end in, and appending the days from the states.
#include "analysis/incremental_update.h"

#include <cmath>
#include <string>

#include "analysis/pending_list.h"
#include "analysis/price_rows.h"
#include "analysis/state_digest.h"
#include "analysis/state_file.h"
#include "analysis/stock_price_table.h"
#include "analysis/update_failures.h"
#include "platform/binary_io.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/file_replacement.h"
#include "platform/notifier.h"
#include "platform/table_def.h"

namespace qb {

namespace {

PendingListRead followList(const PendingListSource &list,
                           const std::function<DayAction(const DayRecord &)> &onDay)
{
    BufferReader entries(list.list);
    return followPendingList(entries,
                             list.dataDirectory,
                             list.abbrevPfo,
                             list.stockList,
                             list.notifier,
                             onDay);
}

// True when the states end on the table's last row: its day, and the twenty values it was written with.
bool statesEndOnTable(Database &db, const TechniqueSet &techniques, float lastFed)
{
    if (lastFed != lastDayOf(db))
        return false;
    static const std::string sql = [] {
        std::string columns;
        for (int column : kIndicatorColumns) {
            columns += columns.empty() ? "" : ", ";
            columns += quoteName(stockPriceTableDef().fields[static_cast<std::size_t>(column)].name);
        }
        return "SELECT " + columns + " FROM " + quoteName(kFileTableName)
               + " ORDER BY STKDATE DESC, rowid DESC LIMIT 1";
    }();
    Statement &last = db.cached(sql);
    if (!last.step())
        return true; // an empty table: nothing to compare
    IndicatorRow row{};
    bool stored = true;
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        stored = stored && !last.columnIsNull(static_cast<int>(i));
        row[i] = static_cast<float>(last.columnDouble(static_cast<int>(i)));
    }
    last.reset();
    return stored && techniques.LastResultsAre(row);
}

} // namespace

const char *updatePathText(UpdatePath path)
{
    switch (path) {
    case UpdatePath::Failed:
        return "failed";
    case UpdatePath::AlreadyCalculated:
        return "already calculated";
    case UpdatePath::FullRecalculation:
        return "full recalculation";
    case UpdatePath::NothingPending:
        return "nothing pending";
    case UpdatePath::Incremental:
        return "incremental";
    case UpdatePath::ReplayStatesUnusable:
        return "recalculated: the saved states cannot be used";
    case UpdatePath::ReplaySettingsChanged:
        return "recalculated: the technique parameters changed";
    case UpdatePath::ReplayOverlap:
        return "recalculated: received days overlap the stored ones";
    }
    return "?";
}

PendingDaysScan scanPendingDays(const PendingListSource &list, float lastFed)
{
    PendingDaysScan scan;
    float previous = lastFed;
    const PendingListRead read = followList(list, [&](const DayRecord &day) {
        ++scan.days;
        if (!(day.date > previous))
            scan.continuesStates = false;
        previous = day.date;
        return DayAction::Next;
    });
    scan.read = read.complete;
    scan.skipped = read.skipped;
    scan.leftOutAfter = read.leftOutAfter;
    return scan;
}

WeeklyBar weekOfDay(Database &db, float lastFed)
{
    WeeklyBar week;
    if (!(lastFed > 0.0f))
        return week;
    Statement &rows = db.cached("SELECT STKDATE, LOW, HIGH, VOLUME FROM " + quoteName(kFileTableName)
                                + " WHERE STKDATE >= ?1 AND STKDATE <= ?2 ORDER BY STKDATE");
    rows.bindDouble(1, weekEnd(lastFed) - 6).bindDouble(2, lastFed);
    while (rows.step()) {
        week.add(rows.columnDouble(0),
                 {static_cast<float>(rows.columnDouble(1)),
                  static_cast<float>(rows.columnDouble(2)),
                  0.0f,
                  static_cast<std::int32_t>(rows.columnInteger(3))});
    }
    rows.reset();
    return week;
}

ContinuedDays appendPendingDays(Database &db,
                                TechniqueSet &techniques,
                                const PendingListSource &list,
                                float lastFed,
                                std::size_t dayCount)
{
    ContinuedDays done;
    done.lastDate = lastFed;
    if (dayCount == 0)
        return done;
    WeeklyBar week = weekOfDay(db, lastFed);
    Statement &insert = db.cached(stockPriceInsertSql());
    bool first = !(lastFed > 0.0f);
    IndicatorRow results{};
    RecordingNotifier reportedByTheScan;
    const PendingListSource quiet{list.list,
                                  list.dataDirectory,
                                  list.abbrevPfo,
                                  list.stockList,
                                  reportedByTheScan};
    followList(quiet, [&](const DayRecord &r) {
        const double open = storedPrice(r.open), low = storedPrice(r.low),
                     high = storedPrice(r.high), close = storedPrice(r.close);
        const DayPrices day{static_cast<float>(low),
                            static_cast<float>(high),
                            static_cast<float>(close),
                            r.volume};
        week.add(r.date, day);
        techniques.CalcTechniques(first, day, week, results);
        first = false;
        insert.bindDouble(1 + spSTKDATE, r.date)
            .bindDouble(1 + spOPEN, open)
            .bindDouble(1 + spLOW, low);
        insert.bindDouble(1 + spHIGH, high)
            .bindDouble(1 + spCLOSE, close)
            .bindInteger(1 + spVOLUME, r.volume);
        for (std::size_t i = 0; i < kTechniqueCount; ++i)
            insert.bindDouble(1 + kIndicatorColumns[i], results[i]);
        for (int column : kZeroColumns)
            insert.bindDouble(1 + column, 0.0);
        insert.run();
        if (done.days++ == 0)
            done.firstDay = r.date;
        done.lastDate = static_cast<float>(std::trunc(r.date));
        return done.days == dayCount ? DayAction::Stop : DayAction::Next;
    });
    if (done.days != dayCount)
        throw FileError("The pending list could not be read a second time");
    return done;
}

namespace {

// One attempt of updateStockFromPendingList: nullopt when another program brought the stock up to date
// between the reading of its states and this attempt's write.
std::optional<PendingUpdate> attemptUpdate(Database &table,
                                           const StockToUpdate &stock,
                                           const TechniqueParameters &parameters,
                                           Notifier &notifier,
                                           const AskAgainFrom &askAgain)
{
    const StockFiles &files = stock.files;
    // A missing .tdf is an empty list (a crash may have come before its first writing).
    const PendingListFile tdf = readPendingListFile(files.tdf);

    TechniqueSet techniques(parameters);
    StateFileHeader saved;
    const std::optional<std::vector<std::uint8_t>> qb = readStateFileBytes(files.qb);
    if ((tdf.read != PendingListFile::Read::Missing && !tdf.listStart) || !qb
        || !stateDigestMatches(table, *qb) || !readStates(*qb, saved, techniques)
        || !statesEndOnTable(table, techniques, saved.lastDate))
        return PendingUpdate{UpdatePath::ReplayStatesUnusable, std::nullopt};
    if (!techniques.MatchesSettings(parameters))
        return PendingUpdate{UpdatePath::ReplaySettingsChanged, std::nullopt};

    const PendingListSource list{tdf.list,
                                 stock.dataDirectory,
                                 stock.abbrevPfo,
                                 stock.list,
                                 notifier};
    if (tdf.list.empty()) {
        // The states describe the table: the summary is theirs (it may not have been stored yet), and
        // a .tdf that a crash left behind the .qb is brought level (its list is empty).
        if (readStateFileBytes(files.tdf) != qb)
            replaceFileAtomically(files.tdf, files.ndf, *qb, kStatesOnly);
        return PendingUpdate{UpdatePath::NothingPending, techniques.Summary()};
    }
    // The list's own reports wait until this update is known to go on with it: a full recalculation
    // reads the list again and reports them itself.
    HeldReports scanReports;
    const PendingDaysScan scan = scanPendingDays(PendingListSource{tdf.list,
                                                                   stock.dataDirectory,
                                                                   stock.abbrevPfo,
                                                                   stock.list,
                                                                   scanReports},
                                                 saved.lastDate);
    if (!scan.continuesStates)
        return PendingUpdate{UpdatePath::ReplayOverlap, std::nullopt};
    scanReports.passOn(notifier);

    // A list that stops early gives the days read before the stop and is set aside with them. The
    // entries skipped in a list read to its end are dropped with it: it is kept aside first.
    const bool stopsEarly = !scan.read;
    if (!stopsEarly && scan.skipped > 0)
        reportSkippedEntries(notifier,
                             stock.abbrevPfo,
                             scan.skipped,
                             keepPendingListAside(files.tdf));

    faultPoint("update: days read");
    ContinuedDays done;
    std::optional<PendingListSetAside> setAside;
    std::vector<std::uint8_t> states;
    {
        Transaction transaction(table);
        if (!stateDigestMatches(table, *qb))
            return std::nullopt; // the states read are no longer the table's
        bool settingAside = false;
        try {
            done = appendPendingDays(table, techniques, list, saved.lastDate, scan.days);
            if (stopsEarly) {
                settingAside = true;
                setAside = setPendingListAside(files.tdf, done.lastDate, tdf.header->firstDate);
                settingAside = false;
            }
            const float firstDate = saved.lastDate > 0.0f ? saved.firstDate : done.firstDay;
            // The new .tdf holds the states that the table now ends on, and no pending list.
            states = encodeStateFile(firstDate, done.lastDate, techniques);
            storeStateDigest(table, states);
            transaction.commit();
        } catch (const std::exception &e) {
            transaction.rollback();
            if (settingAside)
                reportPendingListKept(notifier, stock.abbrevPfo, files.tdf, e);
            else
                reportUpdateFailure(notifier,
                                    failureFrom(UpdateFailure::DayNotAppended, stock.abbrevPfo, e),
                                    "Append Record Error",
                                    stock.abbrevPfo + " AppendRecord " + exceptionText(e));
            return PendingUpdate{UpdatePath::Failed, std::nullopt};
        }
    }
    if (setAside) {
        // The list set aside is reported once, with what became of the stock's received day.
        try {
            if (setAside->askAgainFrom)
                askAgain(*setAside->askAgainFrom);
        } catch (const std::exception &e) {
            reportPendingListSetAside(notifier,
                                      stock.abbrevPfo,
                                      setAside->aside,
                                      DayAskedAgain::NotMoved,
                                      exceptionText(e),
                                      files.tdf);
            return PendingUpdate{UpdatePath::Failed, std::nullopt};
        }
        reportPendingListSetAside(notifier,
                                  stock.abbrevPfo,
                                  setAside->aside,
                                  setAside->askAgainFrom ? DayAskedAgain::MovedBack
                                                         : DayAskedAgain::NothingTells);
    }
    if (scan.leftOutAfter) {
        // The damaged records left out are asked for again, from the day before the earliest, before
        // the list leaves the .tdf.
        const float from = askAgainAfterLeftOut(*scan.leftOutAfter, saved.lastDate);
        try {
            if (from > 0.0f)
                askAgain(from);
        } catch (const std::exception &e) {
            reportPendingListKept(notifier, stock.abbrevPfo, files.tdf, e);
            return PendingUpdate{UpdatePath::Failed, std::nullopt};
        }
    }
    faultPoint("update: rows written");
    saveStateFiles(files, states, true);
    faultPoint("update: state files written");
    return PendingUpdate{UpdatePath::Incremental, techniques.Summary()};
}

} // namespace

PendingUpdate updateStockFromPendingList(Database &table,
                                         const StockToUpdate &stock,
                                         const TechniqueParameters &parameters,
                                         Notifier &notifier,
                                         const AskAgainFrom &askAgain)
{
    // The write waits for another program's update of the stock; when that changed the table, this
    // one starts again from the files it left, as a single run would have gone on.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (std::optional<PendingUpdate> done
            = attemptUpdate(table, stock, parameters, notifier, askAgain))
            return *done;
    return {UpdatePath::ReplayStatesUnusable, std::nullopt};
}

} // namespace qb
