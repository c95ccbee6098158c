// The date pickers of every window as the user meets them: one short date form, the grids' own, and a
// date typed from the keyboard, digits alone or with separators, from the first part or over the
// whole text selected.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include "dialog_support.h"
#include "ui/link/day1_forms.h"
#include "ui/maintenance/help_about_form.h"
#include "ui/new_transaction_form.h"

namespace qb::ui {
namespace {

class DatePickersTest : public test::DialogFixture
{
protected:
    test::ScriptedDialogRunner dialogs;
};

TEST_F(DatePickersTest, EveryPickerShowsTheShortDateAndTakesATypedDate)
{
    TDay1EditForm day1(env);
    TDay1EditStockForm day1Stock(env);
    TNewTransactionForm transaction(env);
    THelpAboutForm about(MaintenanceEnvironment{*dm, dialogs, {}, {}, {}});
    const struct
    {
        QWidget *window;
        QDateEdit *picker;
    } pickers[] = {{&day1, day1.DateTimePicker1},
                   {&day1Stock, day1Stock.DateTimePicker1},
                   {&transaction, transaction.DateTimePicker1},
                   {&about, about.DateTimePicker1},
                   {&about, about.DateTimePicker2}};
    const struct
    {
        const char *typed;
        bool selectAll; // else a click on the picker's first part
        QDate date;
    } typing[] = {{"02012019", false, {2019, 1, 2}},
                  {"2/1/2019", false, {2019, 1, 2}},
                  {"7/11/2021", false, {2021, 11, 7}},
                  {"15122026", true, {2026, 12, 15}},
                  {"7/11/2021", true, {2021, 11, 7}}};
    for (const auto &p : pickers) {
        const std::string name = p.window->objectName().toStdString() + "."
                                 + p.picker->objectName().toStdString();
        // The form the grids show too: day, month and year as the locale orders them.
        p.picker->setDate({2019, 12, 27});
        EXPECT_EQ(p.picker->text().toStdString(),
                  formatDate(dayNumberFromDate(2019, 12, 27), dm->locale()))
            << name;
        EXPECT_TRUE(p.picker->calendarPopup()) << name;
        p.window->show();
        for (const auto &t : typing) {
            p.picker->setDate({2024, 3, 5});
            if (t.selectAll) {
                p.picker->setFocus();
                p.picker->selectAll();
            } else {
                auto *text = p.picker->findChild<QLineEdit *>();
                QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
            }
            QTest::keyClicks(p.picker, t.typed);
            EXPECT_EQ(p.picker->date().toString(Qt::ISODate).toStdString(),
                      t.date.toString(Qt::ISODate).toStdString())
                << name << " " << t.typed;
        }
        p.window->hide();
    }
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace qb::ui
