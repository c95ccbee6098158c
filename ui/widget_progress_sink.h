// ProgressSink over widgets: log lines into a list (kept scrolled to its newest lines), a progress bar,
// and a cancel flag that a Cancel button sets.
#pragma once

#include <QPointer>

#include "platform/progress_sink.h"

class QListWidget;
class QProgressBar;

namespace qb::ui {

class WidgetProgressSink final : public ProgressSink
{
public:
    WidgetProgressSink(QListWidget *list, QProgressBar *bar)
        : list_(list)
        , bar_(bar)
    {}

    void logLine(std::string_view line) override;
    void setupBar(int minimum, int maximum, int step) override;
    void stepBar() override;
    void hideBar() override;
    bool cancelRequested() const override { return cancel_; }
    void pump() override;

    void requestCancel() { cancel_ = true; }
    void resetCancel() { cancel_ = false; }

private:
    QPointer<QListWidget> list_;
    QPointer<QProgressBar> bar_;
    int step_ = 1;
    bool cancel_ = false;
};

} // namespace qb::ui
