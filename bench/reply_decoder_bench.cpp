// The reply decoder over a catalogue of an exchange's size: 2,000 stocks decoded in the blocks of a
// download (a) into an empty stock list and (b) again, unchanged. Stocks per second and the rows
// written per decode; the baseline is the same bytes read and written back as text by dump-reply.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "data_module_support.h"
#include "received/reply_decoder.h"
#include "replies/reply_builder.h"
#include "replies/reply_cuts.h"
#include "replies/reply_dump.h"
#include "reply_decoder_support.h"

namespace {

constexpr int kStocks = 2000;
constexpr std::size_t kBlockData = 1021;

std::vector<std::uint8_t> catalogue()
{
    qb::replies::ReplyBuilder reply;
    std::array<std::string, qb::replies::kGroupCount> groups;
    groups[0] = "Industrials";
    groups[1] = "Resources";
    reply.header(5, 1).service("NZSE", 1, "New Zealand Exchange", groups, 45355.0f);
    for (int i = 0; i < kStocks; ++i) {
        const std::string abbrev{char('A' + i / 100 % 26),
                                 char('A' + i / 10 % 10),
                                 char('A' + i % 10)};
        std::string description = "Stock ";
        description += abbrev;
        description += " Limited";
        reply.stock(abbrev, description, static_cast<std::uint32_t>(i % 7));
    }
    reply.endStockList().endCatalogue().endPrices();
    return reply.bytes();
}

class DecoderBench : public qb::bench::BenchDataModule
{
public:
    DecoderBench()
        : BenchDataModule(qb::dayNumberFromDate(2024, 3, 5) + 0.5)
    {
        decoder = std::make_unique<qb::ReplyDecoder>(*dm, host_);
        decoder->sReceivedFileName = (dir() / "reply.rvb").string();
    }
    // One download's decoding; the rows it wrote.
    std::int64_t decode(const qb::replies::Blocks &blocks)
    {
        const std::int64_t before = sqlite3_total_changes64(db().handle());
        decoder->CreateTechniques();
        const bool stopped = qb::decodeBlocks(*decoder, blocks);
        decoder->FreeTechniques();
        if (stopped)
            std::abort();
        return sqlite3_total_changes64(db().handle()) - before;
    }

private:
    qb::bench::QuietDecoderHost host_; // before the decoder, which keeps it

public:
    std::unique_ptr<qb::ReplyDecoder> decoder; // gone before the data module it works on
};

void setCounters(benchmark::State &state, std::int64_t rowsWritten)
{
    state.counters["stocks/s"] = benchmark::Counter(kStocks,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows written"] = static_cast<double>(rowsWritten);
}

void BM_DecodeIntoAnEmptyStockList(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = catalogue();
    const qb::replies::Blocks blocks = qb::replies::cutEvery(bytes, kBlockData);
    DecoderBench bench;
    std::int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.db().exec("DELETE FROM mainPFO");
        state.ResumeTiming();
        written = bench.decode(blocks);
    }
    setCounters(state, written);
}
BENCHMARK(BM_DecodeIntoAnEmptyStockList)->Unit(benchmark::kMillisecond);

void BM_DecodeAgainUnchanged(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = catalogue();
    const qb::replies::Blocks blocks = qb::replies::cutEvery(bytes, kBlockData);
    DecoderBench bench;
    bench.decode(blocks);
    std::int64_t written = 0;
    for (auto _ : state)
        written = bench.decode(blocks);
    setCounters(state, written);
}
BENCHMARK(BM_DecodeAgainUnchanged)->Unit(benchmark::kMillisecond);

// The baseline: the same stream read and written back as text (qbtool dump-reply).
void BM_DumpReply(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(qb::replies::dumpReply(bytes));
    state.counters["stocks/s"] = benchmark::Counter(kStocks,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DumpReply)->Unit(benchmark::kMillisecond);

} // namespace
