// The price data of a download: (a) 2,000 stocks with tables and saved states, each receiving 5 new
// days (fed at once, an entry added to the pending list), against the same stocks' state files read
// and written back alone; (b) 500 stocks of 3,000 days whose reply repeats the last stored day, so
// that each stock's table is written and recalculated from its first day. Stocks per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/price_file.h"
#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "data_module_support.h"
#include "platform/binary_io.h"
#include "platform/day_number.h"
#include "platform/file_replacement.h"
#include "received/reply_decoder.h"
#include "replies/reply_builder.h"
#include "replies/reply_cuts.h"
#include "reply_decoder_support.h"

namespace {

constexpr std::size_t kBlockData = 1021;
constexpr float kFirstDay = 40000.0f; // a Monday

// Trading days (Monday to Friday) from the first day on, with prices that wander.
std::vector<qb::PriceFileRow> tradingDays(std::size_t count, std::size_t from = 0)
{
    std::vector<qb::PriceFileRow> days;
    for (std::size_t i = from; i < from + count; ++i) {
        const double close = std::round((20.0 + 5.0 * std::sin(static_cast<double>(i) / 17.0))
                                        * 100.0)
                             / 100.0;
        days.push_back({"",
                        kFirstDay + static_cast<double>(i / 5 * 7 + i % 5),
                        close - 0.1,
                        close - 0.3,
                        close + 0.2,
                        close,
                        static_cast<std::int32_t>(1000 + i % 97)});
    }
    return days;
}

std::vector<qb::DayRecord> received(const std::vector<qb::PriceFileRow> &days)
{
    std::vector<qb::DayRecord> records;
    for (const qb::PriceFileRow &d : days)
        records.push_back(qb::receivedDay(d));
    return records;
}

std::string abbrevOf(int i)
{
    return {char('A' + i / 100 % 26), char('A' + i / 10 % 10), char('A' + i % 10)};
}

// Stocks of the ASX list, each with a price table of the same days recalculated (so with its .qb and a
// .tdf without a list), and a decoder.
class StocksBench : public qb::bench::BenchDataModule
{
public:
    StocksBench(int stocks, std::size_t days)
        : BenchDataModule(qb::dayNumberFromDate(2024, 3, 5) + 0.5)
        , stocks_(stocks)
    {
        // One stock made and recalculated, then its files copied for the others.
        const std::string first = abbrevOf(0) + "ASX";
        addRow(abbrevOf(0));
        const qb::StockFiles model = filesOf(first);
        if (!dm->CreateStockTable(model.table.string()))
            std::abort();
        qb::writePriceRows(dm->Stock1.database(), tradingDays(days));
        if (!dm->RecalculateStock1(first, model.qb.string()))
            std::abort();
        dm->Stock1.Close();
        qb::Transaction rows(db());
        for (int i = 1; i < stocks; ++i) {
            addRow(abbrevOf(i));
            const qb::StockFiles files = filesOf(abbrevOf(i) + "ASX");
            for (const auto &[from, to] : {std::pair{model.table, files.table},
                                           std::pair{model.qb, files.qb},
                                           std::pair{model.tdf, files.tdf}})
                std::filesystem::copy_file(from, to);
        }
        rows.commit();
        tdf_ = readFile(model.tdf);
        decoder = std::make_unique<qb::ReplyDecoder>(*dm, host_);
        decoder->sReceivedFileName = (dir() / "reply.rvb").string();
    }
    qb::StockFiles filesOf(const std::string &key) const
    {
        return qb::stockFilesOf(*qb::stockFilePath(dir(), "ASX", key, ".qb"), key);
    }
    // A reply with these days for every stock.
    qb::replies::Blocks reply(const std::vector<qb::PriceFileRow> &days)
    {
        qb::replies::ReplyBuilder builder;
        builder.header(5, 1).endCatalogue().priceSection(2);
        const std::vector<qb::DayRecord> records = received(days);
        for (int i = 0; i < stocks_; ++i)
            builder.prices(abbrevOf(i), records);
        builder.endPriceSection().endPrices();
        bytes_ = builder.bytes();
        return qb::replies::cutEvery(bytes_, kBlockData);
    }
    void decode(const qb::replies::Blocks &blocks)
    {
        decoder->CreateTechniques();
        if (qb::decodeBlocks(*decoder, blocks))
            std::abort();
        decoder->FreeTechniques();
    }
    // Every stock's .tdf as it was made.
    void restoreStateFiles()
    {
        for (int i = 0; i < stocks_; ++i)
            writeFile(filesOf(abbrevOf(i) + "ASX").tdf, tdf_);
    }
    int stocks() const { return stocks_; }

private:
    void addRow(const std::string &abbrev)
    {
        qb::Statement &insert = db().cached(
            "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV) VALUES(?1, 'ASX', ?2)");
        insert.bind(1, qb::Value(abbrev + "ASX")).bind(2, qb::Value(abbrev)).run();
    }
    static std::vector<std::uint8_t> readFile(const std::filesystem::path &file)
    {
        const qb::UniqueFile in = qb::openFile(file, "rb");
        std::vector<std::uint8_t> bytes(std::filesystem::file_size(file));
        if (!in || std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size())
            std::abort();
        return bytes;
    }
    static void writeFile(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes)
    {
        const qb::UniqueFile out = qb::openFile(file, "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
            std::abort();
    }

    int stocks_;
    std::vector<std::uint8_t> tdf_;
    std::vector<std::uint8_t> bytes_;
    qb::bench::QuietDecoderHost host_; // before the decoder, which keeps it

public:
    std::unique_ptr<qb::ReplyDecoder> decoder; // gone before the data module it works on
};

void stocksPerSecond(benchmark::State &state, int stocks)
{
    state.counters["stocks/s"] = benchmark::Counter(stocks,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

constexpr int kNewDataStocks = 2000;
constexpr std::size_t kStoredDays = 60;

void BM_NewDaysFedAtOnce(benchmark::State &state)
{
    StocksBench bench(kNewDataStocks, kStoredDays);
    const qb::replies::Blocks blocks = bench.reply(tradingDays(5, kStoredDays));
    for (auto _ : state) {
        state.PauseTiming();
        bench.restoreStateFiles();
        state.ResumeTiming();
        bench.decode(blocks);
    }
    stocksPerSecond(state, bench.stocks());
}
BENCHMARK(BM_NewDaysFedAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: each stock's .tdf read into a technique set and written back through its .ndf.
void BM_StateFilesReadAndRewritten(benchmark::State &state)
{
    StocksBench bench(kNewDataStocks, kStoredDays);
    qb::TechniqueSet techniques{qb::TechniqueParameters{}};
    for (auto _ : state)
        for (int i = 0; i < bench.stocks(); ++i) {
            const qb::StockFiles files = bench.filesOf(abbrevOf(i) + "ASX");
            qb::StateFileHeader header;
            if (!qb::readStateFile(files.tdf, header, techniques))
                std::abort();
            qb::replaceFileAtomically(files.tdf,
                                      files.ndf,
                                      qb::encodeStateFile(header.firstDate,
                                                          header.lastDate,
                                                          techniques));
        }
    stocksPerSecond(state, bench.stocks());
}
BENCHMARK(BM_StateFilesReadAndRewritten)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LastStoredDayAgain(benchmark::State &state)
{
    constexpr std::size_t kDays = 3000;
    StocksBench bench(500, kDays);
    const qb::replies::Blocks blocks = bench.reply(tradingDays(1, kDays - 1));
    for (auto _ : state)
        bench.decode(blocks);
    stocksPerSecond(state, bench.stocks());
}
BENCHMARK(BM_LastStoredDayAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
