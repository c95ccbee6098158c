// Progress into a list widget and a progress bar.
#include "ui/widget_progress_sink.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>

#include "ui/text_codec.h"

namespace qb::ui {

void WidgetProgressSink::logLine(std::string_view line)
{
    if (!list_)
        return;
    list_->addItem(fromSingleByte(line));
    const int top = progressTopIndex(list_->count());
    if (QListWidgetItem *item = list_->item(top))
        list_->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void WidgetProgressSink::setupBar(int minimum, int maximum, int step)
{
    step_ = step;
    if (!bar_)
        return;
    bar_->setRange(minimum, maximum);
    bar_->setValue(minimum);
    bar_->show();
}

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

void WidgetProgressSink::pump()
{
    QCoreApplication::processEvents();
}

} // namespace qb::ui
