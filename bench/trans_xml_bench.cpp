// The transactions as Trans.xml at the size of a long-kept file: 10,000 transactions over 500 stocks.
// The restore (read, check, append in one transaction, each stock's holdings worked out once) against
// the same rows inserted in one transaction; the save; and the regeneration of the transactions with
// 100 stray rows among them (Trans.xml written first, the rest rebuilt).
#include <benchmark/benchmark.h>

#include "data_module_support.h"
#include "database/trans_xml.h"
#include "database/trans_xml_store.h"
#include "platform/table_def.h"

namespace {

constexpr int kStocks = 500;
constexpr int kTransactions = 10'000;

std::string stockAbbrev(int stock)
{
    std::string abbrev = "S"; // built in steps: GCC 12 warns falsely on "literal" + std::string
    abbrev += std::to_string(stock);
    return abbrev;
}

std::string stockKey(int stock)
{
    return stockAbbrev(stock) + "ASX";
}

std::vector<qb::TransXmlRecord> transactions()
{
    std::vector<qb::TransXmlRecord> records;
    for (int i = 0; i < kTransactions; ++i) {
        qb::TransXmlRecord &r = records.emplace_back();
        const int stock = i % kStocks;
        r.date = 40000 + i / kStocks * 7;
        r.abbrevPfo = stockKey(stock);
        r.abbrev = stockAbbrev(stock);
        r.pfoCode = "ASX";
        r.transType = std::string(1, "BBSD"[i % 4]);
        r.quantity = 100 + stock;
        r.unitPrice = 1.25 + (i % 97) * 0.31;
        r.comm = 19.95;
        r.dividend = r.transType == "D" ? 12.5 : 0.0;
    }
    return records;
}

class TransData : public qb::bench::BenchDataModule
{
public:
    TransData()
        : BenchDataModule(45300.5)
    {
        qb::Transaction t(db());
        qb::Statement stock(db(),
                            "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, PRICE, RECDATE) "
                            "VALUES(?1, 'ASX', ?1, 2.5, 45300)");
        for (int s = 0; s < kStocks; ++s)
            stock.bind(1, qb::Value(stockKey(s))).run();
        t.commit();
        xml = (dir() / "source.xml").string();
        const std::string text = qb::transXmlText(transactions());
        std::FILE *f = std::fopen(xml.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    void emptyTrans() { db().exec("DELETE FROM Trans"); }
    // The transactions restored, then stray rows of a stock not in the list.
    void fillTrans(int strays)
    {
        emptyTrans();
        dm->RestoreTransTable(xml);
        qb::Transaction t(db());
        qb::Statement stray(db(),
                            "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE) VALUES(45000, "
                            "'GONEASX', 'B')");
        for (int i = 0; i < strays; ++i)
            stray.run();
        t.commit();
    }

    std::string xml;
};

void BM_RestoreTransTable(benchmark::State &state)
{
    TransData data;
    for (auto _ : state) {
        state.PauseTiming();
        data.emptyTrans();
        state.ResumeTiming();
        if (!data.dm->RestoreTransTable(data.xml))
            state.SkipWithError("the restore failed");
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}
BENCHMARK(BM_RestoreTransTable)->Unit(benchmark::kMillisecond);

// The floor: the same rows inserted by one prepared statement in one transaction, nothing read,
// checked or worked out.
void BM_InsertSameRowsInOneTransaction(benchmark::State &state)
{
    TransData data;
    const std::vector<qb::TransXmlRecord> records = transactions();
    for (auto _ : state) {
        state.PauseTiming();
        data.emptyTrans();
        state.ResumeTiming();
        qb::Transaction t(data.db());
        qb::Statement insert(data.db(),
                             "INSERT INTO Trans(TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, "
                             "UNITPRICE, QUANTITY, COMM, DIVIDEND) VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
                             "?7, ?8, ?9)");
        for (const qb::TransXmlRecord &r : records)
            insert.bind(1, qb::Value(r.date))
                .bind(2, qb::Value(r.pfoCode))
                .bind(3, qb::Value(r.abbrev))
                .bind(4, qb::Value(r.abbrevPfo))
                .bind(5, qb::Value(r.transType))
                .bind(6, qb::Value(*r.unitPrice))
                .bind(7, qb::Value(*r.quantity))
                .bind(8, qb::Value(*r.comm))
                .bind(9, qb::Value(*r.dividend))
                .run();
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}
BENCHMARK(BM_InsertSameRowsInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_SaveTransTable(benchmark::State &state)
{
    TransData data;
    data.fillTrans(0);
    const std::string out = data.xml + ".saved";
    for (auto _ : state) {
        if (!qb::saveTransTable(data.db(), data.dm->notifier(), out))
            state.SkipWithError("the save failed");
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}
BENCHMARK(BM_SaveTransTable)->Unit(benchmark::kMillisecond);

void BM_RegenerateTransactions(benchmark::State &state)
{
    TransData data;
    for (auto _ : state) {
        state.PauseTiming();
        data.fillTrans(100);
        state.ResumeTiming();
        if (!data.dm->RegenerateTransactions().done)
            state.SkipWithError("the regeneration failed");
    }
    state.SetItemsProcessed(state.iterations() * (kTransactions + 100));
}
BENCHMARK(BM_RegenerateTransactions)->Unit(benchmark::kMillisecond);

} // namespace
