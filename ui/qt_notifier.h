// Notifier for the GUI: each message is a modal QMessageBox over its owner window, else over the
// active window.
#pragma once

#include "ui/window_notifier.h"

class QWidget;

namespace qb::ui {

class QtNotifier final : public WindowNotifier
{
public:
    explicit QtNotifier(QWidget *parent = nullptr)
        : parent_(parent)
    {}
    void setOwner(QWidget *owner) override { parent_ = owner; }
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;

private:
    QWidget *parent_;
};

} // namespace qb::ui
