// The program's start-up over a data directory of 2,000 stocks: from the application object to the
// main window shown (splash, main window, data module with its creation handler, the conditions of
// use accepted by the harness), against a plain sqlite3 read of every PFOList and mainPFO row of the
// same directory in the same run; the ratio of the two is printed at the end. Runs offscreen.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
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
#include "ui/dialog_runner.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"
#include "ui/window_notifier.h"

#include "ratio_reporter.h"

namespace {

using namespace qb;

constexpr int kStocks = 2000;

class QuietNotifier final : public ui::WindowNotifier
{
public:
    Answer show(MessageKind, std::string_view, std::string_view, Buttons buttons) override
    {
        return buttons.first();
    }
    void setOwner(QWidget *) override {}
};

class AcceptingRunner final : public ui::DialogRunner
{
public:
    int run(QDialog &) override { return QDialog::Accepted; }
};

// A data directory with the seeded services, 2,000 stocks in mainPFO and an account number.
class Installation
{
public:
    Installation()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        data = dir / "data";
        std::filesystem::create_directories(data);
        registry = std::make_unique<Registry>(dir / "registry.db");
        SetAccountId(*registry, 5);
        QuietNotifier notifier;
        FixedClock clock(45000);
        MainThread mainThread;
        TQuillbarrowDataModule dm(
            DataModuleEnvironment{data, notifier, clock, *registry, mainThread});
        dm.QuillbarrowDataModuleCreate();
        Database &db = *dm.QuillbarrowDb;
        Transaction transaction(db);
        Statement insert(db,
                         "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, PRICE, RECDATE) "
                         "VALUES(:k, :l, :a, :d, :p, :r)");
        for (int i = 0; i < kStocks; ++i) {
            const std::string list = i % 2 ? "ASX" : "NZSE";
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
        transaction.commit();
    }
    ~Installation() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir, data;
    std::unique_ptr<Registry> registry;
};

Installation &installation()
{
    static Installation instance;
    return instance;
}

void BM_StartupToMainWindowShown(benchmark::State &state)
{
    Installation &inst = installation();
    QuietNotifier notifier;
    AcceptingRunner runner;
    SystemClock clock;
    MainThread mainThread;
    int argc = 1;
    char name[] = "startup_bench";
    char *argv[] = {name, nullptr};
    for (auto _ : state) {
        QApplication app(argc, argv);
        ui::HelpService help(notifier, {}, [](const QUrl &) { return true; });
        const int status = ui::runStartup({inst.data,
                                           *inst.registry,
                                           notifier,
                                           runner,
                                           help,
                                           clock,
                                           mainThread,
                                           LocaleFormat{},
                                           ui::TSplashScreen::storedPicture(),
                                           [](ui::TMainForm &form) {
                                               form.showMaximized();
                                               QCoreApplication::processEvents();
                                           }});
        if (status != 0)
            state.SkipWithError("the start-up failed");
    }
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        readAll(db, "SELECT * FROM PFOList");
        readAll(db, "SELECT * FROM mainPFO");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_PlainReadOfTheLists)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double startup = reporter.seconds["BM_StartupToMainWindowShown"];
    const double plain = reporter.seconds["BM_PlainReadOfTheLists"];
    if (startup > 0 && plain > 0)
        std::printf("start-up %.1f ms, plain read %.2f ms: ratio %.0f\n",
                    startup * 1e3,
                    plain * 1e3,
                    startup / plain);
    benchmark::Shutdown();
    return 0;
}
