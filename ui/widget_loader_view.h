// WidgetLoaderView: the loader's view over a window's widgets. Its lines go into the window's list
// (kept scrolled to the newest), its progress into a bar, and the "Wait..." and "Close" captions to the
// window's Cancel button. A window that must also note the end of the work overrides SetCloseButton
// and calls this one.
#pragma once

#include "database/loader_view.h"

class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace qb::ui {

class WidgetLoaderView : public LoaderView
{
public:
    bool LoaderViewShown() const override;
    void AddLoaderLine(const std::string &line) override;
    void SetLoaderProgressRange(int minimum, int maximum) override;
    void SetLoaderProgress(int position) override;
    void SetWaitButton() override;
    void SetCloseButton() override;

protected:
    // The window and the widgets the loader reports into; set once they are made.
    void showLoaderIn(QWidget *window, QListWidget *list, QProgressBar *bar, QPushButton *button);

private:
    QWidget *window_ = nullptr;
    QListWidget *list_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QPushButton *button_ = nullptr;
};

} // namespace qb::ui
