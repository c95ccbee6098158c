// The loader for qbtool: its window as lines printed on stdout (the bar and the button are not shown),
// and one loader run to its end while this thread serves its calls.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "database/loader_view.h"
#include "platform/main_thread.h"
#include "platform/notifier.h"
#include "received/load_stock_table.h"

namespace qbtool {

class PrintingLoaderView final : public qb::LoaderView
{
public:
    bool LoaderViewShown() const override { return true; }
    void AddLoaderLine(const std::string &line) override
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void SetLoaderProgressRange(int, int) override {}
    void SetLoaderProgress(int) override {}
    void SetWaitButton() override {}
    void SetCloseButton() override {}
};

// Starts the loader and serves its calls into the main thread until it has ended; false when it could
// not start.
inline bool runLoader(qb::MainThread &mainThread,
                      qb::Notifier &notifier,
                      std::shared_ptr<qb::LoadStockTable> loader)
{
    qb::LoaderController loaders(mainThread, notifier);
    if (!loaders.start(std::move(loader)))
        return false;
    mainThread.serveUntil([&] { return !loaders.running(); });
    loaders.stopAndWait();
    return true;
}

} // namespace qbtool
