// The program's start-up over a data directory of one service of 2,000 stocks and 20 portfolios: from
// the application object to the main window shown (splash, main window, data module with its creation
// handler, the stock view with its tree loaded, the conditions of use accepted by the harness), then
// the service's node expanded (2,000 stock nodes). Against it in the same run: a plain sqlite3 read of
// every PFOList and mainPFO row, and the same rows read with plain sqlite3 into a plain QTreeWidget;
// the ratios are printed at the end. Runs offscreen.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "database/data_module.h"
#include "database/data_version.h"
#include "database/schema.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/main_thread.h"
#include "platform/registry.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/view_quillbarrow.h"

#include "ratio_reporter.h"
#include "temp_directory.h"
#include "window_support.h"

namespace {

using namespace qb;

// The number of stocks written to mainPFO, and also the number of stock nodes the start-up
// benchmark expects under the expanded service; any other count skips with an error.
constexpr int kStocks = 2000;
// Portfolio p gets code "P<100+p>" (P101 to P120), so the codes never clash; its ten stocks are
// S<p*10> to S<p*10+9>, all among the 2,000 written.
constexpr int kPortfolios = 20;

using bench::AcceptingRunner;
using bench::QuietNotifier;

// A data directory with the seeded services, 2,000 stocks of ASX in mainPFO, 20 portfolios of 10
// stocks each and an account number.
class Installation
{
public:
    // Built once. The notifier, clock, main thread and data module are locals and end with the
    // constructor; only the directory, the data path and the registry outlive it for the
    // benchmarks to use.
    Installation()
    {
        std::filesystem::create_directories(data);
        // The account number the class comment speaks of, stored in the registry before the data
        // module is made over the same registry.
        SetAccountId(registry, 5);
        QuietNotifier notifier;
        FixedClock clock(45000);
        MainThread mainThread;
        TQuillbarrowDataModule dm(
            DataModuleEnvironment{data, notifier, clock, registry, mainThread});
        // The creation handler runs first, because the inserts below go through the database it
        // leaves open in QuillbarrowDb.
        dm.QuillbarrowDataModuleCreate();
        Database &db = *dm.QuillbarrowDb;
        // All 2,000 stock rows, 20 portfolios and 200 contents go in under one transaction and are
        // committed together.
        Transaction transaction(db);
        Statement insert(db,
                         "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, RECDATE) "
                         "VALUES(:k, :l, :a, :d, :p, :r)");
        // Stock i gets key "S<i>ASX" and price 1 + i % 97; for example i = 150 gives S150ASX at 1
        // + 53 = 54. Prices therefore run from 1 to 97.
        for (int i = 0; i < kStocks; ++i) {
            const std::string list = "ASX";
            std::string abbrev = "S";
            abbrev += std::to_string(i);
            std::string description = "Stock number ";
            description += std::to_string(i);
            insert.bind("k", Value(abbrev + list))
                .bind("l", Value(list))
                .bind("a", Value(abbrev))
                .bind("d", Value(description))
                .bind("p", Value(1.0 + i % 97))
                .bind("r", Value(45000.0));
            insert.run();
        }
        Statement portfolio(db, "INSERT INTO PFOList(CODE, DESCRIP, SERVICE) VALUES(:c, :d, -2)");
        Statement content(db, "INSERT INTO PFO(PFO, ABBREVPFO) VALUES(:c, :k)");
        // Each content row links a portfolio code to a mainPFO key; for example p = 3 holds S30ASX
        // to S39ASX.
        for (int p = 1; p <= kPortfolios; ++p) {
            std::string code = "P";
            code += std::to_string(100 + p);
            std::string description = "Portfolio ";
            description += std::to_string(p);
            portfolio.bind("c", Value(code)).bind("d", Value(description)).run();
            for (int i = 0; i < 10; ++i) {
                std::string stock = "S";
                stock += std::to_string(p * 10 + i);
                stock += "ASX";
                content.bind("c", Value(code)).bind("k", Value(stock)).run();
            }
        }
        transaction.commit();
    }
    // The declaration order matters: dir must be built before data and registry, because both are
    // paths inside it. All three are removed with the directory when the object goes.
    bench::TempDirectory dir;
    std::filesystem::path data = dir / "data";
    Registry registry{dir / "registry.db"};
};

// A function-local static, so the first benchmark to ask builds it outside its timed loop, and
// every benchmark shares the same files.
Installation &installation()
{
    static Installation instance;
    return instance;
}

// The stock view's node of the service, expanded as a click does; the number of its stock nodes.
int expandService(ui::TMainForm &form)
{
    // The first MDI subwindow is taken as the stock view. The function returns 0 when there is no
    // subwindow, when it is not a TViewQuillbarrow, or when the stocks node is absent or empty;
    // the caller then skips with an error.
    const QList<QMdiSubWindow *> windows = form.mdiArea()->subWindowList();
    auto *view = windows.isEmpty()
                     ? nullptr
                     : qobject_cast<ui::TViewQuillbarrow *>(windows.front()->widget());
    if (!view || !view->pStocksNode || view->pStocksNode->childCount() == 0)
        return 0;
    QTreeWidgetItem *service = view->pStocksNode->child(0);
    // Expanded the way a click does, then events are processed, so that whatever the expansion
    // sets off has run before the children are counted.
    service->setExpanded(true);
    QCoreApplication::processEvents();
    return service->childCount();
}

// Each iteration makes a new QApplication and runs the whole start-up through runStartup. The
// callback receives the main form, shows it maximized, lets it settle and expands the service;
// stockNodes is set only inside that callback.
void BM_StartupToMainWindowShown(benchmark::State &state)
{
    Installation &inst = installation();
    QuietNotifier notifier;
    AcceptingRunner runner;
    SystemClock clock;
    MainThread mainThread;
    // argc and argv are kept outside the loop because QApplication requires both to stay valid for
    // its whole lifetime.
    int argc = 1;
    char name[] = "startup_bench";
    char *argv[] = {name, nullptr};
    int stockNodes = 0;
    for (auto _ : state) {
        QApplication app(argc, argv);
        // The handler for a help page that could not be opened does nothing, so no dialog can stop
        // the run.
        ui::HelpService help(notifier, {}, [](const QUrl &, const ui::HelpService::NotOpened &) {});
        const int status = ui::runStartup({inst.data,
                                           inst.registry,
                                           notifier,
                                           runner,
                                           help,
                                           clock,
                                           mainThread,
                                           LocaleFormat{},
                                           ui::TSplashScreen::storedPicture(),
                                           [&](ui::TMainForm &form) {
                                               form.showMaximized();
                                               QCoreApplication::processEvents();
                                               stockNodes = expandService(form);
                                           }});
        if (status != 0)
            state.SkipWithError("the start-up failed");
        if (stockNodes != kStocks)
            state.SkipWithError("the service did not show its stocks");
    }
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Steps every row and reads each column as a sqlite3_value; DoNotOptimize keeps those reads from
// being dropped. Nothing is checked.
void readAll(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            benchmark::DoNotOptimize(sqlite3_column_value(statement, i));
    sqlite3_finalize(statement);
}

void BM_PlainReadOfTheLists(benchmark::State &state)
{
    const std::string file = (installation().data / kMainDatabaseFile).string();
    // The open and close are inside the timed loop, so each pass pays for a fresh read-only
    // connection.
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        readAll(db, "SELECT * FROM PFOList");
        readAll(db, "SELECT * FROM mainPFO");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_PlainReadOfTheLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lists and the service's stocks read with plain sqlite3 into a plain tree shown in a window.
void BM_PlainReadIntoATree(benchmark::State &state)
{
    const std::string file = (installation().data / kMainDatabaseFile).string();
    int argc = 1;
    char name[] = "startup_bench";
    char *argv[] = {name, nullptr};
    for (auto _ : state) {
        // A new QApplication on each pass, as in the start-up benchmark, so both pay for making
        // the application object.
        QApplication app(argc, argv);
        QTreeWidget tree;
        tree.resize(800, 600);
        tree.show();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *rows = nullptr;
        // One top-level item per PFOList row, ordered by CODE case-insensitively. The first item
        // becomes the node that receives the stocks.
        sqlite3_prepare_v2(db,
                           "SELECT CODE, DESCRIP FROM PFOList ORDER BY CODE COLLATE NOCASE",
                           -1,
                           &rows,
                           nullptr);
        QTreeWidgetItem *service = nullptr;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            auto *item = new QTreeWidgetItem(QStringList{
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1)))});
            tree.addTopLevelItem(item);
            if (!service)
                service = item;
        }
        sqlite3_finalize(rows);
        // Each ASX stock becomes an item whose text is "ABBREVPFO DESCRIP", for example "S12ASX
        // Stock number 12".
        sqlite3_prepare_v2(db,
                           "SELECT ABBREVPFO, DESCRIP FROM mainPFO WHERE PFOCODE = 'ASX' ORDER BY "
                           "ABBREVPFO",
                           -1,
                           &rows,
                           nullptr);
        // The items are gathered first and added with one addChildren call rather than one by one.
        QList<QTreeWidgetItem *> stocks;
        while (sqlite3_step(rows) == SQLITE_ROW)
            stocks.append(new QTreeWidgetItem(QStringList{
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0))) + " "
                + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1)))}));
        sqlite3_finalize(rows);
        sqlite3_close(db);
        // From here the tree owns the items. Expanding and processing events mirrors what
        // expandService does after a click.
        service->addChildren(stocks);
        service->setExpanded(true);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PlainReadIntoATree)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is used unless the caller has chosen a platform. This must happen before any
    // benchmark makes its QApplication.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double startup = reporter.seconds["BM_StartupToMainWindowShown"];
    const double plain = reporter.seconds["BM_PlainReadOfTheLists"];
    const double plainTree = reporter.seconds["BM_PlainReadIntoATree"];
    // A ratio is printed only when both benchmarks reported a positive time. For example, a 120 ms
    // start-up against a 2 ms plain read prints ratio 60.
    if (startup > 0 && plain > 0)
        std::printf("start-up with the service expanded %.1f ms, plain read %.2f ms: ratio %.0f\n",
                    startup * 1e3,
                    plain * 1e3,
                    startup / plain);
    if (startup > 0 && plainTree > 0)
        std::printf("plain read into a plain tree %.1f ms: ratio %.1f\n",
                    plainTree * 1e3,
                    startup / plainTree);
    benchmark::Shutdown();
    return 0;
}
