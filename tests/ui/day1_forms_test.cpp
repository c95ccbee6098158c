// The Day1 dialogs as the user meets them: the list and group a node opens on, the group box that
// follows the chosen list, the date, OK, help, and the main window's Day1 command; their pictures.
#include "ui/link/day1_forms.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "database/schema.h"
#include "dialog_support.h"
#include "main_form_support.h"
#include "ui/date_picker.h"
#include "view/findex.h"
#include "view/portfolio_lists.h"

namespace qb::ui {
namespace {

using test::items;

class Day1FormsTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        // ASX (PFOINDEX 1) has no group names; NZSE (2) names groups 1 and 3.
        test::addGroupedStocks(*this);
        // AIR's DAY1 has a fraction of a day (.25); the single-stock test below checks that this
        // fraction survives a new date.
        db().exec("UPDATE mainPFO SET DAY1 = 45000.25 WHERE ABBREV = 'AIR'");
        db().exec("UPDATE mainPFO SET DAY1 = 45010 WHERE ABBREV = 'FBU'");
        db().exec("UPDATE mainPFO SET DAY1 = 45020 WHERE ABBREV = 'BHP'");
    }
    // Gives DAY1 of every stock as "ABBREV,DAY1;" pairs in name order, the form the expected
    // strings below are written in, so one comparison shows which rows changed.
    std::string day1s() { return rows("SELECT ABBREV, DAY1 FROM mainPFO ORDER BY ABBREV"); }
};

TEST_F(Day1FormsTest, OpensOnTheNodesGroupAndWritesTheChosenStocks)
{
    TDay1EditForm form(env);
    // encodeFIndex(2, 3) names list 2 (NZSE) and its group 3, so the dialog should open with NZSE
    // chosen and Miners in the group box.
    form.SetPortfolioNode(encodeFIndex(2, 3));
    showAndShoot(form, "day1-group");
    EXPECT_EQ(form.windowTitle(), "Set Day1 for all stocks in the Portfolio");
    EXPECT_EQ(form.Label1->text(),
              "so that the next time Quillbarrow rings the server information from the following "
              "date is returned");
    EXPECT_EQ(items(*form.ComboBox1),
              (QStringList{"All stocks",
                           "Australian Stock Exchange",
                           "New Zealand Stock Exchange",
                           "Delisted Stocks"}));
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_TRUE(form.ComboBox2->isVisible());
    EXPECT_EQ(items(*form.ComboBox2), (QStringList{"Whole Portfolio", "Banks", "Miners"}));
    EXPECT_EQ(form.ComboBox2->currentText(), "Miners");
    // The picker starts on the day of a stock in the chosen group; FBU is the NZSE stock in group
    // 3.
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2023, 3, 25)); // FBU's 45010

    // Another list: its own (no) groups, its first stock's day.
    test::pick(*form.ComboBox1, 1);
    // ASX names no groups, so the group box is hidden and only the whole list can be written.
    EXPECT_FALSE(form.ComboBox2->isVisible());
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2023, 4, 4)); // BHP's 45020
    test::pick(*form.ComboBox1, 2);
    // Going back to NZSE does not bring Miners back: the group returns to the whole list, and the
    // date now follows AIR, not FBU.
    EXPECT_EQ(form.ComboBox2->currentText(), "Whole Portfolio");
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2023, 3, 15)); // AIR's 45000.25

    // The group chosen in the box is what OK writes.
    form.ComboBox2->setCurrentIndex(2);
    form.DateTimePicker1->setDate(QDate(2024, 1, 2));
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Only FBU, the NZSE stock in Miners, changes, and 2 Jan 2024 is stored as 45293. AIR in the
    // same list and BHP in ASX keep their values.
    EXPECT_EQ(day1s(), "AIR,45000.25;BHP,45020;FBU,45293;");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    // The single-stock dialog below asks for the same help context, 7.
    EXPECT_EQ(helpContexts, (std::vector<int>{7}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Day1FormsTest, OneStockKeepsTheTimeOfItsDay)
{
    TDay1EditStockForm form(env);
    EXPECT_EQ(form.Label2->text(), "Stock");
    // SetStock takes the abbreviation joined to its exchange. Before it is called, Label2 still
    // reads "Stock", as checked above.
    form.SetStock("AIRNZSE");
    showAndShoot(form, "day1-stock");
    EXPECT_EQ(form.windowTitle(), "Day1");
    EXPECT_EQ(form.Label1->text(), "Day1");
    EXPECT_EQ(form.Label2->text(),
              "Modify AIRNZSE Air New Zealand so that the next time the Quillbarrow server is "
              "telephoned data from the date is collected for this stock");
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2023, 3, 15));
    form.DateTimePicker1->setDate(QDate(2024, 1, 2));
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    // AIR had 45000.25. Picking 2 Jan 2024 replaces the whole days with 45293 and keeps the .25,
    // giving 45293.25, while BHP and FBU stay as they were.
    EXPECT_EQ(day1s(), "AIR,45293.25;BHP,45020;FBU,45010;");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{7}));
}

// Both dialogs refuse a day that does not exist, typed into the picker, by OK: the dialog stays open
// and no DAY1 changes.
TEST_F(Day1FormsTest, OkRefusesADayThatDoesNotExist)
{
    TDay1EditForm group(env);
    group.SetPortfolioNode(encodeFIndex(2, 3));
    TDay1EditStockForm stock(env);
    stock.SetStock("AIRNZSE");
    const std::string before = day1s();
    for (const auto &[dialog, picker] :
         {std::pair<QDialog *, DatePicker *>{&group, group.DateTimePicker1},
          {&stock, stock.DateTimePicker1}}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // The box log is cleared for each dialog, so the messages check sees only what this
        // dialog's OK raised.
        notifier.clear();
        dialog->show();
        picker->setFocus();
        picker->selectAll();
        // 29/02/2023 does not exist, since 2023 is not a leap year. The typed keys replace the
        // text selected in the picker.
        QTest::keyClicks(picker, "29022023");
        // Return goes to the dialog rather than to a button, so OK is reached as the default
        // button.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(markedNotADate(*picker));
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Date Read Error: Day1: \"29/02/2023\" is not a date. "
                                           "Please type a day that exists, in this form:\n"
                                           "dd/mm/yyyy"});
        EXPECT_EQ(day1s(), before);
        // Closes the dialog, which is still open after the refused OK, before the next one is
        // tried.
        dialog->reject();
    }
}

class Day1CommandTest : public test::MainFormFixture
{
protected:
    // lists is declared before env, and members are built in declaration order, so env is given a
    // lists that is already made.
    PortfolioLists lists{*dm};
    DialogEnvironment env{*dm, help, lists};
};

TEST_F(Day1CommandTest, TheMainWindowsDay1OpensTheDialogOnAllStocks)
{
    MainFormTargets targets;
    // The Day1 command stays disabled until a target for it is handed to the main form.
    EXPECT_FALSE(action("Day11")->isEnabled());
    addDay1Target(targets, *form, env, dialogs);
    form->SetTargets(std::move(targets));
    EXPECT_TRUE(action("Day11")->isEnabled());
    // The scripted runner takes the place of running the dialog. The lambda checks that it got a
    // TDay1EditForm parented to the main form, opened on All stocks with no group box, and returns
    // Rejected so no DAY1 is written.
    dialogs.script([&](QDialog &dialog) {
        auto *day1 = dynamic_cast<TDay1EditForm *>(&dialog);
        EXPECT_NE(day1, nullptr);
        EXPECT_EQ(dialog.parentWidget(), form.get());
        dialog.show();
        EXPECT_EQ(day1->ComboBox1->currentText(), "All stocks");
        EXPECT_FALSE(day1->ComboBox2->isVisible());
        return int(QDialog::Rejected);
    });
    trigger("Day11");
    EXPECT_EQ(dialogs.runs, 1);
}

} // namespace
} // namespace qb::ui
