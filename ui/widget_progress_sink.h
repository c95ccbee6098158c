// ProgressSink over widgets: log lines into a list (kept scrolled to its newest lines), a progress bar,
// and a cancel flag that a Cancel button sets. Also the scrolling that every window's log list shares,
// and the range every progress bar takes.
#pragma once

#include <QPointer>

#include "platform/progress_sink.h"

class QListWidget;
class QProgressBar;

namespace qb::ui {

// The bar's range. An empty one (nothing to count, as a reconciliation of no stocks) shows an empty
// bar that its first step fills, never the busy bar that Qt shows for it and that never ends.
void setBarRange(QProgressBar &bar, int minimum, int maximum);

// Shows the list's line topIndex at its top; nothing when the list has no such line.
void scrollListTo(QListWidget &list, int topIndex);
// Scrolls the list so that its newest lines are in view.
void scrollToNewest(QListWidget &list);
// Adds the line and keeps the newest lines in view.
void addLogLine(QListWidget &list, std::string_view line);

class WidgetProgressSink final : public ProgressSink
{
public:
    WidgetProgressSink(QListWidget *list, QProgressBar *bar);

    void logLine(std::string_view line) override;
    void setupBar(int minimum, int maximum, int step) override;
    void stepBar() override;
    void hideBar() override;
    bool cancelRequested() const override { return cancel_; }
    void pump() override;

    // The list's lines: how many, all removed, and the one shown at the top.
    int lineCount() const;
    void clear();
    void scrollTo(int topIndex);

    void requestCancel() { cancel_ = true; }
    void resetCancel() { cancel_ = false; }

private:
    QPointer<QListWidget> list_;
    QPointer<QProgressBar> bar_;
    int step_ = 1;
    bool cancel_ = false;
};

} // namespace qb::ui
