// A running data module in a fresh data directory, for the tests of its services: stocks, lists,
// contents and transactions put straight into the tables, and the tables read back as text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "database/data_module.h"
#include "platform/currency.h"
#include "temp_dir.h"

namespace qb::test {

// Every row of the query as "a,b,c;" (NULL as "NULL").
std::string queryRows(Database &db, const std::string &sql);

// The windows' side of the data module as a record: what it was asked ("start worker", "release
// windows", "end"), the main window's progress bar, and a worker that runs until it is stopped.
class RecordingModuleHooks : public DataModuleHooks
{
public:
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &) override;
    ProgressSink *MainProgressBar(TQuillbarrowDataModule &) override { return &progressBar; }
    void ReleaseMainWindows(TQuillbarrowDataModule &) override
    {
        calls.push_back("release windows");
    }
    void EndApplication(TQuillbarrowDataModule &) override { calls.push_back("end"); }

    std::vector<std::string> calls; // main thread only
    std::atomic<int> workersEnded{0};
    RecordingProgressSink progressBar;
};

class ModuleFixture : public ::testing::Test
{
public:
    // `monotonic`: the clock of the data module's waits and deadline (none: the steady clock).
    explicit ModuleFixture(MonotonicClock *monotonic = nullptr);
    ~ModuleFixture() override;

    // Ends the data module (without its destruction handler) and starts it again on the same files,
    // with `hooks` when set.
    void restart();
    Database &db() { return *dm->QuillbarrowDb; }

    // A mainPFO row; the key is abbrev + list code.
    void addStock(const std::string &listCode,
                  const std::string &abbrev,
                  const std::string &description = "",
                  double price = 0,
                  DayNumber recDate = 0);
    // A PFOList row with the given PFOINDEX.
    void addList(std::int64_t pfoIndex,
                 const std::string &code,
                 std::int32_t service,
                 const std::string &description = "");
    // A PFO row of the portfolio for the stock key (its list code taken from the key's tail).
    void addContent(const std::string &portfolioCode, const std::string &abbrevPfo);
    // A Trans row with BOUGHTFOR, SOLDFOR and EFFB4TAX as a transaction is entered; a dividend's amount is
    // `unitPrice`.
    void addTransaction(const std::string &abbrevPfo,
                        const std::string &type,
                        DayNumber date,
                        std::int64_t quantity,
                        double unitPrice,
                        double commission = 0,
                        const std::string &portfolioCode = "");

    std::string rows(const std::string &sql) { return queryRows(db(), sql); }
    // Captions and texts of the messages shown, one "caption: text" each.
    std::vector<std::string> messages() const;

    TempDir dir;
    std::filesystem::path data = dir / "data";
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    FixedClock clock{dayNumberFromDate(2024, 3, 5) + 0.5};
    MainThread mainThread;
    DataModuleHooks *hooks = nullptr;
    MonotonicClock *monotonicClock = nullptr;
    std::unique_ptr<TQuillbarrowDataModule> dm;
};

} // namespace qb::test
