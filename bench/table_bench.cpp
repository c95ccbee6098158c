// The table layer on a 10-year daily price table (2,600 rows, 32 columns): cursor reads, cursor
// edits+posts of the 20 indicator columns in one transaction, appends, and, as the yardstick for the
// edits, a plain prepared "UPDATE ... WHERE rowid = ?" loop over the same columns.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "platform/table.h"
#include "temp_directory.h"

namespace {

using namespace qb;

// The rows written by fill and by each append pass, and the item count per iteration, so the
// report gives rows per second.
constexpr int kRows = 2600;
// The 20 columns a recalculation writes, in its order.
constexpr int kIndicators[20] = {spMA1SHORT, spMA2SHORT,  spMA1LONG, spMA2LONG,  spEMA1SHORT,
                                 spCDSHORT,  spEMA2SHORT, spCDLONG,  spEMA1LONG, spEMA2LONG,
                                 spRSISHORT, spRSILONG,   spPSSHORT, spPSLONG,   spVSSHORT,
                                 spVSLONG,   spDMSHORT,   spDMLONG,  spVASHORT,  spVALONG};

// Each benchmark makes its own Fixture, so it works on a fresh price file in its own temporary
// directory. fill must be called before a cursor can read or edit rows.
class Fixture
{
public:
    Fixture()
    {
        // dir_ is declared before file_, so the directory exists when the path is formed and the
        // file is made.
        file_ = dir_ / "BHP.db";
        createStockPriceFile(file_);
    }
    const std::filesystem::path &file() const { return file_; }

    // The 32 positional parameters follow the table's column order. Parameter 1 is 40000 + r, 2 to
    // 5 are 10 + 0.01r + c, 6 is the integer 1000 + r, and 7 to 32 are 0.5r + c. For example, r =
    // 100 gives 40100 in parameter 1 and 13.0 in parameter 2.
    void fill()
    {
        Database db(file_);
        createTable(db, stockPriceTableDef());
        // All 2,600 inserts go in under one transaction.
        Transaction t(db);
        Statement s(db,
                    "INSERT INTO data "
                    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,"
                    "?21,?22,?23,?24,?25,?26,?27,?28,?29,?30,?31,?32)");
        for (int r = 0; r < kRows; ++r) {
            s.bindDouble(1, 40000.0 + r);
            for (int c = 2; c <= 5; ++c)
                s.bindDouble(c, 10.0 + r * 0.01 + c);
            s.bindInteger(6, 1000 + r);
            for (int c = 7; c <= 32; ++c)
                s.bindDouble(c, r * 0.5 + c);
            s.run();
        }
        t.commit();
    }

private:
    bench::TempDirectory dir_;
    std::filesystem::path file_;
};

// Reads every field of every row; with in_transaction:1 the walk runs inside one read transaction (one
// snapshot, no locking per row), as a long read should.
void BM_CursorRead(benchmark::State &state)
{
    Fixture f;
    f.fill();
    Table t;
    t.setFile(f.file());
    t.Open();
    for (auto _ : state) {
        // With argument 0 the optional stays empty and the walk runs with no transaction; with 1
        // the read transaction is committed at the end of each pass.
        std::optional<Transaction> tx;
        if (state.range(0))
            tx.emplace(t.database(), Transaction::Kind::Read);
        double sum = 0;
        // Every field of every row is read with getFloat and summed, so the reads cannot be
        // optimized away.
        for (t.First(); !t.Eof(); t.Next())
            for (int c = 0; c < kStockPriceFieldCount; ++c)
                sum += t.getFloat(c);
        benchmark::DoNotOptimize(sum);
        if (tx)
            tx->commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorRead)->ArgName("in_transaction")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CursorEditPost20(benchmark::State &state)
{
    Fixture f;
    f.fill();
    Table t;
    t.setFile(f.file());
    t.Open();
    double v = 0;
    for (auto _ : state) {
        Transaction tx(t.database());
        // For each row: the close is read, then Edit, then 20 writes, then Post. v rises by 0.25
        // per field across all rows and passes, so on the first pass the first row gets close +
        // 0.25 up to close + 5.0.
        for (t.First(); !t.Eof(); t.Next()) {
            const double close = t.getFloat(spCLOSE); // a recalculation reads the prices first
            t.Edit();
            for (int c : kIndicators)
                t.setFloat(c, close + (v += 0.25));
            t.Post();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorEditPost20)->Unit(benchmark::kMillisecond);

void BM_PlainUpdate20(benchmark::State &state)
{
    Fixture f;
    f.fill();
    Database db(f.file());
    // Builds "UPDATE data SET <f1> = ?1, ..., <f20> = ?20 WHERE rowid = ?21" from the table
    // definition's names in kIndicators order.
    std::string sql = "UPDATE data SET ";
    for (int i = 0; i < 20; ++i)
        sql += std::string(i ? ", " : "") + stockPriceTableDef().fields[kIndicators[i]].name
               + " = ?" + std::to_string(i + 1);
    sql += " WHERE rowid = ?21";
    Statement update(db, sql);
    Statement read(db, "SELECT rowid, CLOSE FROM data ORDER BY STKDATE");
    double v = 0;
    for (auto _ : state) {
        Transaction tx(db);
        while (read.step()) {
            const double close = read.columnDouble(1);
            for (int i = 0; i < 20; ++i)
                update.bindDouble(i + 1, close + (v += 0.25));
            update.bindInteger(21, read.columnInteger(0));
            update.run();
        }
        // Reset, so that the next pass steps the read statement from its first row again.
        read.reset();
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainUpdate20)->Unit(benchmark::kMillisecond);

void BM_CursorAppend(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        // Making the table and opening the cursor run with timing paused; only the 2,600 appends
        // and the commit are timed.
        state.PauseTiming();
        Table t;
        {
            Database db(f.file());
            createTable(db, stockPriceTableDef());
        }
        t.setFile(f.file());
        t.Open();
        state.ResumeTiming();
        Transaction tx(t.database());
        for (int r = 0; r < kRows; ++r) {
            t.Append();
            t.setFloat(spSTKDATE, 40000.0 + r);
            // Every column from spOPEN to spCLOSE gets the same value. The volume is set as an
            // integer through Fields, and every column from spMA1SHORT to the last gets 0.5r.
            for (int c = spOPEN; c <= spCLOSE; ++c)
                t.setFloat(c, 10.0 + r * 0.01);
            t.Fields(spVOLUME).setInteger(1000 + r);
            for (int c = spMA1SHORT; c < kStockPriceFieldCount; ++c)
                t.setFloat(c, r * 0.5);
            t.Post();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorAppend)->Unit(benchmark::kMillisecond);

} // namespace
