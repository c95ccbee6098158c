// Showing the next of two already calculated ten-year stocks on the stock view's Graph page, with the
// main window beside it: the stock brought up to date (AddToStock1IfReqd), its price table read for
// the graph, the traces and lines set, the lights shown and one paint of the graph into its image
// (aim: under 50 ms). Against it in the same run: the stock's rows read with a plain prepared sqlite3
// statement; both and the ratio are printed at the end. The histories come from ../shared/data; runs
// offscreen.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "graph/graph.h"
#include "platform/database.h"
#include "ui/graph/graph_widget.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui/main_form_targets.h"
#include "ui/view/view_quillbarrow.h"
#include "ui/view/view_targets.h"
#include "view/portfolio_lists.h"

#include "data_module_support.h"
#include "ratio_reporter.h"
#include "shared_data_support.h"
#include "window_support.h"

namespace {

using namespace qb;

// Ten years of trading days.
constexpr std::size_t kDays = 2520;
const char *const kHistories[] = {"asx/BHP.csv", "asx/WOW.csv"};
const char *const kKeys[] = {"BHPASX", "WOWASX"};

// A data directory whose service ASX lists the two stocks with their price tables, both calculated
// once, and the stock view on its Graph page beside the main window.
class Installation
{
public:
    Installation()
    {
        TQuillbarrowDataModule &dm = *module.dm;
        const std::filesystem::path &data = module.dir();
        Statement insert(module.db(),
                         "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE) "
                         "VALUES(:k, 'ASX', :a, :d, 1)");
        for (int i = 0; i < 2; ++i) {
            const std::vector<PriceFileRow> rows = bench::recentHistory(kHistories[i], kDays);
            const std::string key = kKeys[i];
            tables[i] = *stockFilePath(data, "ASX", key, ".db");
            std::filesystem::create_directories(tables[i].parent_path());
            createStockPriceFile(tables[i]);
            {
                Database db(tables[i]);
                writePriceRows(db, rows);
            }
            insert.bind("k", Value(key))
                .bind("a", Value(key.substr(0, 3)))
                .bind("d", Value(key))
                .run();
            insert.reset();
            // Calculated once, as a stock already shown is.
            dm.AddToStock1IfReqd(key, stockFilePath(data, "ASX", key, ".qb")->string());
        }
        form = std::make_unique<ui::TMainForm>(ui::MainFormEnvironment{module.registry(),
                                                                       notifier,
                                                                       runner,
                                                                       help,
                                                                       module.clock(),
                                                                       LocaleFormat{}});
        form->SetDataModule(&dm);
        lists = std::make_unique<PortfolioLists>(dm);
        view = std::make_unique<ui::TViewQuillbarrow>(ui::ViewEnvironment{
            dm, notifier, runner, help, *lists, module.registry(), {}, form.get(), form.get()});
        ui::MainFormTargets targets;
        ui::addStockViewTargets(targets, *view);
        form->SetTargets(std::move(targets));
        view->resize(1000, 600);
        // Shown, so that the graph has the size it paints at.
        view->show();
        QApplication::processEvents();
        view->PageControl1->setCurrentWidget(view->Graph);
        QTreeWidgetItem *service = view->pStocksNode->child(0);
        view->selectNode(service);
        for (int i = 0; i < 2; ++i)
            nodes[i] = service->child(i);
    }
    ~Installation()
    {
        form->SetTargets({});
        view.reset();
        lists.reset();
        form.reset();
    }

    std::filesystem::path tables[2];
    bench::QuietNotifier notifier;
    bench::AcceptingRunner runner;
    ui::HelpService help{notifier, {}, [](const QUrl &, const ui::HelpService::NotOpened &) {}};
    bench::BenchDataModule module{45000, &notifier};
    std::unique_ptr<ui::TMainForm> form;
    std::unique_ptr<PortfolioLists> lists;
    std::unique_ptr<ui::TViewQuillbarrow> view;
    QTreeWidgetItem *nodes[2] = {};
};

bool haveHistories(benchmark::State &state)
{
    for (const char *name : kHistories)
        if (!bench::haveHistory(state, name))
            return false;
    return true;
}

// Made in main, between the application object and its end, when the histories are there.
Installation *theInstallation = nullptr;

Installation &installation()
{
    return *theInstallation;
}

void BM_ShowNextStockOnTheGraphPage(benchmark::State &state)
{
    if (!haveHistories(state))
        return;
    Installation &inst = installation();
    std::size_t next = 0;
    for (auto _ : state) {
        inst.view->selectNode(inst.nodes[next]);
        // The one paint of the picture the switch asked for.
        benchmark::DoNotOptimize(&inst.view->pGraph->frameCanvas());
        next ^= 1;
    }
    if (inst.view->pGraph->width() < 600 || inst.view->shownStock().empty()
        || inst.view->pGraph->graph().Kind() != gkXY
        || inst.view->pGraph->graph().GetDataSource()->RecordCount() != static_cast<int>(kDays))
        state.SkipWithError("the view did not show the stock's price graph");
}
BENCHMARK(BM_ShowNextStockOnTheGraphPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadOfTheStocksRows(benchmark::State &state)
{
    if (!haveHistories(state))
        return;
    Installation &inst = installation();
    std::size_t next = 0;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(inst.tables[next].c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM data ORDER BY STKDATE", -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(rows); ++i)
                benchmark::DoNotOptimize(sqlite3_column_double(rows, i));
        sqlite3_finalize(rows);
        sqlite3_close(db);
        next ^= 1;
    }
}
BENCHMARK(BM_PlainReadOfTheStocksRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<Installation> installation;
    bool histories = true;
    for (const char *name : kHistories)
        histories = histories && std::filesystem::exists(bench::history(name));
    if (histories)
        installation = std::make_unique<Installation>();
    theInstallation = installation.get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    installation.reset();
    const double shown = reporter.seconds["BM_ShowNextStockOnTheGraphPage"];
    const double plain = reporter.seconds["BM_PlainReadOfTheStocksRows"];
    if (shown > 0 && plain > 0)
        std::printf(
            "next stock on the Graph page %.2f ms (aim: under 50 ms), plain read of its rows "
            "%.2f ms: ratio %.1f\n",
            shown * 1e3,
            plain * 1e3,
            shown / plain);
    benchmark::Shutdown();
    return 0;
}
