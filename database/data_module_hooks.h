// What the data module calls of work that lives elsewhere: the background worker's body, the loader
// that recalculates every stock or loads a received file, the version-upgrade window, and the main
// window's and stock view's services (status bar, progress bar, the investment tree, their release and
// the end of the program). The defaults do nothing (and start no worker), so the data module runs
// headless without them.
#pragma once

#include <string>

#include "platform/main_thread.h"

namespace qb {

class LoaderView;
class ProgressSink;
class TQuillbarrowDataModule;

class DataModuleHooks
{
public:
    virtual ~DataModuleHooks() = default;
    // The work of a new background worker: it runs on its own thread until its work is done or its stop
    // token is set, and reaches the data module only through MainThread::runBlocking. None: no worker.
    virtual WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &) { return {}; }
    // Starts the recalculation of every technique of every stock on a loader worker of its own, which
    // reports to the view until it captions the view's button "Close" and, with resynchViews, has the
    // stock view's tree rebuilt when it copies the stock list back. False: no such loader; the data
    // module then recalculates on the calling thread.
    virtual bool StartTotalRecalculation(TQuillbarrowDataModule &,
                                         LoaderView &,
                                         bool /*resynchViews*/)
    {
        return false;
    }
    // Starts the loader LoadStockTable on a received file (CSV output off; with resynchViews the views
    // resynchronised) on a worker of its own, which reports to the view, and returns without waiting
    // for it. False: no such loader; nothing is loaded.
    virtual bool StartLoadStockTable(TQuillbarrowDataModule &,
                                     const std::string & /*file*/,
                                     LoaderView &,
                                     bool /*resynchViews*/)
    {
        return false;
    }
    // True while a loader started by StartLoadStockTable still runs.
    virtual bool LoadStockTableRunning(TQuillbarrowDataModule &) { return false; }
    // Shows the version-upgrade window modally.
    virtual void ShowVersionUpgrade(TQuillbarrowDataModule &) {}
    // The main window's status bar: sets its simple text.
    virtual void SetStatusBarText(TQuillbarrowDataModule &, const std::string & /*text*/) {}
    // The main window's progress bar (and the pump that lets the window breathe); null: none.
    virtual ProgressSink *MainProgressBar(TQuillbarrowDataModule &) { return nullptr; }
    // The stock view: rebuilds the investment tree; shows the current selection again.
    virtual void ReloadTree(TQuillbarrowDataModule &) {}
    virtual void ReDisplayTreeView(TQuillbarrowDataModule &) {}
    // Releases the main window and the stock view before tables go and the program ends: nothing of
    // them is used afterwards.
    virtual void ReleaseMainWindows(TQuillbarrowDataModule &) {}
    // Ends the program once the command that asked for it has returned.
    virtual void EndApplication(TQuillbarrowDataModule &) {}
};

} // namespace qb
