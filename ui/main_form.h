// TMainForm: the MDI main window with its menu bar, status bar and the progress bar that long
// operations place over the status bar.
#pragma once

#include <QMainWindow>

class QMdiArea;
class QProgressBar;

namespace qb::ui {

class TMainForm final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return mdiArea_; }
    QProgressBar *progressBar() const { return progressBar_; }

    // The main window's progress bar: set up (position 0) and shown, advanced by its step, hidden.
    void SetupProgressBar(int minimum, int maximum, int step);
    void StepProgressBar();
    void HideProgressBar();

private:
    QMdiArea *mdiArea_;
    QProgressBar *progressBar_;
    int progressStep_ = 1;
};

} // namespace qb::ui
