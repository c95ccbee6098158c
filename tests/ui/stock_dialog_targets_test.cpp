// The main window's Stoploss, Stock in Portfolio, Find, Change Stock Name and Splits commands with
// the real dialogs: which are enabled, which dialog each opens, and what reaches the operations.
#include "ui/stock_dialog_targets.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_support.h"
#include "main_form_support.h"
#include "ui/date_picker.h"
#include "ui/find_stock_dialog.h"
#include "ui/new_stop_loss_form.h"
#include "ui/portfolio_contents_form.h"
#include "ui/splits_capitalisations.h"
#include "view/portfolio_lists.h"
#include "view/splits.h"

namespace qb::ui {
namespace {

// Each test builds the targets itself through connect, so a command whose operation nothing sets
// stays disabled.
class StockDialogTargetsTest : public test::MainFormFixture
{
protected:
    // Two ASX stocks give the combo order ANZASX, BHPASX. The user portfolio "Mine" holds BHPASX,
    // so the Stock in Portfolio dialog has a portfolio to show.
    void SetUp() override
    {
        addStock("ASX", "ANZ", "ANZ Banking Group");
        addStock("ASX", "BHP", "BHP Billiton");
        addList(90, "P900", -2, "Mine");
        addContent("P900", "BHPASX");
    }
    // The stock dialogs' targets, with the rest as `extra` sets them.
    void connect(const std::function<void(MainFormTargets &)> &extra = {})
    {
        // addStockDialogTargets fills its fields first and `extra` runs after it, so a test can
        // add or replace any target. The targets only reach the form through SetTargets, so
        // connect must run before any trigger.
        MainFormTargets targets;
        addStockDialogTargets(targets, *form, env, dialogs);
        if (extra)
            extra(targets);
        form->SetTargets(std::move(targets));
    }

    // lists is declared before env because env is built from it, and members are initialised in
    // declaration order.
    PortfolioLists lists{*dm};
    DialogEnvironment env{*dm, help, lists};
};

// Only the defaults from connect() are set here. The next tests set findStockInTree,
// changeStockName and applySplitCapitalisation before they use Find, Change Stock Name or Splits.
TEST_F(StockDialogTargetsTest, CommandsWithTheirOperationsAreEnabled)
{
    connect();
    EXPECT_TRUE(action("Stoploss1")->isEnabled());
    EXPECT_TRUE(action("StockinPortfolio1")->isEnabled());
    // Their operations come with the stock view and the maintenance commands.
    EXPECT_FALSE(action("Find1")->isEnabled());
    EXPECT_FALSE(action("ChangeStockName1")->isEnabled());
    EXPECT_FALSE(action("SplitsandCapitalisations1")->isEnabled());
}

TEST_F(StockDialogTargetsTest, StoplossOpensTheStopLossDialog)
{
    connect();
    // The step gets the real dialog. Index 1 is BHP, so only BHP's row should gain the 2.5 stop
    // loss.
    dialogs.script([&](QDialog &dialog) {
        auto *stopLoss = dynamic_cast<TNewStopLossForm *>(&dialog);
        EXPECT_NE(stopLoss, nullptr);
        // The main window is the dialog's parent.
        EXPECT_EQ(dialog.parentWidget(), form.get());
        dialog.show();
        test::pick(*stopLoss->ComboBox1, 1);
        stopLoss->Edit1->setText("2.5");
        stopLoss->OKBtn->click();
        return dialog.result();
    });
    trigger("Stoploss1");
    // runs counts every dialog handed to the runner, so 1 means the command opened exactly one.
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_EQ(rows("SELECT ABBREV, STOPLOSS FROM mainPFO WHERE STOPLOSS IS NOT NULL"), "BHP,2.5;");
}

TEST_F(StockDialogTargetsTest, StockInPortfolioOpensOnTheSelectedPortfolioThenRefreshes)
{
    // The target reads *ordinal when the command fires, not when connect runs, so setting it later
    // still counts.
    std::optional<int> ordinal;
    connect([&](MainFormTargets &t) {
        t.selectedPortfolioOrdinal = [&] { return *ordinal; };
        t.refreshActivePage = [&] { calls.push_back("refresh"); };
    });
    // Ordinal 0 is the first user portfolio, "Mine", and the dialog opens on position 0.
    ordinal = 0;
    int position = -5;
    dialogs.script([&](QDialog &dialog) {
        auto &contents = dynamic_cast<TPortfolioContentsForm &>(dialog);
        dialog.show();
        position = contents.portfolioPosition();
        EXPECT_EQ(contents.ComboBox1->currentText(), "Mine");
        // The dialog is cancelled, yet refresh is still expected, so the page refreshes whatever
        // the dialog returns.
        return int(QDialog::Rejected);
    });
    trigger("StockinPortfolio1");
    EXPECT_EQ(position, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh"}));

    // -1 passes straight through as the dialog's portfolio position.
    ordinal = -1; // the tree selects no user portfolio
    dialogs.script([&](QDialog &dialog) {
        position = dynamic_cast<TPortfolioContentsForm &>(dialog).portfolioPosition();
        return int(QDialog::Rejected);
    });
    trigger("StockinPortfolio1");
    EXPECT_EQ(position, -1);
}

TEST_F(StockDialogTargetsTest, FindChangeNameAndSplitsHandTheirLinesOn)
{
    std::vector<SplitsRequest> splits;
    connect([&](MainFormTargets &t) {
        t.findStockInTree = [&](const std::string &key) { calls.push_back("find " + key); };
        t.changeStockName = [&](const std::string &from, const std::string &to) {
            calls.push_back("change " + from + " " + to);
        };
        t.applySplitCapitalisation = [&](const SplitsRequest &r) { splits.push_back(r); };
    });
    // "bhp" plus Return settles on the line for BHPASX. findStockInTree then gets only the key,
    // not the whole line.
    dialogs.script([](QDialog &dialog) {
        auto &find = dynamic_cast<TFindStockDialog &>(dialog);
        EXPECT_EQ(find.windowTitle(), "Find Stock");
        dialog.show();
        find.ComboBox1->setEditText("bhp");
        QTest::keyClick(find.ComboBox1, Qt::Key_Return);
        return dialog.result();
    });
    trigger("Find1");
    // The defaults are accepted, from the first stock ANZASX to the second BHPASX. The scripted
    // Yes answers the confirmation that comes before changeStockName.
    dialogs.script([](QDialog &dialog) { return test::pressKey(dialog, Qt::Key_Return); });
    notifier.script({Answer::Yes});
    trigger("ChangeStockName1");
    // Accepted with the defaults: stock ANZASX, number 1, and today as the last day, since this
    // fixture has no price table for ANZ. Each script step is used by the next dialog, in order.
    dialogs.script([](QDialog &dialog) {
        dialog.show();
        return test::pressKey(dialog, Qt::Key_Return);
    });
    notifier.script({Answer::Yes});
    trigger("SplitsandCapitalisations1");
    EXPECT_EQ(calls, (std::vector<std::string>{"find BHPASX", "change ANZASX BHPASX"}));
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].abbrevPfo, "ANZASX");
    EXPECT_EQ(splits[0].number, 1);
    EXPECT_EQ(splits[0].lastDay, clock.today());
}

// Days that do not exist, typed into the splits dialog: its OK refuses each by the field's name and
// keeps the dialog open, and the command asks nothing and applies nothing until both days exist.
TEST_F(StockDialogTargetsTest, SplitsRefuseADayThatDoesNotExistBeforeTheDialogCloses)
{
    std::vector<SplitsRequest> splits;
    connect([&](MainFormTargets &t) {
        t.applySplitCapitalisation = [&](const SplitsRequest &r) { splits.push_back(r); };
    });
    // selectAll first, so the key clicks replace the field's text instead of adding to it.
    const auto type = [](QLineEdit *entry, const char *typed) {
        entry->setFocus();
        entry->selectAll();
        QTest::keyClicks(entry, typed);
    };
    // Caption and text are joined with ": ", exactly as RecordingWindowNotifier::messages joins
    // them.
    const auto refusal = [](const char *field, const char *text) {
        return std::string("Date Read Error: ") + field + ": \"" + text
               + "\" is not a date. Please type a day that exists, in this form:\ndd/mm/yyyy";
    };
    dialogs.script([&](QDialog &dialog) {
        auto &form = dynamic_cast<TSplitsCapitialisations &>(dialog);
        dialog.show();
        // February has no 31st, so this day is refused.
        type(form.Edit1, "31/02/2019");
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(markedNotADate(*form.Edit1));
        EXPECT_EQ(messages(), (std::vector<std::string>{refusal("First Day", "31/02/2019")}));

        type(form.Edit1, "28/02/2019");
        // The mark clears as soon as a day that exists is typed, before any OK.
        EXPECT_FALSE(markedNotADate(*form.Edit1));
        // Month 13 does not exist.
        type(form.Edit2, "15/13/2019");
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(markedNotADate(*form.Edit2));
        // Messages pile up, so only the newest refusal is checked.
        EXPECT_EQ(messages().back(), refusal("Last Day", "15/13/2019"));
        // Nothing reaches the operation while the dialog stays open.
        EXPECT_TRUE(splits.empty());

        type(form.Edit2, "31/12/2019");
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    });
    // One Yes, for the question asked after the dialog is accepted.
    notifier.script({Answer::Yes});
    trigger("SplitsandCapitalisations1");
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].firstDay, dayNumberFromDate(2019, 2, 28));
    EXPECT_EQ(splits[0].lastDay, dayNumberFromDate(2019, 12, 31));
    EXPECT_EQ(messages().size(), 3u); // the two refusals, then the question
}

} // namespace
} // namespace qb::ui
