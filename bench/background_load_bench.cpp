// The background worker over a queued reply of 500 stocks with 20 received days each (pending lists
// into one received file), against the data module's own update (AddToStock1IfReqd) of the same
// stocks from the same files. Each pass starts from the same copy: 120 calculated days per stock,
// the pending lists, the received file and the queue. Counters: received day rows per second of each
// way, and the worker's rate as a share of the update's. And the worker's run when the file's decode
// did not end (a download killed after its price data), so that it takes the file in again once the
// pending lists are followed, against the same run without: the cost of finding every entry's days in
// the tables.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "database/waiting_entries.h"
#include "received/background_worker.h"
#include "received/queue_file.h"
#include "replies/reply_builder.h"

namespace {

using namespace qb;
namespace fs = std::filesystem;

// Each stock's table holds only the first kHeldDays of its history; the other kReceivedDays reach
// it only through the received file, so both ways have exactly 20 days per stock to add.
constexpr int kStocks = 500;
constexpr std::size_t kHeldDays = 120;
constexpr std::size_t kReceivedDays = 20;
constexpr std::int8_t kAsxService = 2; // the ASX list of a new data module

// Weekdays from a Monday, a random walk of prices.
std::vector<PriceFileRow> history(int seed)
{
    std::vector<PriceFileRow> days;
    // The starting price runs from 5 to 21 with the seed, so the stocks differ in level as well as
    // in path.
    double price = 5 + seed % 17;
    double date = 45019; // a Monday
    // Each seed gives its own fixed walk, so every run and both benchmarks build the same data.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
    while (days.size() < kHeldDays + kReceivedDays) {
        // A xorshift step; from a nonzero start the state never becomes zero, so the walk never
        // stalls.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // state % 2001 spans 0 to 2000, so the daily move runs from -1000/50000 = -2% to
        // +1000/50000 = +2%, in steps of 0.002%.
        const double move = (static_cast<double>(state % 2001) - 1000) / 50000;
        // The floor keeps prices positive through any run of falls.
        price = std::max(0.05, price * (1 + move));
        // Rounded to three decimals; all four prices of the row derive from this close, two of
        // them 1% either side of it, and the volume falls between 10000 and 99999.
        const double close = std::round(price * 1000) / 1000;
        days.push_back({"",
                        date,
                        close,
                        close * 0.99,
                        close * 1.01,
                        close,
                        static_cast<std::int32_t>(10000 + state % 90000)});
        // An offset of 4 from the starting Monday is a Friday, so the step jumps the weekend:
        // 45023 goes to 45026, the next Monday.
        date += std::fmod(date - 45019, 7) == 4 ? 3 : 1;
    }
    return days;
}

class QueuedReply
{
public:
    QueuedReply()
    {
        TQuillbarrowDataModule &dm = *module_.dm;
        replies::ReplyBuilder reply;
        reply.header(5, 1).service("ASX", kAsxService, "", {}, 45000);
        for (int i = 0; i < kStocks; ++i)
            reply.stock(abbrev(i), "", 0);
        reply.endStockList().endCatalogue().priceSection(kAsxService);
        std::vector<std::vector<DayRecord>> received(kStocks);
        for (int i = 0; i < kStocks; ++i) {
            const std::vector<PriceFileRow> days = history(i);
            const std::string key = abbrev(i) + "ASX";
            Table &mainPfo = dm.MainPFOTable;
            mainPfo.Append();
            mainPfo.FieldByName("ABBREVPFO").setString(key);
            mainPfo.FieldByName("PFOCODE").setString("ASX");
            mainPfo.Post();
            // The stock's file set is derived from its .qb path; its .tdf carries the pending list
            // appended below, and table is the price database the held days go into.
            const StockFiles files
                = stockFilesOf(*stockFilePath(dm.sDataDirectory, "ASX", key, ".qb"), key);
            dm.CreateStockTable(files.table.string());
            // Only the held days are written and recalculated here; the received days stay out of
            // the table.
            writePriceRows(dm.Stock1.database(), std::span(days).first(kHeldDays));
            dm.Stock1.Close();
            dm.RecalculateStock1(key, files.qb.string());
            // Days 120 to 139 become the stock's received block, narrowed to float DayRecords in
            // date, open, close, low, high, volume order.
            for (std::size_t d = kHeldDays; d < days.size(); ++d)
                received[static_cast<std::size_t>(i)].push_back({static_cast<float>(days[d].date),
                                                                 static_cast<float>(days[d].open),
                                                                 static_cast<float>(days[d].close),
                                                                 static_cast<float>(days[d].low),
                                                                 static_cast<float>(days[d].high),
                                                                 days[d].volume});
            reply.prices(abbrev(i), received[static_cast<std::size_t>(i)]);
            stocks_.push_back({key, files});
        }
        reply.endPriceSection().endPrices();
        const fs::path file = dir() / "rec.rvb";
        std::FILE *out = std::fopen(file.c_str(), "wb");
        std::fwrite(reply.bytes().data(), 1, reply.bytes().size(), out);
        std::fclose(out);
        // One pending entry per stock points into the same received file at that stock's block
        // offset; entries()[i] matches stocks_[i] because the price blocks were added in stock
        // order.
        for (std::size_t i = 0; i < stocks_.size(); ++i)
            appendPendingEntry(stocks_[i].files.tdf,
                               dir(),
                               file,
                               static_cast<std::int32_t>(reply.entries()[i].offset));
        // The file is queued only after every pending list names it.
        queueReceivedFile(dir(), "rec.rvb");
        dm.Stock1.Close();
        // The prepared directory is copied aside once; restore() copies it back before each timed
        // run, so every run starts from the same files.
        fs::copy(dir(), saved(), fs::copy_options::recursive);
    }

    ~QueuedReply()
    {
        std::error_code ignored;
        // The error_code overload is used so that a failed removal cannot throw out of the
        // destructor.
        fs::remove_all(saved(), ignored);
    }
    // Copying is refused because two copies would both remove the same saved directory.
    QueuedReply(const QueuedReply &) = delete;
    QueuedReply &operator=(const QueuedReply &) = delete;

    // Back to the files as the download left them.
    void restore()
    {
        module_.dm->Stock1.Close();
        // Only the ASX stock directory and the two top-level files are copied back; the module's
        // own database is set back by the statement below instead.
        fs::copy(saved() / "ASX",
                 dir() / "ASX",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char *name : {"rec.rvb", kQueueFileName})
            fs::copy_file(saved() / name, dir() / name, fs::copy_options::overwrite_existing);
        // Write-ahead side files left by the previous run would not match the restored tables, so
        // they are deleted.
        for (const Stock &stock : stocks_)
            for (const char *side : {"-wal", "-shm"})
                fs::remove(stock.files.table.string() + side);
        // CALCD is cleared on every mainPFO row, so each run starts with the same value for every
        // stock whichever way ran before.
        module_.db().exec("UPDATE mainPFO SET CALCD = 0");
    }

    // The received file's decode did not end.
    void leaveDecodeUnfinished() { recordUnfinishedDecode(module_.db(), "rec.rvb"); }

    void runWorker()
    {
        BackgroundLoad worker(*module_.dm);
        // The token of a fresh stop_source is never asked to stop, so Execute runs to its end.
        worker.Execute(std::stop_source().get_token());
    }
    bool updateAll()
    {
        // Stops at the first stock whose update fails, leaving the rest unprocessed.
        for (const Stock &stock : stocks_)
            if (!module_.dm->AddToStock1IfReqd(stock.key, stock.files.qb.string()))
                return false;
        return true;
    }

private:
    struct Stock
    {
        std::string key;
        StockFiles files;
    };
    static std::string abbrev(int i) { return std::string("S").append(std::to_string(1000 + i)); }
    const fs::path &dir() const { return module_.dir(); }
    // A sibling of the module directory rather than a subdirectory of it, so that copying the
    // directory into it does not copy the copy as well.
    fs::path saved() const
    {
        fs::path saved = dir();
        saved += "-saved";
        return saved;
    }

    bench::BenchDataModule module_{45000};
    std::vector<Stock> stocks_;
};

void BM_WorkerAgainstUpdate(benchmark::State &state)
{
    QueuedReply reply;
    double workerSeconds = 0, updateSeconds = 0;
    for (auto _ : state) {
        reply.restore();
        auto start = std::chrono::steady_clock::now();
        reply.runWorker();
        // The worker's time is held back until the update has also succeeded, so a failed pass
        // adds to neither total.
        const double worker
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        reply.restore();
        start = std::chrono::steady_clock::now();
        if (!reply.updateAll()) {
            state.SkipWithError("an update failed");
            return;
        }
        updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                             .count();
        workerSeconds += worker;
        // Only the worker's time is reported as the iteration time; the update's time feeds the
        // counters alone.
        state.SetIterationTime(worker);
    }
    // With 3 iterations this is 500 x 20 x 3 = 30000 received rows for each way.
    const double rows = static_cast<double>(kStocks * kReceivedDays)
                        * static_cast<double>(state.iterations());
    state.counters["worker_rows_per_s"] = rows / workerSeconds;
    state.counters["update_rows_per_s"] = rows / updateSeconds;
    // Update time over worker time: a value above 1 means the worker was faster.
    state.counters["ratio"] = updateSeconds / workerSeconds;
}
BENCHMARK(BM_WorkerAgainstUpdate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WorkerTakingTheFileInAgain(benchmark::State &state)
{
    QueuedReply reply;
    const auto timed = [&](bool unfinished) {
        reply.restore();
        // The mark goes in after the restore, just before the timed run.
        if (unfinished)
            reply.leaveDecodeUnfinished();
        const auto start = std::chrono::steady_clock::now();
        reply.runWorker();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double plainSeconds = 0, againSeconds = 0;
    for (auto _ : state) {
        plainSeconds += timed(false);
        // Each iteration times a plain run and then a taken-in-again run, and reports only the
        // latter as its time.
        const double again = timed(true);
        againSeconds += again;
        state.SetIterationTime(again);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainSeconds / runs * 1000;
    state.counters["taken_in_again_ms"] = againSeconds / runs * 1000;
    // The amount above 1 is the share of extra time that finding every entry's days in the tables
    // costs.
    state.counters["ratio"] = againSeconds / plainSeconds;
}
BENCHMARK(BM_WorkerTakingTheFileInAgain)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
