// The stop-loss, find, change-stock-name, splits and SMS alert dialogs: what activation shows, what a
// change of stock shows, what OK does, their help and their pictures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/settings_records.h"
#include "dialog_support.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "ui/change_stock_name.h"
#include "ui/find_stock_dialog.h"
#include "ui/new_sms_form.h"
#include "ui/new_stop_loss_form.h"
#include "ui/splits_capitalisations.h"

namespace qb::ui {
namespace {

// PFOList is emptied and rebuilt with one list, "ASX". The three stocks then fill every combo in
// the order ANZ, BHP, WOW. Only BHP carries a stop loss (30.5) and a start gain (45).
class StockDialogsTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1);
        addStock("ASX", "ANZ", "ANZ Banking Group");
        addStock("ASX", "BHP", "BHP Billiton");
        addStock("ASX", "WOW", "Woolworths");
        db().exec("UPDATE mainPFO SET STOPLOSS = 30.5, STARTGAIN = 45 WHERE ABBREV = 'BHP'");
    }
};

TEST_F(StockDialogsTest, StopLossShowsAndStoresTheChosenStocksLevel)
{
    // Half a day is added, so the clock reads partway through 10 March 2023.
    clock.set(dayNumberFromDate(2023, 3, 10) + 0.5);
    TNewStopLossForm form(env);
    showAndShoot(form, "stop-loss");
    EXPECT_EQ(form.windowTitle(), "Set New Stop Loss");
    // The combo cannot be edited and opens on the first stock. ANZ has no stop loss, so "0.00" is
    // shown; picking BHP shows its 30.5 with two decimals.
    EXPECT_EQ(form.ComboBox1->currentText(), "ANZASX ANZ Banking Group");
    EXPECT_FALSE(form.ComboBox1->isEditable());
    EXPECT_EQ(form.Edit1->text(), "0.00");
    test::pick(*form.ComboBox1, 1);
    EXPECT_EQ(form.Edit1->text(), "30.50");

    // OK stores the level on the stock selected now, BHP.
    form.Edit1->setText("1.25");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT STOPLOSS, SLDATE FROM mainPFO WHERE ABBREV = 'BHP'"),
              "1.25," + Value(dayNumberFromDate(2023, 1, 9)).toText() + ";");

    // Not a number: the box, nothing stored, and the dialog closes all the same.
    TNewStopLossForm again(env);
    again.show();
    again.Edit1->setText("abc");
    QTest::mouseClick(again.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(rows("SELECT STOPLOSS FROM mainPFO WHERE ABBREV = 'ANZ'"), "NULL;");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Error Creating Stop Loss: Exception type ConvertError returned error message: "
                  "'abc' is not a valid floating point value"}));
    // The stop-loss dialog's help context is 0.
    QTest::mouseClick(again.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{0}));
}

TEST_F(StockDialogsTest, FindSettlesOnALineOrTheTypedKey)
{
    // Before SetAsFindStock the title is "Find" and the label ends in a space. SetAsFindStock
    // changes the title, the label and the OK button's text.
    TFindStockDialog find(env);
    EXPECT_EQ(find.windowTitle(), "Find");
    EXPECT_EQ(find.Label1->text(), "Select a stock to find ");
    find.SetAsFindStock();
    showAndShoot(find, "find-stock");
    EXPECT_EQ(find.windowTitle(), "Find Stock");
    EXPECT_EQ(find.Label1->text(), "Select a stock to find");
    EXPECT_EQ(find.OKBtn->text(), "Find");
    EXPECT_EQ(find.ComboBox1->currentText(), "ANZASX ANZ Banking Group");

    // A picked line comes back unchanged.
    find.ComboBox1->setCurrentIndex(2);
    QTest::mouseClick(find.OKBtn, Qt::LeftButton);
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(find.stockText(), "WOWASX Woolworths");
    EXPECT_EQ(find.chosenPosition(), 2);

    // Typed text finds the first key from it on; Enter is OK.
    const std::pair<const char *, const char *> typed[] = {
        {"bhp", "BHPASX BHP Billiton"},
        {"BHPASX", "BHPASX BHP Billiton"},
        {"c", "WOWASX Woolworths"},
        {"zzz", "WOWASX Woolworths"},
    };
    for (const auto &[text, line] : typed) {
        SCOPED_TRACE(text);
        find.show();
        find.ComboBox1->setEditText(text);
        QTest::keyClick(find.ComboBox1, Qt::Key_Return);
        EXPECT_FALSE(find.isVisible());
        EXPECT_EQ(find.result(), QDialog::Accepted);
        EXPECT_EQ(find.stockText(), line);
        // Return would normally insert the typed text into an editable combo, but here the count
        // stays at the three stocks.
        EXPECT_EQ(find.ComboBox1->count(), 3); // nothing typed is added
    }
    // This help click records 16; the overlay dialog's help records 56.
    QTest::mouseClick(find.HelpBtn, Qt::LeftButton);

    // It is the same dialog class, with other texts and another help context after
    // SetAsOverLayStock.
    TFindStockDialog overlay(env);
    overlay.SetAsOverLayStock();
    showAndShoot(overlay, "overlay-stock");
    EXPECT_EQ(overlay.windowTitle(), "Overlay Stock");
    EXPECT_EQ(overlay.Label1->text(), "Select a stock to overlay");
    EXPECT_EQ(overlay.OKBtn->text(), "Overlay");
    QTest::mouseClick(overlay.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{16, 56}));
}

TEST_F(StockDialogsTest, ChangeStockNameOffersTheFirstTwoStocks)
{
    // From opens on the first stock and To on the second.
    TChangeStockName form(env);
    showAndShoot(form, "change-stock-name");
    EXPECT_EQ(form.windowTitle(), "Change Stock and Transaction Data");
    EXPECT_EQ(form.fromText(), "ANZASX ANZ Banking Group");
    EXPECT_EQ(form.toText(), "BHPASX BHP Billiton");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{64}));

    // With only ANZ left, To has no selection (-1) and an empty text.
    db().exec("DELETE FROM mainPFO WHERE ABBREV <> 'ANZ'");
    TChangeStockName one(env);
    one.show();
    EXPECT_EQ(one.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(one.ComboBox2->currentIndex(), -1);
    EXPECT_EQ(one.toText(), "");
}

TEST_F(StockDialogsTest, SplitsProposeTheSavedFirstDayAndTodayOrThePricesDays)
{
    // BHP has saved states from 2 January 2020; the others none, ANZ prices from 3 July 2023 to
    // 28 February 2024.
    const auto qb = *stockFilePath(data, "ASX", "BHPASX", ".qb");
    // The folder for the stock file may not exist yet. The header carries BHP's saved first day, 2
    // January 2020.
    std::filesystem::create_directories(qb.parent_path());
    {
        BufferWriter header;
        header.i8(5);
        header.f32(13);
        header.f32(static_cast<float>(dayNumberFromDate(2020, 1, 2)));
        header.f32(static_cast<float>(dayNumberFromDate(2024, 3, 1)));
        std::ofstream(qb, std::ios::binary)
            .write(reinterpret_cast<const char *>(header.bytes().data()),
                   static_cast<std::streamsize>(header.bytes().size()));
    }
    {
        // ANZ's price table holds only two days. With no saved states, the dialog proposes these
        // as its first and last days.
        const auto table = *stockFilePath(data, "ASX", "ANZASX", ".db");
        createStockPriceFile(table);
        Database prices(table);
        for (const DayNumber day : {dayNumberFromDate(2023, 7, 3), dayNumberFromDate(2024, 2, 28)})
            Statement(prices, "INSERT INTO data (STKDATE) VALUES (:day)")
                .bind(":day", Value(day))
                .run();
    }
    TSplitsCapitialisations form(env);
    showAndShoot(form, "splits");
    EXPECT_EQ(form.windowTitle(), "Splits / Capitalisations");
    EXPECT_EQ(form.stockText(), "ANZASX ANZ Banking Group");
    EXPECT_EQ(form.firstDayText(), "03/07/2023"); // no saved states: the table's days
    EXPECT_EQ(form.lastDayText(), "28/02/2024");
    EXPECT_EQ(form.numberText(), "1");
    EXPECT_EQ(form.forText(), "1");

    // Edit3 holds the number. Switching to BHP replaces both days with BHP's but leaves the typed
    // numbers alone.
    form.Edit3->setText("2");
    test::pick(*form.ComboBox1, 1);
    EXPECT_EQ(form.firstDayText(), "02/01/2020");
    EXPECT_EQ(form.lastDayText(), "05/03/2024");
    EXPECT_EQ(form.numberText(), "2"); // the numbers keep what was typed
    EXPECT_EQ(form.forText(), "1");

    // A stock gone from the list since: the box, and the days stay.
    db().exec("DELETE FROM mainPFO WHERE ABBREV = 'WOW'");
    test::pick(*form.ComboBox1, 2);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Splits/Capitalisation Error: Unable to locate abbreviation."}));
    EXPECT_EQ(form.firstDayText(), "02/01/2020");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    EXPECT_EQ(helpContexts, (std::vector<int>{65}));
}

TEST_F(StockDialogsTest, SmsAlertRemembersTheNumberOnlyOnceStored)
{
    TNewSmsForm form(env);
    // SetStock before show selects BHP and fills its levels, shown without padding as 30.5 and 45.
    // The country code starts at 61 and the phone at the registry's sample.
    form.SetStock("BHPASX");
    showAndShoot(form, "sms-alert");
    EXPECT_EQ(form.windowTitle(), "New SMS Alert");
    EXPECT_EQ(form.CountryCodeEdit->text(), "61");
    EXPECT_EQ(form.PhoneEdit->text(), QString::fromStdString(GetSmsSamplePhone(registry)));
    EXPECT_EQ(form.ComboBox1->currentText(), "BHPASX BHP Billiton");
    EXPECT_EQ(form.StopLossEdit->text(), "30.5");
    EXPECT_EQ(form.StartGainEdit->text(), "45");
    test::pick(*form.ComboBox1, 0);
    EXPECT_EQ(form.StopLossEdit->text(), ""); // no levels
    EXPECT_EQ(form.StartGainEdit->text(), "");

    // The alert's phone is the country code and number put together as typed: "64 " keeps its
    // space, giving "64 21 555".
    form.CountryCodeEdit->setText("64 ");
    form.PhoneEdit->setText("21 555");
    form.StopLossEdit->setText("20");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT ABBREVPFO, SMSPHONE, STOPLOSS FROM sms"), "ANZASX,64 21 555,20;");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Sms Alert: Successfully Added ANZASX"}));
    EXPECT_EQ(form.stockPosition(), 0);

    // A non-stock node selects the first stock; the number entered last is shown.
    TNewSmsForm next(env);
    next.SetStock("P001");
    next.show();
    EXPECT_EQ(next.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(next.CountryCodeEdit->text(), "64 ");
    EXPECT_EQ(next.PhoneEdit->text(), "21 555");
    // Escape rejects the dialog, and the sms table still holds only the one alert.
    test::pressKey(next, Qt::Key_Escape);
    EXPECT_EQ(next.result(), QDialog::Rejected);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM sms"), "1;");
}

} // namespace
} // namespace qb::ui
