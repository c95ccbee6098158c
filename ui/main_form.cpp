// The main window's frame.
#include "ui/main_form.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

namespace qb::ui {

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , mdiArea_(new QMdiArea(this))
    , progressBar_(new QProgressBar)
{
    setObjectName("MainForm");
    setWindowTitle("Quillbarrow");
    setCentralWidget(mdiArea_);
    menuBar();
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addPermanentWidget(progressBar_, 1);
    progressBar_->hide();
    resize(1024, 720);
}

void TMainForm::SetupProgressBar(int minimum, int maximum, int step)
{
    progressStep_ = step;
    progressBar_->setRange(minimum, maximum);
    progressBar_->setValue(0);
    progressBar_->show();
}

void TMainForm::StepProgressBar()
{
    progressBar_->setValue(std::min(progressBar_->maximum(), progressBar_->value() + progressStep_));
}

void TMainForm::HideProgressBar()
{
    progressBar_->hide();
}

} // namespace qb::ui
