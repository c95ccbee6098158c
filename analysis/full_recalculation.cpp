// The full recalculation of a stock over its price table and state files.
#include "analysis/full_recalculation.h"

#include <algorithm>
#include <cmath>

#include "analysis/pending_list.h"
#include "analysis/pending_reader.h"
#include "analysis/state_digest.h"
#include "analysis/state_file.h"
#include "analysis/stock_price_table.h"
#include "analysis/update_failures.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/notifier.h"
#include "platform/table.h"

namespace qb {

namespace {

void traceRow(std::FILE *trace, const PriceRow &row, const IndicatorRow &results)
{
    std::fprintf(trace,
                 "%s,%.9g,%.9g,%.9g,%.9g,%d",
                 yyyymmdd(row.date).c_str(),
                 static_cast<double>(row.open),
                 static_cast<double>(row.prices.low),
                 static_cast<double>(row.prices.high),
                 static_cast<double>(row.prices.close),
                 static_cast<int>(row.prices.volume));
    for (float value : results)
        std::fprintf(trace, ",%.9g", static_cast<double>(value));
    std::fputc('\n', trace);
}

// Every row fed and written within one UPDATE (updateIndicatorsInPassing); nullopt, with nothing
// written, when the rows are not all dated and in date order.
std::optional<RecalculatedTable> recalculateInPassing(Database &db, TechniqueSet &techniques)
{
    RecalculatedTable done;
    DayFeeder feeder(techniques);
    const bool inOrder
        = updateIndicatorsInPassing(db, [&](const PriceRow &row, IndicatorRow &results) {
              feeder.feed(row, results);
              if (done.rows++ == 0)
                  done.firstDate = static_cast<float>(row.date);
              done.lastDate = static_cast<float>(std::trunc(row.date));
          });
    if (!inOrder)
        return std::nullopt;
    return done;
}

// Every row read and sorted first: the rows without a date at the table's start are deleted, every
// other row is fed in date order and its twenty columns written (with compareStored, only where the
// stored values differ), each traced to `trace` when given.
RecalculatedTable recalculateSorted(Database &db,
                                    TechniqueSet &techniques,
                                    PriceTableRows &scratch,
                                    bool compareStored,
                                    std::FILE *trace)
{
    readPriceRows(db, scratch, compareStored);
    const std::vector<PriceRow> &rows = scratch.rows;
    std::size_t undated = 0;
    while (undated < rows.size() && !rows[undated].dated)
        deleteRow(db, rows[undated++].rowid);
    const std::span<const PriceRow> days(rows.data() + undated, rows.size() - undated);

    IndicatorWriter writer(db);
    std::size_t at = undated;
    feedDays(techniques, days, [&](const PriceRow &row, const IndicatorRow &results) {
        if (!compareStored || !holdsIndicators(scratch.stored[at], results))
            writer.write(row.rowid, results);
        if (trace)
            traceRow(trace, row, results);
        ++at;
    });

    RecalculatedTable done;
    done.rows = days.size();
    done.deletedRows = undated;
    if (!days.empty()) {
        done.firstDate = static_cast<float>(days.front().date);
        done.lastDate = static_cast<float>(std::trunc(days.back().date));
    }
    return done;
}

// Moves the received day of a stock whose list was set aside back and reports the list, once: false
// when the day could not be moved (the list then stays in the .tdf).
bool askAgainAndReport(const PendingListOutcome &pendingList,
                       const StockToUpdate &stock,
                       Notifier &notifier,
                       const AskAgainFrom &askAgain)
{
    try {
        if (pendingList.askAgainFrom)
            askAgain(*pendingList.askAgainFrom);
    } catch (const std::exception &e) {
        reportPendingListSetAside(notifier,
                                  stock.abbrevPfo,
                                  pendingList.aside,
                                  DayAskedAgain::NotMoved,
                                  exceptionText(e),
                                  stock.files.tdf);
        return false;
    }
    reportPendingListSetAside(notifier,
                              stock.abbrevPfo,
                              pendingList.aside,
                              pendingList.askAgainFrom ? DayAskedAgain::MovedBack
                                                       : DayAskedAgain::NothingTells);
    return true;
}

} // namespace

PendingListOutcome applyPendingList(Database &db, const StockToUpdate &stock, Notifier &notifier)
{
    const StockFiles &files = stock.files;
    try {
        const PendingListFile tdf = readPendingListFile(files.tdf);
        if (tdf.read == PendingListFile::Read::Missing)
            return {};
        if (tdf.read == PendingListFile::Read::NotOpened) {
            UpdateFailureReport failure{UpdateFailure::TdfNotOpened, stock.abbrevPfo};
            failure.file = files.tdf.string();
            reportUpdateFailure(notifier,
                                failure,
                                "File Read Error",
                                files.tdf.string() + " was not able to be opened");
            return {PendingListFate::Kept, std::nullopt, {}};
        }
        if (tdf.header && tdf.header->pendingOffset <= 0.0f)
            return {};
        Transaction listDays(db);
        Table prices(db, kFileTableName);
        prices.Open();
        prices.Last();
        float lastDate = static_cast<float>(prices.getFloat(spSTKDATE));
        std::optional<float> leftOutFrom; // damaged records left out: asked for again from this day
        if (!tdf.listStart) {
            UpdateFailureReport failure{UpdateFailure::ListUnreadable, stock.abbrevPfo};
            failure.firstEntry = true;
            reportUpdateFailure(notifier, failure, "File Read Error", "Unable to read tdf file");
        } else {
            BufferReader in(tdf.list);
            const PendingDaysApplied applied = applyPendingDays(prices,
                                                                notifier,
                                                                stock.dataDirectory,
                                                                in,
                                                                kNoDate,
                                                                lastDate,
                                                                stock.abbrevPfo,
                                                                stock.list);
            if (applied.leftOutAfter) {
                if (const float from = askAgainAfterLeftOut(*applied.leftOutAfter, lastDate);
                    from > 0.0f)
                    leftOutFrom = from;
            }
            if (applied.complete) {
                if (applied.skipped > 0)
                    reportSkippedEntries(notifier,
                                         stock.abbrevPfo,
                                         applied.skipped,
                                         keepPendingListAside(files.tdf));
                listDays.commit();
                return {PendingListFate::Applied, leftOutFrom, {}};
            }
            lastDate = applied.lastDate;
        }
        // The days read before the stop stay; those after it cannot be had from this list, so it is
        // set aside and they are asked for again.
        const PendingListSetAside setAside = setPendingListAside(files.tdf,
                                                                 lastDate,
                                                                 tdf.header ? tdf.header->firstDate
                                                                            : 0.0f);
        listDays.commit();
        std::optional<float> askAgainFrom = setAside.askAgainFrom;
        if (leftOutFrom)
            askAgainFrom = std::min(askAgainFrom.value_or(*leftOutFrom), *leftOutFrom);
        return {PendingListFate::SetAside, askAgainFrom, setAside.aside};
    } catch (const std::exception &e) {
        // Neither followed nor kept aside (no copy could be made): the list stays in the .tdf, to be
        // followed again, and none of its days is taken.
        reportPendingListKept(notifier, stock.abbrevPfo, files.tdf, e);
        return {PendingListFate::Kept, std::nullopt, {}};
    }
}

std::optional<RecalculatedStock> recalculateStock(Database &table,
                                                  const StockToUpdate &stock,
                                                  const TechniqueParameters &parameters,
                                                  Notifier &notifier,
                                                  PriceTableRows &scratch,
                                                  std::FILE *trace,
                                                  const AskAgainFrom &askAgain)
{
    try {
        TechniqueSet techniques(parameters);
        // Saved states of the same settings: most columns will come out as they are, so the stored
        // values are read and only the rows that change are written.
        TechniqueSet saved(parameters);
        StateFileHeader savedHeader;
        const bool mostlyUnchanged = readStateFile(stock.files.qb, savedHeader, saved)
                                     && saved.MatchesSettings(parameters);
        RecalculatedTable done;
        PendingListOutcome pendingList;
        std::vector<std::uint8_t> states;
        {
            const bool callerTransaction = table.inTransaction();
            std::optional<Transaction> transaction(std::in_place, table);
            const std::int64_t untouched = table.changeCount();
            pendingList = applyPendingList(table, stock, notifier);
            try {
                std::optional<RecalculatedTable> inPassing;
                if (!mostlyUnchanged && !trace) {
                    // Within a transaction SQLite keeps a copy of every page the one UPDATE changes, so
                    // that the statement alone could be undone. Where the table is as it was before
                    // (nothing pending) and the caller holds no transaction, the UPDATE runs as a
                    // transaction of its own instead, which needs no copy: the stored digest goes
                    // first, in a commit of its own, so that no saved states pass for the table's
                    // until the new digest is stored. A crash in between leaves a stock that its
                    // next update recalculates in full.
                    const bool alone = !callerTransaction && table.changeCount() == untouched;
                    if (alone) {
                        dropStateDigest(table);
                        transaction->commit();
                        faultPoint("recalculation: digest dropped");
                    }
                    inPassing = recalculateInPassing(table, techniques);
                    if (alone) {
                        if (inPassing)
                            faultPoint("recalculation: columns written");
                        transaction.emplace(table);
                    }
                }
                done = inPassing
                           ? *inPassing
                           : recalculateSorted(table, techniques, scratch, mostlyUnchanged, trace);
                states = encodeStateFile(done.firstDate, done.lastDate, techniques);
                storeStateDigest(table, states);
                transaction->commit();
            } catch (const std::exception &e) {
                transaction.reset(); // rolled back: rows the pending list appended are gone again
                reportUpdateFailure(notifier,
                                    failureFrom(UpdateFailure::TableNotRecalculated,
                                                stock.abbrevPfo,
                                                e),
                                    "RecalculateStock a",
                                    stock.abbrevPfo + " " + exceptionText(e));
                return std::nullopt;
            }
        }
        if (pendingList.fate == PendingListFate::SetAside
            && !askAgainAndReport(pendingList, stock, notifier, askAgain))
            return std::nullopt;
        if (pendingList.fate == PendingListFate::Applied && pendingList.askAgainFrom) {
            // Damaged records were left out: they are asked for again before the list goes.
            try {
                askAgain(*pendingList.askAgainFrom);
            } catch (const std::exception &e) {
                reportPendingListKept(notifier, stock.abbrevPfo, stock.files.tdf, e);
                return std::nullopt;
            }
        }
        faultPoint("recalculation: rows written");
        try {
            saveStateFiles(stock.files, states, pendingList.fate != PendingListFate::Kept);
        } catch (const std::exception &e) {
            reportUpdateFailure(notifier,
                                failureFrom(UpdateFailure::StateFilesNotWritten, stock.abbrevPfo, e),
                                "RecalculateStock1",
                                stock.abbrevPfo + " " + exceptionText(e));
            return std::nullopt;
        }
        faultPoint("recalculation: state files written");
        return RecalculatedStock{techniques.Summary(), pendingList};
    } catch (const std::exception &e) {
        notifier.error("RecalculateStock1", stock.abbrevPfo + " " + exceptionText(e));
        return std::nullopt;
    }
}

} // namespace qb
