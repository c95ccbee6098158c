// The main window over a running data module in a fresh data directory, with a scripted dialog
// runner, and stand-ins for the find, change-name and splits dialogs whose texts a script sets.
#pragma once

#include <QAction>
#include <memory>

#include "database/module_fixture_support.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui_support.h"

namespace qb::ui::test {

struct TextFindDialog final : FindStockDialog
{
    using FindStockDialog::FindStockDialog;
    QString stockText() const override { return stock; }
    QString stock;
};

struct TextChangeNameDialog final : ChangeStockNameDialog
{
    using ChangeStockNameDialog::ChangeStockNameDialog;
    QString fromText() const override { return from; }
    QString toText() const override { return to; }
    QString from, to;
};

struct TextSplitsDialog final : SplitsDialog
{
    using SplitsDialog::SplitsDialog;
    QString stockText() const override { return stock; }
    QString numberText() const override { return number; }
    QString forText() const override { return forNumber; }
    QString firstDayText() const override { return firstDay; }
    QString lastDayText() const override { return lastDay; }
    QString stock, number, forNumber, firstDay, lastDay;
};

// Targets for every command, each recording its call as a line in `calls`; the dialogs are the
// text stand-ins above.
MainFormTargets recordingTargets(std::vector<std::string> &calls);

class MainFormFixture : public qb::test::ModuleFixture
{
protected:
    MainFormFixture();
    ~MainFormFixture() override;

    // A new main window over the data module (the old one goes first).
    void makeForm();
    QAction *action(const char *name) const;
    // Triggers the menu item or toolbar button as a click does.
    void trigger(const char *name) const;

    ScriptedDialogRunner dialogs;
    HelpService help{notifier, "/nonexistent", [](const QUrl &, const HelpService::NotOpened &) {}};
    std::vector<std::string> calls;
    std::unique_ptr<TMainForm> form;
};

} // namespace qb::ui::test
