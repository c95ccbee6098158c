// A data module with a new main database in a temporary directory that goes with the object, on a
// fixed clock: the set-up of the benchmarks that run the data module's work.
#pragma once

#include <filesystem>
#include <memory>

#include "database/data_module.h"
#include "platform/progress_sink.h"
#include "temp_directory.h"

namespace qb::bench {

class BenchDataModule
{
public:
    // Messages go to `notifier` when one is given (it outlives the object); otherwise they are
    // recorded.
    explicit BenchDataModule(DayNumber now, Notifier *notifier = nullptr)
        : clock_(now)
        , registry_(dir_ / "registry.db")
    {
        dm = std::make_unique<TQuillbarrowDataModule>(
            DataModuleEnvironment{dir_.path(),
                                  notifier ? *notifier : recorder_,
                                  clock_,
                                  registry_,
                                  mainThread_});
        dm->QuillbarrowDataModuleCreate();
    }
    ~BenchDataModule() { dm.reset(); }
    BenchDataModule(const BenchDataModule &) = delete;
    BenchDataModule &operator=(const BenchDataModule &) = delete;

    // The data directory.
    const std::filesystem::path &dir() const { return dir_.path(); }
    Database &db() { return *dm->QuillbarrowDb; }
    Registry &registry() { return registry_; }
    FixedClock &clock() { return clock_; }

    std::unique_ptr<TQuillbarrowDataModule> dm;

private:
    TempDirectory dir_;
    RecordingNotifier recorder_;
    FixedClock clock_;
    MainThread mainThread_;
    Registry registry_;
};

// A progress sink that shows nothing and is never cancelled.
class QuietProgressSink final : public ProgressSink
{
public:
    void logLine(std::string_view) override {}
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}
};

} // namespace qb::bench
