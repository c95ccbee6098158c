// A version-1 transactions file ("<code>.trn", dBASE III) of n buy records, each one of its own (date
// and unit price differ), imported into the transactions table: "trn import" into an empty table, "trn
// import again" when every record is there already and is skipped. The test for records already there
// reads the stock's rows once, so the time grows with n and not with n squared. Items are records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "data_module_support.h"
#include "database/data_module.h"
#include "maintenance/version1_imports.h"
#include "platform/database.h"

namespace {

using namespace qb;

constexpr std::uint16_t kRecordLength = 47;

std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// The header of a transactions file: its last field's name begins "COM".
std::string transactionsHeader(std::uint32_t records)
{
    std::string out{3, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((records >> (8 * i)) & 0xFF);
    out += le16(34 + 32) + le16(kRecordLength) + std::string(20, '\0');
    std::string descriptor = "COMM";
    descriptor.resize(32, '\0');
    return out + descriptor + le16(13);
}

std::string transactionsFile(int n)
{
    std::string file = transactionsHeader(static_cast<std::uint32_t>(n));
    char record[128]; // a record's 47 bytes, with room the compiler can see to spare
    for (int i = 0; i < n; ++i) {
        std::snprintf(record,
                      sizeof record,
                      "        %04d%02d%02dB%10d%-10.4f%-10s",
                      1900 + i / 336, // up to the year 2078: days the transactions may have
                      1 + i / 28 % 12,
                      1 + i % 28,
                      100 + i % 7,
                      1 + (i % 1000) / 1000.0,
                      "30");
        file.append(record, kRecordLength);
    }
    return file;
}

class TrnFile
{
public:
    explicit TrnFile(int n)
        : path_(module_.dir() / "AIR.trn")
    {
        const std::string bytes = transactionsFile(n);
        std::FILE *file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    int import() { return LoadVersion1Transactions(*module_.dm, log_, path_.string(), "AIR"); }
    void emptyTrans() { module_.db().exec("DELETE FROM Trans"); }

private:
    bench::BenchDataModule module_{45000};
    bench::QuietProgressSink log_;
    std::filesystem::path path_;
};

// Files of 7,500 to 60,000 records; the time per record should not grow with them.
void byRecords(benchmark::internal::Benchmark *b)
{
    for (const int records : {7500, 15000, 30000, 60000})
        b->Arg(records);
    b->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);
}

void BM_TrnImport(benchmark::State &state)
{
    TrnFile trn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        trn.emptyTrans();
        state.ResumeTiming();
        benchmark::DoNotOptimize(trn.import());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TrnImport)->Name("trn import")->Apply(byRecords);

void BM_TrnImportAgain(benchmark::State &state)
{
    TrnFile trn(static_cast<int>(state.range(0)));
    trn.import();
    for (auto _ : state)
        benchmark::DoNotOptimize(trn.import());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TrnImportAgain)->Name("trn import again")->Apply(byRecords);

} // namespace
