// The other-investment and stock-price dialogs: OK closes them only once their entries pass, showing
// why not until then; any other close stores nothing.
#include "ui/hand_entered_prices_forms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_support.h"

namespace qb::ui {
namespace {

class HandEnteredPricesFormsTest : public test::DialogFixture
{};

TEST_F(HandEnteredPricesFormsTest, OtherInvestmentStaysOpenUntilTheEntriesPass)
{
    TNewOtherInvestmentForm form(env);
    showAndShoot(form, "other-investment");
    EXPECT_EQ(form.windowTitle(), "Add Other Investment");
    EXPECT_EQ(form.Memo1->toPlainText(),
              "This will create another investment which can be used \n"
              "to manually update prices so that they can be \n"
              "graphed, added to a portfolio or used to calculate \n"
              "financial performance.");
    EXPECT_EQ(form.Edit1->maxLength(), 8);

    form.Edit1->setText("Gold");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Error Loading New Investment: Please enter a description"}));

    form.Edit2->setText("Gold coins");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.sAbbrevPfo, "GoldOINV");
    EXPECT_EQ(rows("SELECT ABBREVPFO, DESCRIP FROM mainPFO"), "GoldOINV,Gold coins;");

    TNewOtherInvestmentForm cancelled(env);
    cancelled.show();
    cancelled.Edit1->setText("Silver");
    cancelled.Edit2->setText("Silver coins");
    test::pressKey(cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "1;");
    QTest::mouseClick(cancelled.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{0}));
}

TEST_F(HandEnteredPricesFormsTest, StockPriceStaysOpenUntilTheEntriesPass)
{
    addStock("OINV", "Gold", "Gold coins");
    TNewStockPriceForm form(env);
    EXPECT_EQ(form.windowTitle(), "Dialog");
    form.SetStock("GoldOINV");
    EXPECT_EQ(form.windowTitle(), "Gold coins");
    showAndShoot(form, "stock-price");
    for (QLineEdit *e : {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6})
        EXPECT_EQ(e->text(), "");

    form.Edit1->setText("1/2/2024");
    form.Edit2->setText("2.3");
    form.Edit3->setText("2.2");
    form.Edit4->setText("2.4");
    form.Edit5->setText("2.345");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton); // no volume
    EXPECT_TRUE(form.isVisible());
    form.Edit6->setText("1000");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Error Loading New Price Data: Please enter the number of shares traded"}));
    EXPECT_EQ(rows("SELECT PRICE, CALCD FROM mainPFO"), "2.34500002861023,1;");

    // An unknown stock is reported at once, and OK then finds no stock.
    notifier.clear();
    TNewStockPriceForm unknown(env);
    unknown.SetStock("XYZOINV");
    unknown.show();
    for (QLineEdit *e :
         {unknown.Edit1, unknown.Edit2, unknown.Edit3, unknown.Edit4, unknown.Edit5, unknown.Edit6})
        e->setText("2");
    unknown.Edit1->setText("2/2/2024");
    QTest::mouseClick(unknown.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(unknown.isVisible());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"XYZOINV: Unable to locate abbrevpfo for New prices",
                                        "Error Loading New Prices: No Portfolio specified"}));
    QTest::mouseClick(unknown.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(unknown.result(), QDialog::Rejected);
}

} // namespace
} // namespace qb::ui
