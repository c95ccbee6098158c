// The data module's calls into the main window and the stock view.
#include "ui/ui_data_module_hooks.h"

#include <QCoreApplication>

#include "ui/main_form.h"
#include "ui/text_codec.h"

namespace qb::ui {

void MainFormProgressSink::logLine(std::string_view line)
{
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void UiDataModuleHooks::SetStatusBarText(TQuillbarrowDataModule &, const std::string &text)
{
    form_.SetStatusBarText(fromSingleByte(text));
}

void UiDataModuleHooks::ReloadTree(TQuillbarrowDataModule &)
{
    if (form_.targets().reloadTree)
        form_.targets().reloadTree();
}

void UiDataModuleHooks::ReDisplayTreeView(TQuillbarrowDataModule &)
{
    if (form_.targets().reDisplayTreeView)
        form_.targets().reDisplayTreeView();
}

} // namespace qb::ui
