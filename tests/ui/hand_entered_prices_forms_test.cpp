// The other-investment and stock-price dialogs: OK closes them only once their entries pass, showing
// why not until then; any other close stores nothing.
#include "ui/hand_entered_prices_forms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_support.h"
#include "platform/database.h"

namespace qb::ui {
namespace {

// The fixture adds nothing of its own; env, showAndShoot, messages(), rows(), addStock, addList,
// db(), notifier, helpContexts and data all come from test::DialogFixture.
class HandEnteredPricesFormsTest : public test::DialogFixture
{};

TEST_F(HandEnteredPricesFormsTest, OtherInvestmentStaysOpenUntilTheEntriesPass)
{
    // The dialog starts with no stock set; after showAndShoot it is visible, which the first OK
    // click's check depends on.
    TNewOtherInvestmentForm form(env);
    showAndShoot(form, "other-investment");
    EXPECT_EQ(form.windowTitle(), "Add Other Investment");
    EXPECT_EQ(form.Memo1->toPlainText(),
              "This will create another investment which can be used \n"
              "to manually update prices so that they can be \n"
              "graphed, added to a portfolio or used to calculate \n"
              "financial performance.");
    // The abbreviation entry holds at most 8 characters, and the stored abbreviation gets the list
    // key appended after it.
    EXPECT_EQ(form.Edit1->maxLength(), 8);

    form.Edit1->setText("Gold");
    // Only the abbreviation is filled, so OK is refused: the dialog stays open and exactly one
    // message asks for the description.
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Error Loading New Investment: Please enter a description"}));

    form.Edit2->setText("Gold coins");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The stored abbreviation is the typed text followed by the list key "OINV": "Gold" becomes
    // "GoldOINV", and that is the one row written to mainPFO, with the description beside it.
    EXPECT_EQ(form.sAbbrevPfo, "GoldOINV");
    EXPECT_EQ(rows("SELECT ABBREVPFO, DESCRIP FROM mainPFO"), "GoldOINV,Gold coins;");

    // A second dialog is filled in full but closed with Escape; its result is Rejected and mainPFO
    // still counts one row, so a close other than OK writes nothing.
    TNewOtherInvestmentForm cancelled(env);
    cancelled.show();
    cancelled.Edit1->setText("Silver");
    cancelled.Edit2->setText("Silver coins");
    test::pressKey(cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO"), "1;");
    // The Help button asks for help context 0, and it is the only request recorded in this test.
    QTest::mouseClick(cancelled.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{0}));
}

TEST_F(HandEnteredPricesFormsTest, StockPriceStaysOpenUntilTheEntriesPass)
{
    // addStock creates the stock "GoldOINV" with the description "Gold coins", which SetStock
    // looks up below.
    addStock("OINV", "Gold", "Gold coins");
    TNewStockPriceForm form(env);
    // Before SetStock the title is the bare default "Dialog"; SetStock replaces it with the
    // stock's description.
    EXPECT_EQ(form.windowTitle(), "Dialog");
    form.SetStock("GoldOINV");
    EXPECT_EQ(form.windowTitle(), "Gold coins");
    showAndShoot(form, "stock-price");
    for (QLineEdit *e : {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6})
        EXPECT_EQ(e->text(), "");

    // Edit1 takes the day, written day first, so "1/2/2024" is 1 February. Edit2 to Edit5 take the
    // prices, with Edit3 the low and Edit4 the high. Edit5 is the close that ends up as PRICE in
    // mainPFO, and Edit6 is the volume.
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
    // The single message comes from the first OK, the one without a volume. The second OK adds no
    // message, so an accepted entry is silent.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Error Loading New Price Data: Please enter the number of shares traded"}));
    // The stock's mainPFO row now carries the close, 2.345, as PRICE, and CALCD is set to 1.
    EXPECT_EQ(rows("SELECT PRICE, CALCD FROM mainPFO"), "2.345,1;");

    // An unknown stock is reported at once, and OK then finds no stock.
    notifier.clear();
    // SetStock on an unknown key reports the failure at once, as the first message. The OK that
    // follows then finds no portfolio and leaves the dialog open even though every entry is
    // filled.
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

// A stock moved to a delisted list keeps its abbreviation with its blanks ("AB ") under its new key:
// the day goes into the table of that key and the dialog closes. A stock gone while the dialog was
// open is refused, and the dialog stays open with nothing written.
TEST_F(HandEnteredPricesFormsTest, StockPriceGoesIntoTheTableOfTheStocksKey)
{
    // The list's key is "2ZASX". The stock's ABBREV keeps a trailing blank ("AB ") while ABBREVPFO
    // has none ("AB2ZASX"), so the two names give different file names.
    addList(9, "2ZASX", 0, "ASX delisted");
    db().exec("INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP) "
              "VALUES('AB2ZASX', '2ZASX', 'AB ', 'AB Ltd')");
    // Each entry is typed key by key, not set with setText, before OK is clicked.
    const auto enter = [](TNewStockPriceForm &form, const char *date) {
        form.show();
        QLineEdit *const entries[]
            = {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6};
        const char *const texts[] = {date, "2.3", "2.2", "2.4", "2.345", "1000"};
        for (std::size_t i = 0; i < std::size(texts); ++i)
            QTest::keyClicks(entries[i], texts[i]);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    // The price table is named after ABBREVPFO, inside the folder named after the list key. stray
    // is the name that ABBREV plus the key would give, and it must never appear.
    const std::filesystem::path table = data / "2ZASX" / "AB2ZASX.db";
    const auto days = [&] {
        Database prices(table);
        return qb::test::queryRows(prices, "SELECT STKDATE, CLOSE FROM data");
    };

    const std::filesystem::path stray = data / "2ZASX" / "AB 2ZASX.db";
    TNewStockPriceForm form(env);
    form.SetStock("AB2ZASX");
    enter(form, "1/2/2024");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_TRUE(std::filesystem::exists(table));
    // STKDATE holds the day number as text: "1/2/2024" is stored as the number of 1 February 2024,
    // with CLOSE 2.345.
    EXPECT_EQ(days(), Value(dayNumberFromDate(2024, 2, 1)).toText() + ",2.345;");
    EXPECT_FALSE(std::filesystem::exists(stray));
    EXPECT_EQ(rows("SELECT PRICE, CALCD FROM mainPFO"), "2.345,1;");

    TNewStockPriceForm gone(env);
    gone.SetStock("AB2ZASX");
    // The row is deleted after SetStock found the stock but before OK. OK then reports no
    // portfolio, and the table keeps only the first day.
    db().exec("DELETE FROM mainPFO");
    enter(gone, "2/2/2024");
    EXPECT_TRUE(gone.isVisible());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Error Loading New Prices: No Portfolio specified"});
    EXPECT_EQ(days(), Value(dayNumberFromDate(2024, 2, 1)).toText() + ",2.345;");
    EXPECT_FALSE(std::filesystem::exists(stray));
}

TEST_F(HandEnteredPricesFormsTest, StockPriceRefusesADayThatCannotHaveBeenTraded)
{
    addStock("OINV", "Gold", "Gold coins");
    TNewStockPriceForm form(env);
    form.SetStock("GoldOINV");
    form.show();
    QLineEdit *const entries[]
        = {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6};
    // Each entry is emptied with select-all and Delete before typing, so the same dialog can take
    // case after case without earlier text left in it.
    auto type = [&](const std::vector<QString> &texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            entries[i]->selectAll();
            QTest::keyClick(entries[i], Qt::Key_Delete);
            QTest::keyClicks(entries[i], texts[i]);
        }
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    // A day already there, so that a refusal has a table to leave alone.
    type({"1/2/2024", "1.1", "1", "1.3", "1.2", "1000"});
    ASSERT_FALSE(form.isVisible());
    const std::filesystem::path file = data / "OINV" / "GoldOINV.db";
    // The price table's rows are joined with mainPFO's, so a write to either one shows up as a
    // difference from before.
    auto stored = [&] {
        Database table(file);
        return qb::test::queryRows(table, "SELECT * FROM data ORDER BY STKDATE")
               + rows("SELECT * FROM mainPFO");
    };
    const std::string before = stored();
    // The five numbers of the first day are stored in entry order: 1.1, 1, 1.3, 1.2, 1000.
    EXPECT_NE(before.find("1.1,1,1.3,1.2,1000"), std::string::npos) << before;

    const std::string refused = "Error Loading New Price Data: Please correct the entries: ";
    // Each case breaks one rule. In the first, the low (Edit3) is 2.5 and the high (Edit4) is 2.4.
    // In the next two, 1e30 is too large and -1 is negative. In the last, the volume is -5.
    const std::pair<std::vector<QString>, std::string> cases[] = {
        {{"2/2/2024", "2.3", "2.5", "2.4", "2.4", "1000"}, "the low is above the high"},
        {{"2/2/2024", "1e30", "2.2", "2.4", "2.3", "1000"},
         "a price is negative, not a number or too large"},
        {{"2/2/2024", "-1", "-1", "-1", "-1", "1000"},
         "a price is negative, not a number or too large"},
        {{"2/2/2024", "2.3", "2.2", "2.4", "2.3", "-5"},
         "the volume is negative or not a 32-bit whole number"},
    };
    for (const auto &[texts, fault] : cases) {
        SCOPED_TRACE(fault);
        notifier.clear();
        form.show();
        type(texts);
        EXPECT_TRUE(form.isVisible());
        // Each refusal gives exactly one message: the shared prefix followed by the reason for
        // that case.
        EXPECT_EQ(messages(), std::vector<std::string>{refused + fault});
        EXPECT_EQ(stored(), before);
    }
}

} // namespace
} // namespace qb::ui
