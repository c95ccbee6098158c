// The data module's calls into the main window and the stock view.
#include "ui/ui_data_module_hooks.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "database/data_module.h"
#include "received/background_worker.h"
#include "ui/main_form.h"
#include "ui/received/version_upgrade_form.h"
#include "ui/text_codec.h"

namespace qb::ui {

void MainFormProgressSink::logLine(std::string_view line)
{
    // The core's single-byte line is converted before the status bar shows it.
    form_.SetStatusBarText(fromSingleByte(line));
}

void MainFormProgressSink::setupBar(int minimum, int maximum, int step)
{
    form_.SetupProgressBar(minimum, maximum, step);
}

void MainFormProgressSink::stepBar()
{
    form_.StepProgressBar();
}

void MainFormProgressSink::hideBar()
{
    form_.HideProgressBar();
}

void MainFormProgressSink::pump()
{
    // Handles pending paint and timer events but no keyboard or mouse input, so a long job on this
    // thread shows progress without a new command starting in the middle.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WorkerController::Body UiDataModuleHooks::BackgroundLoadWorker(TQuillbarrowDataModule &dataModule)
{
    return BackgroundLoad::body(dataModule);
}

LoaderController &UiDataModuleHooks::loaders(TQuillbarrowDataModule &dataModule)
{
    // The controller is made on first need, from the data module that first asks; later calls
    // reuse it whichever module they pass.
    if (!loaders_)
        loaders_ = std::make_unique<LoaderController>(dataModule.mainThread(),
                                                      dataModule.notifier());
    return *loaders_;
}

bool UiDataModuleHooks::StartTotalRecalculation(TQuillbarrowDataModule &dataModule,
                                                LoaderView &view,
                                                bool resynchViews)
{
    // The empty file name is what makes the loader recalculate instead of loading a file.
    return startLoader(dataModule, "", view, resynchViews);
}

bool UiDataModuleHooks::StartLoadStockTable(TQuillbarrowDataModule &dataModule,
                                            const std::string &file,
                                            LoaderView &view,
                                            bool resynchViews)
{
    return startLoader(dataModule, file, view, resynchViews);
}

bool UiDataModuleHooks::startLoader(TQuillbarrowDataModule &dataModule,
                                    const std::string &file,
                                    LoaderView &view,
                                    bool resynchViews)
{
    auto loader = std::make_shared<LoadStockTable>(dataModule, &view, file, false, resynchViews);
    // True is returned whether or not the controller accepted the loader; a refusal shows only
    // through the view's button.
    if (!loaders(dataModule).start(std::move(loader)))
        view.SetCloseButton();
    return true;
}

bool UiDataModuleHooks::LoadStockTableRunning(TQuillbarrowDataModule &)
{
    // False until a loader has been asked for, since the controller does not exist before then.
    return loaders_ && loaders_->running();
}

void UiDataModuleHooks::ShowVersionUpgrade(TQuillbarrowDataModule &dataModule)
{
    // The form gets the same controller, so its work counts for LoadStockTableRunning and
    // StopLoader.
    TVersionUpgradeForm form(dataModule, loaders(dataModule));
    form.exec();
}

void UiDataModuleHooks::StopLoader()
{
    // Nothing to wait for if no controller was ever made.
    if (loaders_)
        loaders_->stopAndWait();
}

void UiDataModuleHooks::SetStatusBarText(TQuillbarrowDataModule &, const std::string &text)
{
    // After ReleaseMainWindows the window is no longer touched; released_ guards every call into
    // it.
    if (!released_)
        form_.SetStatusBarText(fromSingleByte(text));
}

void UiDataModuleHooks::ReloadTree(TQuillbarrowDataModule &)
{
    // reloadTree is empty until the stock view has added its targets, and again once the targets
    // are cleared at the end.
    if (!released_ && form_.targets().reloadTree)
        form_.targets().reloadTree();
}

void UiDataModuleHooks::ReDisplayTreeView(TQuillbarrowDataModule &)
{
    if (!released_ && form_.targets().reDisplayTreeView)
        form_.targets().reDisplayTreeView();
}

void UiDataModuleHooks::ReleaseMainWindows(TQuillbarrowDataModule &)
{
    // Set first, so that calls arriving during the teardown below are ignored.
    released_ = true;
    for (QMdiSubWindow *child : form_.mdiArea()->subWindowList()) {
        child->hide();
        // deleteLater rather than delete, because this may be running inside one of those windows'
        // own handlers.
        child->deleteLater();
    }
    form_.hide();
    form_.SetDataModule(nullptr);
}

void UiDataModuleHooks::EndApplication(TQuillbarrowDataModule &)
{
    // Queued, so the exit happens only after the current command has returned to the event loop,
    // not from inside it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace qb::ui
