// Progress into a list widget and a progress bar.
#include "ui/widget_progress_sink.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>
#include <algorithm>

#include "ui/text_codec.h"

namespace qb::ui {

// Raises the maximum to at least minimum + 1. For example, (0, 0) becomes (0, 1), so the bar shows
// 0 of 1 instead of Qt's endless busy indicator.
void setBarRange(QProgressBar &bar, int minimum, int maximum)
{
    bar.setRange(minimum, std::max(maximum, minimum + 1));
}

// item() returns null for an index outside the list, so nothing scrolls then.
void scrollListTo(QListWidget &list, int topIndex)
{
    if (QListWidgetItem *top = list.item(topIndex))
        list.scrollToItem(top, QAbstractItemView::PositionAtTop);
}

// The top line comes from progressTopIndex for the current line count.
void scrollToNewest(QListWidget &list)
{
    scrollListTo(list, progressTopIndex(list.count()));
}

void addLogLine(QListWidget &list, std::string_view line)
{
    list.addItem(fromSingleByte(line));
    scrollToNewest(list);
}

// Both members are QPointers, which turn null when their widget is destroyed, so every method
// checks them before use.
WidgetProgressSink::WidgetProgressSink(QListWidget *list, QProgressBar *bar)
    : list_(list)
    , bar_(bar)
{}

void WidgetProgressSink::logLine(std::string_view line)
{
    if (list_)
        addLogLine(*list_, line);
}

int WidgetProgressSink::lineCount() const
{
    return list_ ? list_->count() : 0;
}

void WidgetProgressSink::clear()
{
    if (list_)
        list_->clear();
}

void WidgetProgressSink::scrollTo(int topIndex)
{
    if (list_)
        scrollListTo(*list_, topIndex);
}

// step_ is kept even without a bar, so a bar is never needed for stepBar to be harmless.
void WidgetProgressSink::setupBar(int minimum, int maximum, int step)
{
    step_ = step;
    if (!bar_)
        return;
    setBarRange(*bar_, minimum, maximum);
    bar_->setValue(minimum);
    bar_->show();
}

// Clamped to the maximum, so more steps than planned never overshoot the bar.
void WidgetProgressSink::stepBar()
{
    if (bar_)
        bar_->setValue(std::min(bar_->maximum(), bar_->value() + step_));
}

void WidgetProgressSink::hideBar()
{
    if (bar_)
        bar_->hide();
}

// Runs pending events on this thread, so a Cancel click can set the flag in the middle of long
// work.
void WidgetProgressSink::pump()
{
    QCoreApplication::processEvents();
}

} // namespace qb::ui
