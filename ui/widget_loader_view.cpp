// The loader's view over a window's widgets.
#include "ui/widget_loader_view.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "ui/widget_progress_sink.h"

namespace qb::ui {

// Only stores the pointers. Every other method dereferences them, so this must run before any
// loader callback.
void WidgetLoaderView::showLoaderIn(QWidget *window,
                                    QListWidget *list,
                                    QProgressBar *bar,
                                    QPushButton *button)
{
    window_ = window;
    list_ = list;
    bar_ = bar;
    button_ = button;
}

// Reports whether the window is visible, not whether the list or the bar is.
bool WidgetLoaderView::LoaderViewShown() const
{
    return window_->isVisible();
}

void WidgetLoaderView::AddLoaderLine(const std::string &line)
{
    addLogLine(*list_, line);
}

void WidgetLoaderView::SetLoaderProgressRange(int minimum, int maximum)
{
    // Goes through setBarRange, so an empty range is widened rather than shown as a busy bar.
    setBarRange(*bar_, minimum, maximum);
}

void WidgetLoaderView::SetLoaderProgress(int position)
{
    bar_->setValue(position);
}

void WidgetLoaderView::SetWaitButton()
{
    button_->setText("Wait...");
}

void WidgetLoaderView::SetCloseButton()
{
    button_->setText("Close");
}

} // namespace qb::ui
