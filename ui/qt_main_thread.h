// MainThread for the GUI: a queued call wakes the Qt event loop, which runs it.
#pragma once

#include "platform/main_thread.h"

namespace qb::ui {

class QtMainThread final : public MainThread
{
protected:
    void wake() override;
};

} // namespace qb::ui
