// The data module's calls into the windows: the main window's status bar and progress bar, the stock
// view's tree (through the main window's targets, once the view exists), the release of the windows
// and the end of the program, the background worker's body, the loader that recalculates every stock
// and the version-upgrade window.
#pragma once

#include <memory>

#include "database/data_module_hooks.h"
#include "platform/progress_sink.h"
#include "received/load_stock_table.h"

namespace qb::ui {

class TMainForm;

// The main window's progress bar as a progress sink; a log line goes to the status bar.
class MainFormProgressSink final : public ProgressSink
{
public:
    explicit MainFormProgressSink(TMainForm &form)
        : form_(form)
    {}
    void logLine(std::string_view line) override;
    void setupBar(int minimum, int maximum, int step) override;
    void stepBar() override;
    void hideBar() override;
    bool cancelRequested() const override { return false; }
    // Lets the window repaint; the user's input waits.
    void pump() override;

private:
    LoaderController &loaders(TQuillbarrowDataModule &dataModule);
    // A loader on the file ("": the recalculation); one refused leaves the view's button at "Close".
    bool startLoader(TQuillbarrowDataModule &dataModule,
                     const std::string &file,
                     LoaderView &view,
                     bool resynchViews);

    TMainForm &form_;
    std::unique_ptr<LoaderController> loaders_;
};

class UiDataModuleHooks final : public DataModuleHooks
{
public:
    explicit UiDataModuleHooks(TMainForm &form)
        : form_(form)
        , progress_(form)
    {}
    // The background worker that walks the queue of received files.
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &dataModule) override;
    // The recalculation on the loader, which reports to the view; a second one while a loader runs is
    // refused with a message, and the view's button then reads "Close".
    bool StartTotalRecalculation(TQuillbarrowDataModule &dataModule,
                                 LoaderView &view,
                                 bool resynchViews) override;
    // The loading of a received file on the loader, the same way.
    bool StartLoadStockTable(TQuillbarrowDataModule &dataModule,
                             const std::string &file,
                             LoaderView &view,
                             bool resynchViews) override;
    bool LoadStockTableRunning(TQuillbarrowDataModule &) override;
    // The version-upgrade window, modally; its loader has ended when it closes.
    void ShowVersionUpgrade(TQuillbarrowDataModule &dataModule) override;
    // Stops a loader still running between two stocks and waits for it: before the data module goes.
    void StopLoader();
    void SetStatusBarText(TQuillbarrowDataModule &, const std::string &text) override;
    ProgressSink *MainProgressBar(TQuillbarrowDataModule &) override
    {
        return released_ ? nullptr : &progress_;
    }
    void ReloadTree(TQuillbarrowDataModule &) override;
    void ReDisplayTreeView(TQuillbarrowDataModule &) override;
    // Hides the main window at once; its child windows go once control is back in the event loop, the
    // main window when the start-up ends. Nothing of them is used afterwards.
    void ReleaseMainWindows(TQuillbarrowDataModule &) override;
    // Ends the event loop once the command that asked has returned into it: no window's close query
    // runs.
    void EndApplication(TQuillbarrowDataModule &) override;

private:
    LoaderController &loaders(TQuillbarrowDataModule &dataModule);
    // A loader on the file ("": the recalculation); one refused leaves the view's button at "Close".
    bool startLoader(TQuillbarrowDataModule &dataModule,
                     const std::string &file,
                     LoaderView &view,
                     bool resynchViews);

    TMainForm &form_;
    std::unique_ptr<LoaderController> loaders_;
    MainFormProgressSink progress_;
    bool released_ = false;
};

} // namespace qb::ui
