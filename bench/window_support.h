// The user's side for the benchmarks that run the program's windows: a notifier that answers every
// box with its first button without showing it, and a dialog runner that accepts every dialog without
// showing it.
#pragma once

#include <QDialog>
#include <string_view>

#include "ui/dialog_runner.h"
#include "ui/window_notifier.h"

namespace qb::bench {

class QuietNotifier final : public ui::WindowNotifier
{
public:
    Answer show(MessageKind, std::string_view, std::string_view, Buttons buttons) override
    {
        return buttons.first();
    }
    void setOwner(QWidget *) override {}
};

class AcceptingRunner final : public ui::DialogRunner
{
public:
    int run(QDialog &) override { return QDialog::Accepted; }
};

} // namespace qb::bench
