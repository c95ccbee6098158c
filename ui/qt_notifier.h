// Notifier for the GUI: each message is a modal QMessageBox over the active window.
#pragma once

#include "platform/notifier.h"

class QWidget;

namespace qb::ui {

class QtNotifier final : public Notifier
{
public:
    explicit QtNotifier(QWidget *parent = nullptr)
        : parent_(parent)
    {}
    void setParent(QWidget *parent) { parent_ = parent; }
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;

private:
    QWidget *parent_;
};

} // namespace qb::ui
