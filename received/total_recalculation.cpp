// The total recalculation: the stocks handed out in key order to worker threads, each stock's price
// table, state files and summary worked out on the worker, and the results applied in key order.
#include "received/total_recalculation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/price_rows.h"
#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "analysis/technique_set.h"
#include "analysis/update_failures.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "database/waiting_entries.h"
#include "database/stock_summary.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/file_replacement.h"
#include "platform/notifier.h"
#include "platform/table_def.h"
#include "received/loader_steps.h"
#include "received/queue_file.h"
#include "received/received_files.h"
#include "received/update_failure_words.h"

namespace qb {

namespace {

// A log line or a box that a stock's work produced, kept until the stock's turn comes.
struct Report
{
    bool box = false;
    MessageKind kind = MessageKind::Error;
    std::string caption;
    std::string text;
};

// The boxes of the units a worker runs, kept as reports; the failures of a stock's update in the
// loader's words.
class ReportRecorder final : public Notifier, public UpdateFailureWords
{
public:
    explicit ReportRecorder(std::vector<Report> &reports)
        : reports_(reports)
    {}
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override
    {
        reports_.push_back({true, kind, std::string(caption), std::string(text)});
        return buttons.first();
    }
    void line(std::string text)
    {
        reports_.push_back({false, MessageKind::Error, {}, std::move(text)});
    }
    void word(const UpdateFailureReport &failure,
              std::string_view caption,
              std::string_view text) override
    {
        tellFailure(
            loaderFailureWords(failure),
            caption,
            text,
            [&](const std::string &box, const std::string &said) { error(box, said); },
            [&](const std::string &said) { line(said); });
    }

private:
    std::vector<Report> &reports_;
};

struct StockJob
{
    std::string key;
    StockList list;
    std::optional<StockFiles> files; // none when the key or the code names no file
    std::vector<Report> reports;     // of the preparation on the loader's thread
};

struct StockOutcome
{
    std::vector<Report> reports;
    std::optional<TechniqueSummary> summary; // none after a failure: the row stays as it was
    double lastDay = 0;                      // the last day fed; 0 when none
    std::size_t days = 0;
    bool pendingComplete = true;       // no pending list stays in the stock's .tdf
    std::optional<float> askAgainFrom; // the day its days are asked for again from (a list set aside,
                                       // or damaged records left out)
    std::filesystem::path setAside;    // and the copy of that list
    // A list set aside stays in the .tdf until its days are asked for again: the .tdf to write then,
    // and the stock's lock, held until then.
    std::optional<std::vector<std::uint8_t>> statesAfterSetAside;
    std::unique_ptr<StockLocks::Held> setAsideLock;
};

// What each worker keeps from one stock to the next.
struct WorkerState
{
    explicit WorkerState(const TechniqueParameters &parameters)
        : techniques(parameters)
    {}
    TechniqueSet techniques;
    PriceTableRows scratch;
};

std::vector<StockJob> readJobs(Database &main, const std::filesystem::path &dataDirectory)
{
    std::vector<StockJob> jobs;
    Statement rows(main,
                   std::string("SELECT ABBREVPFO, PFOCODE FROM ") + quoteName(kLoadMainPfoTable)
                       + " ORDER BY ABBREVPFO");
    while (rows.step()) {
        StockJob job;
        job.key = rows.column(0).toText();
        job.list = stockListOf(main, rows.column(1).toText());
        if (const std::optional<std::filesystem::path> qb = stockFilePath(dataDirectory,
                                                                          job.list.code,
                                                                          job.key,
                                                                          ".qb"))
            job.files = stockFilesOf(*qb, job.key);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The price table of a stock that has none, made with its list's alias and directory: the registry
// and the directories are the loader's, so this runs on its thread before the stock is handed out.
void prepareStockTable(StockJob &job, Registry &registry, const std::filesystem::path &dataDirectory)
{
    if (!job.files || std::filesystem::exists(job.files->table))
        return;
    try {
        makeStockPriceTable(dataDirectory, job.files->table, &registry);
    } catch (const std::exception &e) {
        job.reports.push_back(
            {false, {}, {}, "CreateStockTable Exception type " + exceptionKind(e)});
        job.reports.push_back({false, {}, {}, std::string("Error: ") + e.what()});
    }
}

void writeTraceLine(std::FILE *trace, const TechniqueSet &techniques)
{
    if (!trace)
        return;
    const std::string line = techniques.ShortDirectionalMovement().PrintState();
    std::fwrite(line.data(), 1, line.size(), trace);
}

// One stock on a worker: pending days into the table, every day fed, the states saved, the summary.
StockOutcome recalculateStock(const StockJob &job,
                              WorkerState &state,
                              const TotalRecalculationSetup &setup)
{
    StockOutcome outcome;
    ReportRecorder reports(outcome.reports);
    if (!job.files) {
        reports.error("LoadStockTable RecalculateTechniques 4 Error",
                      job.list.code + "\\" + job.key + " does not name a file");
        return outcome;
    }
    const StockFiles &files = *job.files;
    try {
        std::optional<StockLocks::Held> held;
        if (setup.locks)
            held.emplace(setup.locks->lock(job.key));
        if (!std::filesystem::exists(files.table))
            throw FileError(files.table.string() + " could not be made");
        Database table(files.table);
        const StockToUpdate stock{files, setup.dataDirectory, job.key, job.list};
        PendingListOutcome pendingList;
        {
            Transaction transaction(table);
            pendingList = applyPendingList(table, stock, reports);
            outcome.pendingComplete = pendingList.fate == PendingListFate::Applied;
            outcome.askAgainFrom = pendingList.askAgainFrom;
            outcome.setAside = pendingList.aside;
            readPriceRows(table, state.scratch, false);
            transaction.commit();
        }
        const std::vector<PriceRow> &rows = state.scratch.rows;
        const auto firstDated = std::find_if(rows.begin(), rows.end(), [](const PriceRow &row) {
            return row.dated;
        });
        const std::span<const PriceRow> days(firstDated, rows.end());

        UniqueFile trace;
        if (!setup.traceStock.empty() && job.key == setup.traceStock)
            trace = openFile(setup.dataDirectory / kRecalculationTraceFile, "wb");
        TechniqueSet &techniques = state.techniques;
        // One trace line before each day is fed, and one after the last.
        techniques.ResetTechniques();
        writeTraceLine(trace.get(), techniques);
        feedDays(techniques, days, [&](const PriceRow &, const IndicatorRow &) {
            writeTraceLine(trace.get(), techniques);
        });
        trace.reset();

        const float firstDate = days.empty() ? kNoDate : static_cast<float>(days.front().date);
        const float lastDate = days.empty() ? 0.0f
                                            : static_cast<float>(std::trunc(days.back().date));
        // A pending list neither followed nor kept aside stays in its .tdf: the days it still points
        // to would otherwise be lost. One set aside stays until its days are asked for again
        // (dropSetAsideList).
        std::vector<std::uint8_t> states = encodeStateFile(firstDate, lastDate, techniques);
        if (pendingList.fate == PendingListFate::Applied)
            replaceFileAtomically(files.tdf, files.ndf, states, kStatesOnly);
        std::filesystem::remove(files.qb);
        outcome.summary = techniques.Summary();
        outcome.lastDay = days.empty() ? 0.0 : days.back().date;
        outcome.days = days.size();
        if (pendingList.fate == PendingListFate::SetAside) {
            outcome.statesAfterSetAside = std::move(states);
            if (held)
                outcome.setAsideLock = std::make_unique<StockLocks::Held>(std::move(*held));
        }
    } catch (const StockHeld &e) {
        // Its row and pending list stay as they were, and the queue stays for the background worker.
        outcome.pendingComplete = false;
        reports
            .error("LoadStockTable RecalculateTechniques 4 Error",
                   files.table.string() + " " + exceptionText(e)
                       + ". Its days stay pending and the queue stays for the background worker.");
    } catch (const std::exception &e) {
        reports.error("LoadStockTable RecalculateTechniques 4 Error",
                      files.table.string() + " " + exceptionText(e));
    }
    return outcome;
}

// The statement that stores a stock's outcome in its row: CALCD false, the signals and values, and
// with days RECDATE and DAY1 moved back to the day where they are empty (NULL or no day) or lie after
// it: never forward, so that days a download left out are still asked for.
std::string rowUpdateSql(bool withDays)
{
    std::string sql = "UPDATE " + quoteName(kLoadMainPfoTable) + " SET CALCD = 0";
    int parameter = 1;
    for (const char *field : kSummarySignalFields)
        sql += ", " + quoteName(field) + " = " + sqlParameter(parameter++);
    for (const char *field : kSummaryValueFields)
        sql += ", " + quoteName(field) + " = " + sqlParameter(parameter++);
    if (withDays) {
        const std::string day = sqlParameter(parameter++);
        sql += ", " + movedBackSql("RECDATE", day) + ", " + movedBackSql("DAY1", day);
    }
    return sql + " WHERE ABBREVPFO = " + sqlParameter(parameter);
}

// A stock's row as its outcome leaves it: the summary, and the table's last day, or the day its days
// are asked for again from where that lies before it (for an empty table whose pending list was set
// aside, the day the list's states began).
struct StockRowUpdate
{
    std::string key;
    TechniqueSummary summary;
    double day = 0; // 0: RECDATE and DAY1 stay
};

StockRowUpdate rowUpdateOf(const std::string &key, const StockOutcome &outcome)
{
    double day = outcome.lastDay;
    if (outcome.askAgainFrom && (day <= 0 || *outcome.askAgainFrom < day))
        day = *outcome.askAgainFrom;
    return {key, *outcome.summary, day};
}

// A row that cannot be written is logged, and its failure thrown on.
void storeRow(Database &main, const StockRowUpdate &row, LoaderSteps &steps)
{
    const bool withDays = row.day > 0;
    try {
        Statement &update = main.cached(rowUpdateSql(withDays));
        int parameter = 1;
        for (std::int32_t code : row.summary.signalCodes)
            update.bindInteger(parameter++, code);
        for (float value : row.summary.values)
            update.bindDouble(parameter++, static_cast<double>(value));
        if (withDays)
            update.bindDouble(parameter++, row.day);
        update.bind(parameter, Value(row.key));
        update.run();
    } catch (const std::exception &e) {
        steps.DisplayMessage("Exception type " + exceptionKind(e) + " Portfolio Post Error "
                             + row.key);
        steps.DisplayMessage(std::string("Error: ") + e.what());
        throw;
    }
}

// The rows of the stocks done, in one transaction once every worker has ended: no write transaction
// of the loader lasts while it waits for its workers, which may be waiting for stocks' locks. A row
// that cannot be written fails them all: none is stored. Returns the failure's text, empty when every
// row was stored.
std::string storeRows(Database &main, const std::vector<StockRowUpdate> &rows, LoaderSteps &steps)
{
    if (rows.empty())
        return {};
    try {
        Transaction transaction(main);
        for (const StockRowUpdate &row : rows)
            storeRow(main, row, steps);
        faultPoint("total recalculation: rows not saved");
        transaction.commit();
        return {};
    } catch (const std::exception &e) {
        const bool full = std::string(e.what()).find("full") != std::string::npos;
        steps.DisplayMessage(full
                                 ? "Save Changes - The changes could not be saved because there is "
                                   "no disk space available."
                                 : "Save Changes - Unknown error");
        steps.DisplayMessage(std::string("Error: ") + e.what());
        return exceptionText(e);
    }
}

// Drops a pending list that was set aside (writes the stock's new .tdf) once its days are asked for
// again: the stock's row, with its received day moved back in the loader's rows and in mainPFO itself,
// is saved first. The loader's rows reach mainPFO only by the copy back at its end, which a crash, a
// failure or a cancel can keep from happening, and the list's received files go with the queue; until
// the day is saved the list stays, to be set aside again, and the row waits for the others. The
// stock is let go before the list is reported, once, with what became of the day. False when the
// list stays.
bool dropSetAsideList(Database &main,
                      const StockJob &job,
                      StockOutcome &outcome,
                      std::vector<StockRowUpdate> &rows,
                      LoaderSteps &steps,
                      Notifier &boxes)
{
    const StockRowUpdate row = rowUpdateOf(job.key, outcome);
    try {
        Transaction transaction(main);
        storeRow(main, row, steps);
        if (outcome.askAgainFrom)
            moveReceivedDayBack(main, job.key, *outcome.askAgainFrom);
        transaction.commit();
    } catch (const std::exception &e) {
        outcome.setAsideLock.reset();
        rows.push_back(row);
        reportPendingListSetAside(boxes,
                                  job.key,
                                  outcome.setAside,
                                  DayAskedAgain::NotMoved,
                                  exceptionText(e),
                                  job.files->tdf);
        return false;
    }
    faultPoint("total recalculation: received day moved");
    std::string notReplaced;
    try {
        replaceFileAtomically(job.files->tdf, job.files->ndf, *outcome.statesAfterSetAside);
    } catch (const std::exception &e) {
        notReplaced = exceptionText(e);
    }
    outcome.setAsideLock.reset();
    reportPendingListSetAside(boxes,
                              job.key,
                              outcome.setAside,
                              outcome.askAgainFrom ? DayAskedAgain::MovedBack
                                                   : DayAskedAgain::NothingTells);
    if (notReplaced.empty())
        return true;
    // The day is saved: the list that stays is set aside again by the stock's next update.
    boxes.error("LoadStockTable RecalculateTechniques 4 Error",
                job.key + " " + notReplaced + ". The pending list stays in "
                    + job.files->tdf.string() + ".");
    return false;
}

void replay(const std::vector<Report> &reports, LoaderSteps &steps, Notifier &boxes)
{
    for (const Report &report : reports) {
        if (report.box)
            boxes.show(report.kind, report.caption, report.text, Answer::Ok);
        else
            steps.DisplayMessage(report.text);
    }
}

// Once every pending list was followed: the queue goes, and with it the received files of downloads
// that nothing refers to any more; whatever else a queue names is left alone. A queue that cannot be
// read whole is kept aside (keepQueueAside), logged and reported as an error once its lock is let go.
void emptyQueue(Database &main,
                const std::filesystem::path &dataDirectory,
                LoaderSteps &steps,
                Notifier &boxes)
{
    const std::filesystem::path queue = dataDirectory / kQueueFileName;
    std::optional<std::int64_t> damagedAt;
    std::filesystem::path aside;
    std::vector<std::string> failures;
    try {
        // Read before the queue's lock is taken, which no holder keeps while it waits for the main
        // database.
        const std::set<std::filesystem::path> waiting = receivedFilesOfWaitingEntries(main,
                                                                                     dataDirectory);
        const FileLock lock = lockQueue(dataDirectory);
        std::vector<QueueEntry> entries;
        std::int64_t offset = 0;
        const QueueRead read = readQueue(queue, entries, &offset);
        if (read == QueueRead::Damaged) {
            aside = keepQueueAside(queue);
            damagedAt = offset;
        } else if (read == QueueRead::Read) {
            std::filesystem::remove(queue);
        }
        failures = removeUnreferencedReceivedFiles(dataDirectory, waiting).failures;
    } catch (const QueueHeld &e) {
        failures.push_back(exceptionText(e) + ". The queue stays, with its received files.");
    } catch (const std::exception &e) {
        failures.push_back(exceptionText(e));
    }
    if (damagedAt) {
        steps.DisplayMessage(queueDamagedText(*damagedAt));
        boxes.error("LoadStockTable RecalculateTechniques 1 Error", queueKeptAsideText(aside));
    }
    for (const std::string &failure : failures)
        boxes.error("LoadStockTable RecalculateTechniques 1 Error", failure);
}

} // namespace

TotalRecalculationResult recalculateTechniques(Database &main,
                                               Registry &registry,
                                               const TotalRecalculationSetup &setup,
                                               LoaderSteps &steps,
                                               Notifier &boxes)
{
    TotalRecalculationResult result;
    std::vector<StockRowUpdate> rows; // written once the workers have ended
    bool pendingComplete = true;
    bool failed = false;
    // The boxes wait for the user once the run has let every stock go: a stock whose pending list was
    // set aside is held until its turn, while the workers go on.
    HeldReports untold;
    try {
        std::vector<StockJob> jobs = readJobs(main, setup.dataDirectory);
        steps.SetupProgress(static_cast<int>(jobs.size()));
        for (StockJob &job : jobs)
            prepareStockTable(job, registry, setup.dataDirectory);

        // Stocks are handed out in key order; every stock handed out is finished, so the stocks done
        // when the workers end are the first ones.
        std::vector<StockOutcome> outcomes(jobs.size());
        std::vector<char> done(jobs.size(), 0);
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t next = 0;
        unsigned threads = setup.threads ? setup.threads
                                         : std::max(1u, std::thread::hardware_concurrency());
        threads = static_cast<unsigned>(
            std::min<std::size_t>(threads, std::max<std::size_t>(jobs.size(), 1)));
        unsigned working = threads;
        auto work = [&] {
            WorkerState state(setup.parameters);
            for (;;) {
                std::size_t index = 0;
                {
                    const std::lock_guard lock(mutex);
                    if (next == jobs.size() || steps.Terminated())
                        break;
                    index = next++;
                }
                StockOutcome outcome = recalculateStock(jobs[index], state, setup);
                {
                    const std::lock_guard lock(mutex);
                    outcomes[index] = std::move(outcome);
                    done[index] = 1;
                }
                changed.notify_all();
            }
            {
                const std::lock_guard lock(mutex);
                --working;
            }
            changed.notify_all();
        };
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back(work);

        // No further stock is handed out and the workers are joined when the walk ends, or fails.
        struct Joiner
        {
            ~Joiner() { join(); }
            void join()
            {
                {
                    const std::lock_guard lock(mutex);
                    next = count;
                }
                workers.clear();
            }
            std::mutex &mutex;
            std::size_t &next;
            std::size_t count;
            std::vector<std::jthread> &workers;
        } joiner{mutex, next, jobs.size(), workers};

        for (std::size_t index = 0; index < jobs.size(); ++index) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[index] || working == 0; });
                if (!done[index])
                    break;
            }
            StockOutcome &outcome = outcomes[index];
            steps.ShowProgress(static_cast<int>(index + 1));
            replay(jobs[index].reports, steps, untold);
            replay(outcome.reports, steps, untold);
            if (outcome.statesAfterSetAside)
                outcome.pendingComplete
                    = dropSetAsideList(main, jobs[index], outcome, rows, steps, untold);
            else if (outcome.summary)
                rows.push_back(rowUpdateOf(jobs[index].key, outcome));
            pendingComplete = pendingComplete && outcome.pendingComplete;
            result.days += outcome.days;
            ++result.stocks;
            outcome = StockOutcome{};
        }
        result.complete = result.stocks == jobs.size();
    } catch (const std::exception &e) {
        failed = true;
        untold.error("LoadStockTable RecalculateTechniques Error", exceptionText(e));
    }
    untold.passOn(boxes);
    faultPoint("total recalculation: workers ended");
    const std::string notStored = storeRows(main, rows, steps);
    result.rowsStored = notStored.empty();
    if (!result.rowsStored) {
        // The stocks keep their earlier summaries, which the loader marked not calculated as it
        // began; the queue stays, with the received files, and the next recalculation does the work
        // again.
        result.complete = false;
        boxes.error("LoadStockTable RecalculateTechniques Error",
                    "The recalculated stocks could not be stored: " + notStored
                        + ". The stock list keeps its earlier summaries, marked not calculated, and "
                          "the received files stay queued; run the recalculation again.");
    }
    try {
        // The states were saved without a flush each: one flush of the disk for them all, which also
        // puts the tables' new days there before the received files that held them go.
        syncFileSystemOf(setup.dataDirectory);
        // The received files hold nothing the tables lack once every pending list was followed.
        if (!failed && result.complete && pendingComplete)
            emptyQueue(main, setup.dataDirectory, steps, boxes);
    } catch (const std::exception &e) {
        boxes.error("LoadStockTable RecalculateTechniques Error", exceptionText(e));
    }
    return result;
}

} // namespace qb
