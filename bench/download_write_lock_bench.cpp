// The main database's write lock during a download that meets stored days again. The 40 ASX histories
// of ../shared/data are imported without their last 30 days (each a stock of the ASX list whose DAY1
// is its first day) and recalculated; the download's reply carries the catalogue and the full
// histories (about 3 MB), so that most of its entries take the old-data path: the stock's table
// written and recalculated. The reply is decoded in blocks as the receive loop hands them over, then
// delisted and reconciled. Counters: the longest stretch the write lock was held, counting holds less
// than 1 ms apart as one (a writer that waits for the lock retries only every millisecond or more),
// the longest single hold, and the seconds held in all, beside the run's own seconds. Beside the same
// download, another program's writer takes the lock every 20 ms: its longest wait, and how often it
// gave up after the busy timeout ("database is locked").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "link/internet_download.h"
#include "link/record_buffer.h"
#include "platform/database.h"
#include "replies/reply_builder.h"
#include "replies/reply_cuts.h"
#include "reply_decoder_support.h"
#include "shared_data_support.h"
#include "write_lock_support.h"

namespace {

using namespace qb;
namespace fs = std::filesystem;

constexpr std::size_t kDaysNotImported = 30;
constexpr std::int8_t kAsxService = 2; // the ASX list of a new data module
constexpr auto kWaiterRetry = std::chrono::milliseconds(1);
constexpr auto kOtherWriterPause = std::chrono::milliseconds(20);

// The imported and recalculated stocks, kept as copies that every run starts from, and the reply. Made
// only when the shared histories are there.
class StoredDaysDownload
{
public:
    StoredDaysDownload()
    {
        std::vector<fs::path> files;
        for (const fs::directory_entry &entry : fs::directory_iterator(bench::history("asx")))
            if (entry.path().extension() == ".csv")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        replies::ReplyBuilder reply;
        reply.header(5, 1).service("ASX", kAsxService, "ASX", {}, 0);
        std::vector<std::vector<DayRecord>> histories;
        for (const fs::path &file : files) {
            const std::vector<PriceFileRow> rows = readPriceFile(file);
            importWithoutLastDays(rows);
            std::vector<DayRecord> days;
            std::transform(rows.begin(), rows.end(), std::back_inserter(days), receivedDay);
            histories.push_back(std::move(days));
            reply.stock(rows.front().abbreviation, rows.front().abbreviation, 0);
        }
        reply.endStockList().endCatalogue().priceSection(kAsxService);
        for (std::size_t i = 0; i < stocks_.size(); ++i)
            reply.prices(stocks_[i].abbrev, histories[i]);
        reply.endPriceSection().endPrices();
        bytes_ = reply.bytes();
        std::ofstream(receivedFile(), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes_.data()),
                   static_cast<std::streamsize>(bytes_.size()));
        blocks_ = replies::cutEvery(bytes_, kLargeReplyLimit);
        for (const Stock &stock : stocks_)
            if (!dm().RecalculateStock1(stock.abbrev + "ASX", stock.files.qb.string()))
                std::abort();
        dm().Stock1.Close();
        for (const Stock &stock : stocks_)
            for (const fs::path &file : {stock.files.table, stock.files.qb, stock.files.tdf})
                fs::copy_file(file, saved(file));
        module_.db().exec("VACUUM INTO '" + (module_.dir() / "start.sqlite").string() + "'");
    }

    std::size_t replyBytes() const { return bytes_.size(); }

    // Back to the stocks as the import and the recalculation left them, with no queue.
    void reset()
    {
        for (const Stock &stock : stocks_) {
            for (const fs::path &file : {stock.files.table, stock.files.qb, stock.files.tdf}) {
                for (const char *side : {"-wal", "-shm"})
                    fs::remove(file.string() + side);
                fs::copy_file(saved(file), file, fs::copy_options::overwrite_existing);
            }
            fs::remove(stock.files.ndf);
        }
        fs::remove(module_.dir() / "activerec.fil");
        module_.db().exec("ATTACH '" + (module_.dir() / "start.sqlite").string()
                          + "' AS start; DELETE FROM mainPFO; INSERT INTO mainPFO SELECT * FROM "
                            "start.mainPFO; DELETE FROM PFOList; INSERT INTO PFOList SELECT * "
                            "FROM start.PFOList; DETACH start");
    }

    // The reply's blocks decoded as a download's, then the delisting check and the reconciliation.
    bool download()
    {
        ReplyDecoder decoder(dm(), host_);
        decoder.sReceivedFileName = receivedFile().string();
        decoder.CreateTechniques();
        const bool ok = !decodeBlocks(decoder, blocks_) && !decoder.bDaysLeftOut()
                        && FollowUpReply(dm(),
                                         decoder,
                                         receivedFile().string(),
                                         nullptr,
                                         [](const std::string &) {});
        decoder.FreeTechniques();
        return ok;
    }

    bench::WriteLockWatch &watch() { return watch_; }
    fs::path mainDatabase() const { return module_.dir() / "Quillbarrow.db"; }

private:
    struct Stock
    {
        std::string abbrev;
        StockFiles files;
    };

    TQuillbarrowDataModule &dm() { return *module_.dm; }
    fs::path receivedFile() const { return module_.dir() / "20200101120000.rvb"; }
    fs::path saved(const fs::path &file) const
    {
        return module_.dir() / "saved" / file.filename();
    }

    // The stock's row and price table as an import of its price file leaves them, without its last
    // days.
    void importWithoutLastDays(const std::vector<PriceFileRow> &rows)
    {
        const std::span<const PriceFileRow> stored(rows.begin(), rows.end() - kDaysNotImported);
        const std::string &abbrev = rows.front().abbreviation;
        const std::string key = abbrev + "ASX";
        Stock stock{abbrev, stockFilesOf(*stockFilePath(module_.dir(), "ASX", key, ".qb"), key)};
        Table &mainPfo = dm().MainPFOTable;
        mainPfo.Append();
        mainPfo.FieldByName("ABBREVPFO").setString(key);
        mainPfo.FieldByName("PFOCODE").setString("ASX");
        mainPfo.FieldByName("ABBREV").setString(abbrev);
        mainPfo.FieldByName("DESCRIP").setString(abbrev);
        mainPfo.FieldByName("CALCD").setBool(false);
        mainPfo.FieldByName("DAY1").setDateTime(stored.front().date);
        mainPfo.FieldByName("RECDATE").setDateTime(stored.back().date);
        mainPfo.FieldByName("PRICE").setFloat(stored.back().close);
        mainPfo.Post();
        if (!dm().CreateStockTable(stock.files.table.string()))
            std::abort();
        writePriceRows(dm().Stock1.database(), stored);
        dm().Stock1.Close();
        fs::create_directories(saved(stock.files.table).parent_path());
        stocks_.push_back(std::move(stock));
    }

    bench::WriteLockWatch watch_; // before the data module, whose connections it watches
    bench::BenchDataModule module_{dayNumberFromDate(2020, 1, 1) + 0.5};
    bench::QuietDecoderHost host_;
    std::vector<Stock> stocks_;
    std::vector<std::uint8_t> bytes_;
    replies::Blocks blocks_;
};

StoredDaysDownload &storedDaysDownload()
{
    static StoredDaysDownload instance;
    return instance;
}

// Another program's writer on its own connection: it takes the write lock, waiting for it as long as
// the busy timeout lets it, and gives it back at once, pausing between tries.
class OtherWriter
{
public:
    explicit OtherWriter(const fs::path &database)
        : thread_([this, database](std::stop_token stop) { run(stop, database); })
    {}

    // Ends the writer after its try in progress.
    void stop()
    {
        thread_.request_stop();
        thread_.join();
    }
    double longestWait() const { return longestWait_; }
    int refused() const { return refused_; }

private:
    void run(const std::stop_token &stop, const fs::path &file)
    {
        Database db(file);
        while (!stop.stop_requested()) {
            const auto from = std::chrono::steady_clock::now();
            try {
                Transaction lock(db);
                lock.commit();
            } catch (const DatabaseError &) {
                ++refused_;
            }
            const double wait
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
            longestWait_ = std::max(longestWait_.load(), wait);
            std::this_thread::sleep_for(kOtherWriterPause);
        }
    }

    std::atomic<double> longestWait_ = 0;
    std::atomic<int> refused_ = 0;
    std::jthread thread_; // last: it starts on the members above
};

void BM_DownloadOverStoredDays(benchmark::State &state)
{
    if (!bench::haveHistory(state, "asx"))
        return;
    StoredDaysDownload &download = storedDaysDownload();
    bench::LockHolds holds;
    for (auto _ : state) {
        state.PauseTiming();
        download.reset();
        download.watch().start();
        state.ResumeTiming();
        if (!download.download())
            state.SkipWithError("the download failed");
        state.PauseTiming();
        const bench::LockHolds run = bench::summarise(download.watch().holds(), kWaiterRetry);
        holds.longestStretch = std::max(holds.longestStretch, run.longestStretch);
        holds.longest = std::max(holds.longest, run.longest);
        holds.total += run.total;
        holds.count += run.count;
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["longest stretch s"] = holds.longestStretch;
    state.counters["longest hold s"] = holds.longest;
    state.counters["held s"] = holds.total / runs;
    state.counters["holds"] = static_cast<double>(holds.count) / runs;
    state.counters["reply MB"] = static_cast<double>(download.replyBytes()) / 1e6;
}
BENCHMARK(BM_DownloadOverStoredDays)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_DownloadBesideAnotherWriter(benchmark::State &state)
{
    if (!bench::haveHistory(state, "asx"))
        return;
    StoredDaysDownload &download = storedDaysDownload();
    double longestWait = 0;
    int refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        download.reset();
        state.ResumeTiming();
        OtherWriter other(download.mainDatabase());
        if (!download.download())
            state.SkipWithError("the download failed");
        other.stop();
        longestWait = std::max(longestWait, other.longestWait());
        refused += other.refused();
    }
    state.counters["other writer's longest wait s"] = longestWait;
    state.counters["other writer refused"] = refused;
}
BENCHMARK(BM_DownloadBesideAnotherWriter)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
