// A notifier whose boxes have an owner window: the splash screen while the program starts, the main
// window after it.
#pragma once

#include "platform/notifier.h"

class QWidget;

namespace qb::ui {

class WindowNotifier : public Notifier
{
public:
    // The window that owns the boxes from now on; null: boxes without an owner.
    virtual void setOwner(QWidget *owner) = 0;
};

} // namespace qb::ui
