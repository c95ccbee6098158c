// The stock dialogs over a running data module in a fresh data directory: their environment, help
// pages that record which context was opened, stocks in groups to choose from, and helpers that act
// as the user does.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <memory>

#include "database/module_fixture_support.h"
#include "ui/dialog_parts.h"
#include "ui/help_service.h"
#include "ui_support.h"
#include "view/portfolio_lists.h"

namespace qb::ui::test {

// Picks the line as the user does (the box's change handler runs).
void pick(QComboBox &box, int line);

// Shows the dialog, lets it settle, and saves its picture under the name.
void showAndShoot(QDialog &dialog, const QString &name);

// NZSE names groups 1 ("Banks") and 3 ("Miners") and lists AIR and FBU, FBU in group 3; ASX lists BHP.
void addGroupedStocks(qb::test::ModuleFixture &fixture);

class DialogFixture : public qb::test::ModuleFixture
{
protected:
    DialogFixture();

    static void showAndShoot(QDialog &dialog, const QString &name)
    {
        ui::test::showAndShoot(dialog, name);
    }

    std::vector<int> helpContexts; // the help pages opened, by context number
    HelpService help;
    PortfolioLists lists{*dm};
    DialogEnvironment env{*dm, help, lists};
};

} // namespace qb::ui::test
