// The transaction dialog: preselection from the tree, the labels of each type, OK's progress and what
// it writes, and the positions kept for a later activation.
#include "ui/new_transaction_form.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialog_support.h"
#include "ui/date_picker.h"

namespace qb::ui {
namespace {

class NewTransactionFormTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        // Clearing PFOList first leaves only the lists added below, so the portfolio combo's count
        // and ordinals in these tests are exact.
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        addList(2, "P001", -2, "Mine");
        addList(3, "P002", -2, "Other");
        addStock("ASX", "ANZ", "ANZ Banking Group", 25.125);
        // This last price is large enough that the price entry shows it in exponent form rather
        // than with two decimals.
        addStock("ASX", "BHP", "BHP Billiton", 123456789);
        addStock("ASX", "WOW", "Woolworths", 3.456);
    }
    static void chooseType(TNewTransactionForm &form, int position)
    {
        // position is the button's id in RadioGroup1Buttons, and 0 is the one checked when the
        // dialog opens.
        form.RadioGroup1Buttons->button(position)->click(); // as the user clicks it
    }
    static QStringList labels(const TNewTransactionForm &form)
    {
        // Returns the three entry labels in screen order; an empty text goes with an entry that is
        // hidden.
        return {form.Label2->text(), form.Label3->text(), form.Label4->text()};
    }
};

TEST_F(NewTransactionFormTest, OpenedOnAPortfolioNodeStartsOnTheFirstStockTodayAndBuy)
{
    TNewTransactionForm form(env);
    form.SetStock("P001"); // a portfolio node's text is no stock
    // Ordinal 1 is the second portfolio, Other; the combo starts with a blank item, so Other lands
    // on index 2.
    form.SetPortfolio(1);
    showAndShoot(form, "transaction");
    EXPECT_EQ(form.windowTitle(), "New Financial Record");
    // The node text is no stock, so the first stock is chosen; each item is the code with its
    // exchange appended, then the name.
    EXPECT_EQ(form.ComboBox1->currentText(), "ANZASX ANZ Banking Group");
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2024, 3, 5));
    EXPECT_EQ(form.RadioGroup1Buttons->checkedId(), 0);
    EXPECT_EQ(form.Edit2->text(), "1000");
    // ANZ's last price 25.125, shown to two decimals, becomes 25.13.
    EXPECT_EQ(form.Edit3->text(), "25.13");
    EXPECT_EQ(form.Edit4->text(), "0");
    EXPECT_EQ(form.ComboBox2->count(), 3);
    // The blank first item lets a transaction name no portfolio; the portfolios follow it in list
    // order.
    EXPECT_EQ(form.ComboBox2->itemText(0), "");
    EXPECT_EQ(form.ComboBox2->currentText(), "Other");
    EXPECT_EQ(labels(form), (QStringList{"Quantity", "Unit Price", "Commission"}));
    EXPECT_FALSE(form.ListBox1->isVisible());
    test::pick(*form.ComboBox1, 1);
    // Choosing BHP puts its last price 123456789 in the entry, printed with eight significant
    // digits in exponent form.
    EXPECT_EQ(form.Edit3->text(), "1.2345679E8");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{17}));
}

TEST_F(NewTransactionFormTest, EachTypeHasItsLabels)
{
    TNewTransactionForm form(env);
    form.show();
    // Choosing a type relabels the entries at once, before any OK.
    chooseType(form, 1);
    EXPECT_EQ(labels(form), (QStringList{"Gross Dividend", "Imputation Credits", "Tax Deducted"}));
    showAndShoot(form, "transaction-dividend");
    chooseType(form, 3);
    // The instalment type uses only the first entry: the other two labels go blank and their
    // entries hide.
    EXPECT_EQ(labels(form), (QStringList{"Installment", "", ""}));
    EXPECT_FALSE(form.Edit3->isVisible());
    EXPECT_FALSE(form.Edit4->isVisible());
    // Going back to a three-entry type shows the hidden entries again.
    chooseType(form, 2);
    EXPECT_EQ(labels(form), (QStringList{"Quantity", "Unit Price", "Commission"}));
    EXPECT_TRUE(form.Edit3->isVisible());
}

TEST_F(NewTransactionFormTest, OkEntersTheTransactionAndShowsItsProgress)
{
    TNewTransactionForm form(env);
    form.SetStock("WOWASX");
    // Ordinal 0 is Mine, whose code P001 is what AUXPFOCODE receives below.
    form.SetPortfolio(0);
    form.show();
    EXPECT_EQ(form.ComboBox1->currentText(), "WOWASX Woolworths");
    EXPECT_EQ(form.Edit2->text(), "1000"); // design texts replaced
    EXPECT_EQ(form.Edit4->text(), "0");
    EXPECT_EQ(form.ComboBox2->currentText(), "Mine");
    form.DateTimePicker1->setDate(QDate(2024, 1, 15));
    // Setting the date leaves the price at WOW's last price, 3.456 rounded to 3.46.
    EXPECT_EQ(form.Edit3->text(), "3.46"); // the last price with two decimals
    form.Edit2->setText("2500");
    // Typing the full 3.456 stores three decimals, not the rounded text shown.
    form.Edit3->setText("3.456");
    form.Edit4->setText("10");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    // Bought-for is quantity times price plus commission, 2500 × 3.456 + 10 = 8650, printed with
    // the small excess the computed value carries; columns are joined by commas and each row ends
    // with a semicolon.
    EXPECT_EQ(rows("SELECT TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, BOUGHTFOR, "
                   "AUXPFOCODE FROM Trans"),
              Value(dayNumberFromDate(2024, 1, 15)).toText()
                  + ",WOWASX,B,2500,3.456,8650.0002,P001;");
    // Entering the transaction also adds the stock to the chosen portfolio.
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO"), "P001,WOWASX;");
    // The progress shown in place of the entries.
    test::saveScreenshot(form, "transaction-progress");
    // The dialog is hidden after accepting, so isVisibleTo checks what the form itself would show.
    EXPECT_FALSE(form.OKBtn->isVisibleTo(&form));
    EXPECT_FALSE(form.Edit2->isVisibleTo(&form));
    EXPECT_TRUE(form.ListBox1->isVisibleTo(&form));
    EXPECT_TRUE(form.DateTimePicker1->isVisibleTo(&form));
    ASSERT_EQ(form.ListBox1->count(), 2);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "Recalculating Financial Values...");
    EXPECT_EQ(form.ListBox1->item(1)->text(), "Loading Tree...");
    // 2 and 1 are the indices WOWASX and Mine have in their combo boxes, kept for the next
    // activation.
    EXPECT_EQ(form.stockPosition(), 2);
    EXPECT_EQ(form.portfolioPosition(), 1);

    // Shown again, the entries are back and keep what was entered.
    form.show();
    // Showing again swaps the progress back for the entries without clearing them.
    EXPECT_TRUE(form.Edit2->isVisible());
    EXPECT_FALSE(form.ListBox1->isVisible());
    EXPECT_EQ(form.Edit2->text(), "2500");
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2024, 1, 15));
}

TEST_F(NewTransactionFormTest, AWrongEntryShowsWhyAndTheDialogCloses)
{
    TNewTransactionForm form(env);
    form.show();
    // A fractional quantity fails the integer conversion the buy type needs.
    form.Edit2->setText("10.5");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    // A conversion error closes the dialog, unlike the day that does not exist in the last test.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "0;");
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{
            "Transaction Error: Exception type ConvertError returned error message: '10.5' is "
            "not a valid integer value"}));
    EXPECT_EQ(form.ListBox1->count(), 0);

    TNewTransactionForm cancelled(env);
    cancelled.show();
    QTest::mouseClick(cancelled.CancelBtn, Qt::LeftButton);
    // Cancel rejects and writes no row.
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "0;");
}

// What the Trans table cannot hold, typed into the dialog, is refused as an entry that is not a number
// is: the box, no row written and the stock not added to the portfolio; the dialog closes.
TEST_F(NewTransactionFormTest, ATransactionTheTableCannotHoldIsRefused)
{
    // An earlier transaction gives Trans and PFO rows, so before is real content rather than two
    // empty tables.
    addTransaction("WOWASX", "B", dayNumberFromDate(2024, 1, 15), 100, 3.5, 10);
    const std::string before = rows("SELECT * FROM Trans") + rows("SELECT * FROM PFO");
    const std::string badDate = "the date is not between 1900 and 2100";
    using Entry = QWidget *(*) (TNewTransactionForm &);
    const Entry quantity = [](TNewTransactionForm &f) -> QWidget * { return f.Edit2; };
    const Entry price = [](TNewTransactionForm &f) -> QWidget * { return f.Edit3; };
    // Captureless lambdas convert to the plain function pointer Entry.
    const Entry date = [](TNewTransactionForm &f) -> QWidget * { return f.DateTimePicker1; };
    const struct
    {
        int type;
        Entry entry; // the picker or the entry typed into
        const char *typed;
        std::string error;
    } cases[] = {
        {0, quantity, "-5", "the quantity is negative"},
        {2, price, "-1.5", "the unit price is negative"},
        {3, quantity, "-0.5", "the unit price is negative"}, // the instalment's amount
        {0, date, "31121899", badDate},
        {1, date, "01012101", badDate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        notifier.clear();
        // Each case gets a fresh dialog, and clearing the notifier first leaves only this case's
        // message.
        TNewTransactionForm form(env);
        form.SetStock("WOWASX");
        form.SetPortfolio(0);
        form.show();
        chooseType(form, c.type);
        QWidget *entry = c.entry(form);
        entry->setFocus();
        // Ctrl+A selects the current text so the typed characters replace it instead of adding to
        // it.
        QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entry, c.typed);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      "Transaction Error: Exception type ConvertError returned error message: "
                      + c.error}));
        EXPECT_EQ(form.ListBox1->count(), 0);
        // Trans and PFO still equal before: no row was written and the stock was not added to the
        // portfolio.
        EXPECT_EQ(rows("SELECT * FROM Trans") + rows("SELECT * FROM PFO"), before);
    }
}

// A day that does not exist, typed into the date, is kept as typed and marked; OK refuses it by the
// field's name and writes nothing, and the dialog stays open for the day to be put right.
TEST_F(NewTransactionFormTest, OkRefusesADayThatDoesNotExist)
{
    addTransaction("WOWASX", "B", dayNumberFromDate(2024, 1, 15), 100, 3.5, 10);
    const std::string before = rows("SELECT * FROM Trans") + rows("SELECT * FROM PFO");
    TNewTransactionForm form(env);
    form.SetStock("WOWASX");
    form.SetPortfolio(0);
    form.show();
    DatePicker *date = form.DateTimePicker1;
    const struct
    {
        // typed is what the keys enter and shown is what the picker then holds; digits gain
        // slashes, typed slashes stay as they are.
        const char *typed, *shown;
    } cases[] = {{"31022019", "31/02/2019"}, {"15/13/2019", "15/13/2019"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        notifier.clear();
        date->setFocus();
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, c.typed);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_EQ(date->text().toStdString(), c.shown);
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{std::string("Date Read Error: Date: \"") + c.shown
                                            + "\" is not a date. Please type a day that exists, "
                                              "in this form:\ndd/mm/yyyy"}));
        // The dialog stays open here, unlike the conversion errors above, so the day can be
        // corrected.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(markedNotADate(*date));
        EXPECT_TRUE(form.OKBtn->isVisible()); // the entries, not the progress
        EXPECT_EQ(rows("SELECT * FROM Trans") + rows("SELECT * FROM PFO"), before);
    }
    notifier.clear();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    // 28 February 2019 exists, so OK accepts it, clears the mark and writes one row for that day.
    QTest::keyClicks(date, "28022019");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(markedNotADate(*date));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans WHERE TRNDATE = "
                   + Value(dayNumberFromDate(2019, 2, 28)).toText()),
              "1;");
}

} // namespace
} // namespace qb::ui
