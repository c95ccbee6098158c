// Transaction reconciliation over a stock list of an exchange's size: 3000 stocks, of which 300 hold
// 20 transactions each, and 10 portfolios of 30 lines; the full pass and the one-stock pass.
#include <benchmark/benchmark.h>

#include "data_module_support.h"
#include "platform/query.h"

namespace {

// Fills the data module's database directly with SQL, then has the module's table objects re-read
// it.
class ReconciliationData : public qb::bench::BenchDataModule
{
public:
    ReconciliationData()
        : BenchDataModule(45300.5)
    {
        // The rows go in through statements on the database rather than through the table objects,
        // so each table is refreshed afterwards to see them.
        fill(*dm->QuillbarrowDb);
        for (qb::Table *t :
             {&dm->PFOListTable, &dm->MainPFOTable, &dm->PortfolioContents, &dm->TransactionTable})
            t->Refresh();
    }

private:
    static std::string abbrev(int stock)
    {
        std::string text = "S"; // built in steps: GCC 12 warns falsely on "literal" + std::string here
        text += std::to_string(stock);
        return text;
    }
    static std::string key(int stock) { return abbrev(stock) + "ASX"; }

    static void fill(qb::Database &db)
    {
        // One transaction holds every insert of the fill.
        qb::Transaction t(db);
        qb::Statement
            stock(db,
                  "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, RECDATE) "
                  "VALUES(:k, 'ASX', :a, :a, :p, 45300)");
        qb::Statement trans(
            db,
            "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, COMM, DIVIDEND, "
            "EFFB4TAX, AUXPFOCODE) VALUES(:d, :k, :t, 100, :p, 19.95, 12.5, :e, :c)");
        qb::Statement
            line(db, "INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO) VALUES(:c, 'ASX', :a, :k)");
        for (int s = 0; s < 3000; ++s) {
            // The price cycles over fifty values: stock 49 gets 1 + 49 × 0.37 = 19.13, and stock
            // 50 starts again at 1.
            const double price = 1 + (s % 50) * 0.37;
            stock.bind(":k", qb::Value(key(s)))
                .bind(":a", qb::Value(abbrev(s)))
                .bind(":p", qb::Value(price))
                .run();
            // Only every tenth stock (0, 10, …, 2990) goes on to hold transactions, so 300 stocks
            // of 20 each.
            if (s % 10 != 0)
                continue;
            std::string code = "P";
            // The code changes every 30 stocks and repeats every ten: stock 40 gives 40 / 30 = 1,
            // so P101, and stock 310 gives 10 % 10 = 0, so P100.
            code += std::to_string(100 + s / 30 % 10);
            // Lines go only to stocks 0, 30, 60 and so on.
            if (s / 10 % 3 == 0)
                line.bind(":c", qb::Value(code))
                    .bind(":a", qb::Value(abbrev(s)))
                    .bind(":k", qb::Value(key(s)))
                    .run();
            for (int i = 0; i < 20; ++i) {
                // Of every five transactions, the first three are buys, the fourth a sale and the
                // fifth a dividend.
                const char *type = i % 5 == 4 ? "D" : i % 5 == 3 ? "S" : "B";
                // For stock 10 (price 4.7), a buy is -(470 + 19.95) = -489.95 and a sale is 470 -
                // 19.95 = 450.05.
                const double amount = type[0] == 'D'   ? 12.5
                                      : type[0] == 'S' ? 100 * price - 19.95
                                                       : -(100 * price + 19.95);
                // Dates run 30 apart from 44000 to 44570; even-numbered transactions carry the
                // portfolio code, odd ones an empty one.
                trans.bind(":d", qb::Value(44000.0 + 30 * i))
                    .bind(":k", qb::Value(key(s)))
                    .bind(":t", qb::Value(type))
                    .bind(":p", qb::Value(price))
                    .bind(":e", qb::Value(amount))
                    .bind(":c", qb::Value(i % 2 == 0 ? code : std::string()))
                    .run();
            }
        }
        t.commit();
    }
};

void BM_ReconcileTransactions(benchmark::State &state)
{
    ReconciliationData data;
    qb::RecordingProgressSink progress;
    for (auto _ : state) {
        // Cleared each pass so that the recorded lines don't pile up over the iterations.
        progress.lines.clear();
        data.dm->ReconcileTransactions(progress);
    }
}
BENCHMARK(BM_ReconcileTransactions)->Unit(benchmark::kMillisecond);

void BM_ReconcileStockTransactions(benchmark::State &state)
{
    ReconciliationData data;
    // Stock 1500 is a multiple of ten and of thirty, so it holds 20 transactions and a line under
    // P100.
    for (auto _ : state)
        data.dm->ReconcileStockTransactions("S1500ASX");
}
BENCHMARK(BM_ReconcileStockTransactions)->Unit(benchmark::kMicrosecond);

} // namespace
