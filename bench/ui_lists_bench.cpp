// The stock lists over 4,000 stocks: a pick list filled from the stock list and the find dialog
// opened (aim: under 50 ms each), and each of the ten list queries against the same SQL run through
// plain sqlite3 in the same run (aim: within 2x); the ratios are printed at the end. Runs offscreen.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "database/schema.h"
#include "platform/database.h"
#include "platform/query.h"
#include "ui/find_stock_dialog.h"
#include "ui/help_service.h"
#include "view/portfolio_lists.h"
#include "view/stock_list_queries.h"
#include "view/stock_pick.h"

#include "data_module_support.h"
#include "ratio_reporter.h"
#include "window_support.h"

namespace {

using namespace qb;

constexpr int kStocks = 4000;

// The code and sub-branch each query is measured with.
const std::map<std::string_view, std::pair<std::string, int>> kArguments = {
    {"PortfolioStocks", {"P001", 0}},
    {"GroupStocks", {"ASX", 5}},
    {"PortfolioHoldings", {"P001", 0}},
    {"OtherInvestmentHoldings", {"O001", 0}},
    {"GroupHoldings", {"ASX", 0}},
    {"PortfolioTransactions", {"P001", 0}},
    {"GroupTransactions", {"ASX", 0}},
    {"OtherInvestmentTransactions", {"O001", 0}},
    {"PortfolioWorth", {"P001", 0}},
    {"GroupWorth", {"ASX", 0}},
};

// A data directory with 4,000 stocks in two services (every third in sub-branch 5, every fifth held
// with two transactions), a user portfolio of 400 of them and an other-investment list of 100.
class Installation
{
public:
    // Builds one data directory in a single transaction. Stock i goes to OINV when i % 40 == 35,
    // otherwise to ASX when odd and NZSE when even. Since 35 is odd, OINV takes 100 stocks that
    // would have been ASX. Stock 35, for example, is OINV, held (35 % 5 == 0) and listed on O001.
    // Stock 10 is NZSE, held and listed on P001. Stock 3 is ASX with BIT5 set and is neither held
    // nor listed.
    Installation()
    {
        Database &db = module.dm->mainDatabase();
        Transaction transaction(db);
        // Adds the two lists the queries are run against, with services -2 and -4.
        Statement list(db, "INSERT INTO PFOList(CODE, DESCRIP, SERVICE) VALUES(:c, :d, :s)");
        list.bind("c", Value("P001")).bind("d", Value("Mine")).bind("s", Value(-2)).run();
        list.bind("c", Value("O001")).bind("d", Value("Things")).bind("s", Value(-4)).run();
        // Each statement is prepared once and rebound by name for every stock.
        Statement stock(db,
                        "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, RECDATE, "
                        "QUANTITY, BOUGHTFOR, BIT5) VALUES(:k, :l, :a, :d, :p, :r, :q, :b, :g)");
        Statement line(db,
                       "INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO, QUANTITY) VALUES(:p, :l, "
                       ":a, :k, :q)");
        Statement trade(db,
                        "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, "
                        "EFFB4TAX, BOUGHTFOR, AUXPFOCODE) VALUES(:t, :k, 'B', 100, 1.5, -150, 150, "
                        ":x)");
        for (int i = 0; i < kStocks; ++i) {
            const std::string list = i % 40 == 35 ? "OINV" : i % 2 ? "ASX" : "NZSE";
            std::string abbrev = "S";
            abbrev += std::to_string(1000 + i);
            const std::string key = abbrev + list;
            const bool held = i % 5 == 0;
            stock.bind("k", Value(key))
                .bind("l", Value(list))
                .bind("a", Value(abbrev))
                .bind("d", Value("Stock number " + abbrev))
                .bind("p", Value(1.0 + i % 97))
                .bind("r", Value(45000.0))
                .bind("q", Value(held ? 100 : 0))
                .bind("b", Value(held ? 150.0 : 0.0))
                .bind("g", Value(i % 3 == 0))
                .run();
            // Every tenth index is even, and every OINV index is odd, so P001 gets all 400 of its
            // stocks without clashing with O001.
            const char *portfolio = list == "OINV" ? "O001" : i % 10 == 0 ? "P001" : nullptr;
            if (portfolio)
                line.bind("p", Value(portfolio))
                    .bind("l", Value(list))
                    .bind("a", Value(abbrev))
                    .bind("k", Value(key))
                    .bind("q", Value(held ? 100 : 0))
                    .run();
            // Each held stock gets two buys dated 44000 + (i*7 + t*300) % 900. For i = 5, t = 1
            // that is 35 + 300 = 335, giving 44335. AUXPFOCODE names P001 only for P001 stocks and
            // is empty for the rest, OINV included.
            if (held)
                for (int t = 0; t < 2; ++t)
                    trade.bind("t", Value(44000.0 + (i * 7 + t * 300) % 900))
                        .bind("k", Value(key))
                        .bind("x", Value(portfolio && list != "OINV" ? portfolio : ""))
                        .run();
        }
        transaction.commit();
    }

    // Declared before module because module's initialiser takes its address, and members are built
    // in declaration order.
    bench::QuietNotifier notifier;
    bench::BenchDataModule module{45000, &notifier};
};

// Built on first use, outside any timed loop, and shared by every benchmark of the run, so the
// 4,000 stocks are inserted once.
Installation &installation()
{
    static Installation instance;
    return instance;
}

void BM_FillStockPickList(benchmark::State &state)
{
    Installation &inst = installation();
    // One box serves every pass; the check after the loop expects it to hold exactly kStocks lines
    // after the last fill.
    QComboBox box;
    for (auto _ : state) {
        const StockPickList stocks = readStockPickList(inst.module.dm->mainDatabase());
        ui::fillStockLines(box, stocks);
        box.setCurrentIndex(0);
    }
    if (box.count() != kStocks)
        state.SkipWithError("the list is not complete");
}
// Wall-clock time is measured, not CPU time.
BENCHMARK(BM_FillStockPickList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFindDialog(benchmark::State &state)
{
    Installation &inst = installation();
    // The help service gets a callback that does nothing when help cannot be opened.
    ui::HelpService help(inst.notifier, {}, [](const QUrl &, const ui::HelpService::NotOpened &) {});
    PortfolioLists lists(*inst.module.dm);
    for (auto _ : state) {
        // The dialog is built and destroyed inside each pass, so both are in the time.
        ui::TFindStockDialog find({*inst.module.dm, help, lists});
        find.SetAsFindStock();
        find.show();
        // Lets the events from show() run so that the opening itself is timed.
        QCoreApplication::processEvents();
        find.hide();
    }
}
BENCHMARK(BM_OpenFindDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListQuery(benchmark::State &state, const ListQuery &query)
{
    Installation &inst = installation();
    // at() throws if a query from listQueries() has no entry in kArguments.
    const auto &[code, n] = kArguments.at(query.name);
    Query q(inst.module.dm->mainDatabase());
    for (auto _ : state) {
        query.fill(q, code, n);
        benchmark::DoNotOptimize(q.RecordCount());
    }
    // The row count of the last pass, for comparison with BM_PlainSqlite's counter.
    state.counters["rows"] = q.RecordCount();
}

// The SQL the query ran, prepared, bound and stepped through with every column read.
void BM_PlainSqlite(benchmark::State &state, const ListQuery &query)
{
    Installation &inst = installation();
    const auto &[code, n] = kArguments.at(query.name);
    // The query is run once here only so that q.sql() holds the SQL text to replay.
    Query q(inst.module.dm->mainDatabase());
    query.fill(q, code, n);
    sqlite3 *db = nullptr;
    // A second, read-only connection on the same file.
    sqlite3_open_v2((inst.module.dir() / kMainDatabaseFile).c_str(),
                    &db,
                    SQLITE_OPEN_READONLY,
                    nullptr);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        // Prepared and finalized within each pass, so preparation is timed on this side too.
        sqlite3_prepare_v2(db, q.sql().c_str(), -1, &statement, nullptr);
        // Only :sCode is bound. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(statement,
                          sqlite3_bind_parameter_index(statement, ":sCode"),
                          code.c_str(),
                          -1,
                          SQLITE_TRANSIENT);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            // Text columns are read as text and all others as doubles, so every value is fetched.
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                if (sqlite3_column_type(statement, i) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(statement, i));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // Compares the last pass's rows with those the Query reported.
    if (rows != q.RecordCount())
        state.SkipWithError("plain sqlite3 read other rows");
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    // A QT_QPA_PLATFORM already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Registered at run time from listQueries(), in pairs named BM_ListQuery/x and
    // BM_PlainSqlite/x; the ratio loop below looks up these same names.
    for (const ListQuery &query : listQueries()) {
        const std::string name(query.name);
        benchmark::RegisterBenchmark(("BM_ListQuery/" + name).c_str(), BM_ListQuery, query)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PlainSqlite/" + name).c_str(), BM_PlainSqlite, query)
            ->Unit(benchmark::kMicrosecond);
    }
    // Called after registration so that flags such as a filter apply to these benchmarks.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const ListQuery &query : listQueries()) {
        const std::string name(query.name);
        // For example, 120 us against 80 us prints a ratio of 1.50, within the 2x aim. A benchmark
        // that was filtered out has no time above zero and is skipped.
        const double ours = reporter.seconds["BM_ListQuery/" + name];
        const double plain = reporter.seconds["BM_PlainSqlite/" + name];
        if (ours > 0 && plain > 0)
            std::printf("%-28s %8.1f us against %8.1f us: ratio %.2f\n",
                        name.c_str(),
                        ours * 1e6,
                        plain * 1e6,
                        ours / plain);
    }
    benchmark::Shutdown();
    // Releases the data module while app still exists; the static Installation itself is destroyed
    // only after main returns.
    installation().module.dm.reset();
    return 0;
}
