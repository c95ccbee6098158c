// What the data module calls of work that lives elsewhere: the background worker's body, the
// version-upgrade window, the restore of the transactions from "Trans.xml", the regeneration of the
// transactions, and the main window's and stock view's services (status bar, progress bar, the
// investment tree). The defaults do nothing (and start no worker), so the data module runs headless
// without them.
#pragma once

#include <string>

#include "platform/main_thread.h"

namespace qb {

class ProgressSink;
class TQuillbarrowDataModule;

class DataModuleHooks
{
public:
    virtual ~DataModuleHooks() = default;
    // The work of a new background worker: it runs on its own thread until its work is done or its stop
    // token is set, and reaches the data module only through MainThread::runBlocking. None: no worker.
    virtual WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &) { return {}; }
    // Shows the version-upgrade window modally.
    virtual void ShowVersionUpgrade(TQuillbarrowDataModule &) {}
    // Appends the transactions of the XML file to the empty Trans table; true when it was read.
    virtual bool RestoreTransTable(TQuillbarrowDataModule &, const std::string & /*xmlPath*/)
    {
        return false;
    }
    // Removes stray transactions and repairs their portfolio links before a rebuild of mainPFO.
    virtual void RegenerateTransactions(TQuillbarrowDataModule &) {}
    // The main window's status bar: sets its simple text.
    virtual void SetStatusBarText(TQuillbarrowDataModule &, const std::string & /*text*/) {}
    // The main window's progress bar (and the pump that lets the window breathe); null: none.
    virtual ProgressSink *MainProgressBar(TQuillbarrowDataModule &) { return nullptr; }
    // The stock view: rebuilds the investment tree; shows the current selection again.
    virtual void ReloadTree(TQuillbarrowDataModule &) {}
    virtual void ReDisplayTreeView(TQuillbarrowDataModule &) {}
};

} // namespace qb
