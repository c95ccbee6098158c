// A data module with a new main database in a temporary directory that goes with the object, on a
// fixed clock: the set-up of the benchmarks that run the data module's work.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "database/data_module.h"

namespace qb::bench {

class BenchDataModule
{
public:
    explicit BenchDataModule(DayNumber now)
        : clock_(now)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir_ = pattern;
        registry_ = std::make_unique<Registry>(dir_ / "registry.db");
        dm = std::make_unique<TQuillbarrowDataModule>(
            DataModuleEnvironment{dir_, notifier_, clock_, *registry_, mainThread_});
        dm->QuillbarrowDataModuleCreate();
    }
    ~BenchDataModule()
    {
        dm.reset();
        registry_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BenchDataModule(const BenchDataModule &) = delete;
    BenchDataModule &operator=(const BenchDataModule &) = delete;

    const std::filesystem::path &dir() const { return dir_; }
    Database &db() { return *dm->QuillbarrowDb; }

    std::unique_ptr<TQuillbarrowDataModule> dm;

private:
    std::filesystem::path dir_;
    RecordingNotifier notifier_;
    FixedClock clock_;
    MainThread mainThread_;
    std::unique_ptr<Registry> registry_;
};

} // namespace qb::bench
