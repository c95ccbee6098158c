// The about box and its maintenance menu: the lock at every opening, the menu's items, the commands
// that show the log or the date panel, the days the panel hands over, the version-1 transactions of a
// folder, the last line of Total Recalculation, and the main window's commands that reach the
// maintenance routines. With pictures of the box and of the password dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <fstream>

#include "database/registry_keys.h"
#include "database/stock_fixture_support.h"
#include "main_form_support.h"
#include "maintenance/maintenance_lock.h"
#include "maintenance/version1_files_support.h"
#include "platform/access_support.h"
#include "ui/date_picker.h"
#include "ui/dialog_parts.h"
#include "ui/link/dcb_form.h"
#include "ui/main_form.h"
#include "ui/maintenance/help_about_form.h"
#include "ui/maintenance/maintenance_targets.h"
#include "ui/maintenance/password_form.h"
#include "ui_support.h"
#include "view/splits.h"

namespace qb::ui {
namespace {

// The fixture stores this as the maintenance password; its letter case matters, since "secret7" is
// refused.
const char *const kPassword = "Secret7";

// The 32 menu items in menu order, as the captions read exactly; the double space in "Regenerate
// Portfolio Contents" is part of its caption.
const std::vector<std::string> kCaptions = {"Archive",
                                            "Restore Archive",
                                            "Load Quillbarrow Version 1 Data",
                                            "Load Version 1 Mainpfo only",
                                            "Load Version 1 Portfolio",
                                            "Load Version 1 Transactions",
                                            "Reconcile Transactions",
                                            "Delete All Data and All Tables",
                                            "Delete All Tables",
                                            "Delete Transaction Table",
                                            "Delete Portfolio List",
                                            "Delete Portfolio Contents",
                                            "Delete Stock Table",
                                            "Delete Sms Table",
                                            "Delete Mainpfo Table",
                                            "Delete Between Dates",
                                            "Test Transmit to File",
                                            "Show Device Control Block",
                                            "Regenerate PFOList",
                                            "Regenerate  Portfolio Contents",
                                            "Regenerate Stock Table",
                                            "Regenerate Transactions",
                                            "Generate New File",
                                            "Internet download",
                                            "DelistAppNZSE",
                                            "Copy To Multiple Tables",
                                            "Copy from Multiple to Single",
                                            "Clean up Portfolio List",
                                            "Get Last Days Data",
                                            "Total Recalculation",
                                            "Load NZSE from their website",
                                            "Recalculate All Stock"};

class HelpAboutFormTest : public qb::test::StockFixture
{
protected:
    // The registry gets both the password and an installation key before the box is built. The
    // environment gives a file chooser that records the filter it was asked with and returns
    // chosenFile. It also gives a help path containing "bin/..", which the about text shows as
    // /opt/quillbarrow/share/quillbarrow/help.
    HelpAboutFormTest()
    {
        test::app();
        EXPECT_TRUE(storeMaintenancePassword(registry, kPassword));
        EXPECT_TRUE(writeInKey(registry, kProductKey, false, [&] {
            registry.WriteString(kMaintenanceCodeKeyValue, "installation key");
        }));
        form = std::make_unique<THelpAboutForm>(
            MaintenanceEnvironment{*dm,
                                   dialogs,
                                   {},
                                   [this](QWidget *, const QString &, const QString &filter) {
                                       filters.push_back(filter.toStdString());
                                       return chosenFile;
                                   },
                                   "/opt/quillbarrow/bin/../share/quillbarrow/help"});
        form->show();
    }
    // The next password dialog: the entry typed and OK, or closed when there is none.
    void answer(std::optional<QString> entry)
    {
        // It scripts only the next dialog. With no entry the box is closed unanswered; otherwise
        // the entry is typed, OK is clicked, and the dialog's own result is returned.
        dialogs.script([entry](QDialog &dialog) {
            auto &password = dynamic_cast<TPasswordForm &>(dialog);
            if (!entry)
                return test::closeBox(dialog);
            dialog.show();
            QTest::keyClicks(password.Password, *entry);
            QTest::mouseClick(password.OKBtn, Qt::LeftButton);
            return dialog.result();
        });
    }
    // It answers the lock with the password and opens the menu through PopupMenu1Popup, so all 32
    // items stay available for the triggers that follow.
    void unlock()
    {
        answer(kPassword);
        form->PopupMenu1Popup();
    }
    std::vector<std::string> captions() const
    {
        std::vector<std::string> texts;
        for (const QAction *action : form->PopupMenu1->actions())
            texts.push_back(action->text().toStdString());
        return texts;
    }
    // Items are found by object name, such as "Archive1", not by caption.
    void trigger(const char *item) { form->PopupMenu1->findChild<QAction *>(item)->trigger(); }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < form->ListBox1->count(); ++i)
            lines.push_back(form->ListBox1->item(i)->text().toStdString());
        return lines;
    }
    // The day code is accepted in place of the password. It is derived from the installation key
    // and today's clock, so it changes with the day.
    std::string dayCode() const
    {
        return std::to_string(*maintenanceDayCode("installation key", clock.now()));
    }

    test::ScriptedDialogRunner dialogs;
    QString chosenFile;
    std::vector<std::string> filters;
    std::unique_ptr<THelpAboutForm> form;
};

TEST_F(HelpAboutFormTest, EachShowingStartsWithTheAboutTextAndTheWholeMenu)
{
    EXPECT_EQ(form->windowTitle(), "Quillbarrow Version 5.097");
    EXPECT_EQ(captions(), kCaptions);
    EXPECT_TRUE(form->Memo1->isVisible());
    // The about text tells where help is.
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(
        "Help: Help, Contents on the main window's menu, and the Help button of each window.\n"
        "The help pages are in /opt/quillbarrow/share/quillbarrow/help."))
        << form->Memo1->toPlainText().toStdString();
    // At first the log and the date panel are hidden and iPanelMode is 0, so the about text is
    // what shows.
    EXPECT_FALSE(form->ListBox1->isVisible());
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_EQ(form->iPanelMode, 0);
    // Without the Internet Download window its command is disabled.
    for (const QAction *action : form->PopupMenu1->actions())
        EXPECT_EQ(action->isEnabled(), action->objectName() != "Internetdownload1")
            << action->objectName().toStdString();
    test::saveScreenshot(*form, "about-box");
}

TEST_F(HelpAboutFormTest, TheLockRunsAtEveryOpeningAndARefusalEmptiesTheMenuForTheShowing)
{
    // entries are the answers given at successive openings of the menu. itemsLeft and
    // aboutTextShown are what remain after the last opening.
    struct Case
    {
        const char *name;
        std::vector<std::optional<QString>> entries;
        std::size_t itemsLeft;
        bool aboutTextShown;
    };
    const QString code = QString::fromStdString(dayCode());
    // Either the password or the day code keeps all 32 items and hides the about text. A refusal
    // at any opening empties the menu for this showing, even after an earlier success or before a
    // later one. The about text stays only when no opening succeeded.
    const std::vector<Case> cases = {
        {"password", {kPassword}, 32, false},
        {"day code", {code}, 32, false},
        {"password twice", {kPassword, kPassword}, 32, false},
        {"other letter case", {"secret7"}, 0, true},
        {"no number", {"abc"}, 0, true},
        {"cancel, then the password", {std::nullopt, kPassword}, 0, false},
        {"the password, then a wrong entry", {kPassword, "x"}, 0, false},
    };
    for (const Case &c : cases) {
        // Each case gets a new box, so an emptied menu from one case cannot carry into the next.
        form = std::make_unique<THelpAboutForm>(MaintenanceEnvironment{*dm, dialogs, {}, {}, {}});
        form->show();
        for (const auto &entry : c.entries) {
            answer(entry);
            // A right-click on the box, as the user opens the menu.
            QContextMenuEvent click(QContextMenuEvent::Mouse,
                                    QPoint(20, 20),
                                    form->mapToGlobal(QPoint(20, 20)));
            QApplication::sendEvent(form.get(), &click);
            form->PopupMenu1->hide();
        }
        EXPECT_EQ(captions().size(), c.itemsLeft) << c.name;
        EXPECT_EQ(form->Memo1->isVisible(), c.aboutTextShown) << c.name;
    }
    EXPECT_TRUE(notifier.messages().empty()); // a refusal shows nothing
}

TEST_F(HelpAboutFormTest, ThePasswordShowsAsStars)
{
    // The dialog is built on its own, with the about box as parent, outside the lock's script.
    TPasswordForm password(form.get());
    password.show();
    QTest::keyClicks(password.Password, kPassword);
    EXPECT_EQ(password.windowTitle(), "Password Dialog");
    EXPECT_EQ(password.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password.OKBtn->isDefault());
    test::saveScreenshot(password, "password-form");
}

TEST_F(HelpAboutFormTest, WithNothingStoredThePasswordDialogSaysHowToSetOne)
{
    // The four combinations of a stored password and a stored installation key; the hint shows
    // only when neither is stored.
    const struct
    {
        const char *name;
        bool password, key;
    } cases[] = {{"nothing", false, false},
                 {"a password", true, false},
                 {"a key", false, true},
                 {"both", true, true}};
    for (const auto &c : cases) {
        // Both values are removed first, so each case starts from nothing stored and adds only its
        // own.
        EXPECT_TRUE(writeInKey(registry, kProductKey, false, [&] {
            registry.DeleteValue(kMaintenancePasswordValue);
            registry.DeleteValue(kMaintenanceCodeKeyValue);
        }));
        if (c.password) {
            EXPECT_TRUE(storeMaintenancePassword(registry, kPassword));
        }
        if (c.key) {
            EXPECT_TRUE(writeInKey(registry, kProductKey, false, [&] {
                registry.WriteString(kMaintenanceCodeKeyValue, "installation key");
            }));
        }
        bool hinted = false;
        dialogs.script([&](QDialog &dialog) {
            auto &password = dynamic_cast<TPasswordForm &>(dialog);
            dialog.show();
            hinted = password.HowToSet->isVisible();
            if (hinted) {
                EXPECT_TRUE(password.HowToSet->text().contains("qbtool maintenance-password set"));
                // The hint must lie inside the dialog and be tall enough for its wrapped text at
                // its current width.
                EXPECT_TRUE(dialog.rect().contains(password.HowToSet->geometry()));
                EXPECT_LE(password.HowToSet->heightForWidth(password.HowToSet->width()),
                          password.HowToSet->height());
                test::saveScreenshot(dialog, "password-form-nothing-stored");
            }
            return test::closeBox(dialog);
        });
        form->PopupMenu1Popup();
        EXPECT_EQ(hinted, !c.password && !c.key) << c.name;
    }
    EXPECT_TRUE(notifier.messages().empty());
}

// Archive writes ar1.ark and ar2.ark. Both files are removed, so Generate New File has to write
// them again, byte for byte the same.
TEST_F(HelpAboutFormTest, GenerateNewFileWritesWhatArchiveWrites)
{
    addStock("ASX", "BHP", "BHP Group");
    unlock();
    trigger("Archive1");
    EXPECT_TRUE(form->ListBox1->isVisible());
    EXPECT_EQ(logLines().back(), "Complete");
    const auto ar1 = qb::test::fileBytes(data / "ar1.ark");
    const auto ar2 = qb::test::fileBytes(data / "ar2.ark");
    ASSERT_FALSE(ar1.empty());
    std::filesystem::remove(data / "ar1.ark");
    std::filesystem::remove(data / "ar2.ark");

    trigger("GenerateNewFile1");
    EXPECT_EQ(form->iPanelMode, 1);
    EXPECT_TRUE(form->Panel1->isVisible());
    // The panel opens with the first picker 96 days before today and the second 282 days before
    // today.
    EXPECT_EQ(dayNumberOf(form->DateTimePicker1->date()), std::floor(clock.now()) - 96);
    EXPECT_EQ(dayNumberOf(form->DateTimePicker2->date()), std::floor(clock.now()) - 282);
    test::saveScreenshot(*form, "about-box-date-panel");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_EQ(form->iPanelMode, 1); // stays set
    EXPECT_EQ(qb::test::fileBytes(data / "ar1.ark"), ar1);
    EXPECT_EQ(qb::test::fileBytes(data / "ar2.ark"), ar2);
    test::saveScreenshot(*form, "about-box-log");
}

TEST_F(HelpAboutFormTest, DeleteBetweenDatesKeepsTheRowsOnBothDays)
{
    // Three rows on three days. The pickers open on the earliest and the latest, and the delete
    // keeps the rows of both end days (34700 and 35431), removing only the 1996 row between them.
    for (DayNumber day : {dayNumberFromDate(1995, 1, 1),
                          dayNumberFromDate(1996, 6, 3),
                          dayNumberFromDate(1997, 1, 1)})
        Statement(db(), "INSERT INTO Stock(ABBREVPFO, STKDATE) VALUES('BHPASX', ?1)")
            .bind(1, Value(day))
            .run();
    unlock();
    trigger("DeleteBetweenDates1");
    EXPECT_EQ(form->iPanelMode, 3);
    EXPECT_EQ(form->DateTimePicker1->date(), QDate(1995, 1, 1));
    EXPECT_EQ(form->DateTimePicker2->date(), QDate(1997, 1, 1));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(rows("SELECT STKDATE FROM Stock ORDER BY STKDATE"), "34700;35431;");
    EXPECT_EQ(messages(), std::vector<std::string>{"Delete between dates: Complete"});
}

// A day that does not exist, typed into either picker, is refused by Calculate by the field's name:
// the panel stays, nothing is deleted or copied.
TEST_F(HelpAboutFormTest, CalculateRefusesADayThatDoesNotExist)
{
    Statement(db(), "INSERT INTO Stock(ABBREVPFO, STKDATE) VALUES('BHPASX', ?1)")
        .bind(1, Value(dayNumberFromDate(1996, 6, 3)))
        .run();
    // The table is captured before any attempt, so each refused case can be compared against it.
    const std::string before = rows("SELECT * FROM Stock");
    unlock();
    const struct
    {
        const char *command;
        bool start; // the start date typed into, else the end date
        const char *typed, *refusal;
    } cases[] = {
        {"DeleteBetweenDates1", true, "31021995", "Start Date: \"31/02/1995\""},
        {"DeleteBetweenDates1", false, "15/13/1997", "End Date: \"15/13/1997\""},
        {"CopyfromMultipletoSingle1", true, "30022024", "Start Date: \"30/02/2024\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        notifier.clear();
        trigger(c.command);
        DatePicker *picker = c.start ? form->DateTimePicker1 : form->DateTimePicker2;
        picker->setFocus();
        picker->selectAll();
        QTest::keyClicks(picker, c.typed);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{std::string("Date Read Error: ") + c.refusal
                                           + " is not a date. Please type a day that exists, in "
                                             "this form:\ndd/mm/yyyy"});
        EXPECT_TRUE(markedNotADate(*picker));
        EXPECT_TRUE(form->Panel1->isVisible());
        EXPECT_EQ(rows("SELECT * FROM Stock"), before);
    }
}

TEST_F(HelpAboutFormTest, CopyFromMultipleToSingleHandsOverWholeDays)
{
    // Two priced days, 30 and 29 days before today. The end picker opens on tomorrow, today + 1,
    // and only the later row, with volume 6, is copied.
    const DayNumber today = std::floor(clock.now());
    const std::string key
        = addPricedStock("BHP",
                         std::vector<PriceFileRow>{{"", today - 30, 1, 1, 1, 1, 5},
                                                   {"", today - 29, 2, 2, 2, 2, 6}});
    unlock();
    trigger("CopyfromMultipletoSingle1");
    EXPECT_EQ(form->iPanelMode, 2);
    EXPECT_EQ(dayNumberOf(form->DateTimePicker2->date()), today + 1);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The start day's own row stays out: the copy begins after the start day.
    EXPECT_EQ(rows("SELECT ABBREVPFO, VOLUME FROM Stock"), key + ",6;");
    EXPECT_EQ(logLines().front(), "Loading " + key);
    EXPECT_EQ(logLines().back(), "Complete");
}

TEST_F(HelpAboutFormTest, VersionOneTransactionsOfEveryFileInTheFolderAreLoggedAndImported)
{
    // Three files, one with an upper-case extension. Choosing AIR.trn loads every file in the
    // folder, logs each base name with the chosen one first, and gives each stock the "NZSE"
    // suffix.
    const std::filesystem::path folder = dir / "v1";
    std::filesystem::create_directories(folder);
    for (const char *name : {"AIR.trn", "BHP.TRN", "FBU.trn"})
        std::ofstream(folder / name, std::ios::binary)
            << qb::test::transactionsFile({qb::test::trade("20040503", 'B', "100", "2.5", "30")})
                   .bytes();
    chosenFile = QString::fromStdString((folder / "AIR.trn").string());
    unlock();
    trigger("LoadVersion1Transactions1");
    // The chooser is asked once, with the transactions filter first.
    EXPECT_EQ(filters, std::vector<std::string>{"Transactions (*.trn);;All files (*)"});
    std::vector<std::string> bases;
    for (const std::string &line : logLines()) {
        if (line == "AIR" || line == "BHP" || line == "FBU")
            bases.push_back(line);
    }
    EXPECT_EQ(bases, (std::vector<std::string>{"AIR", "BHP", "FBU"}));
    EXPECT_EQ(logLines().front(), "AIR");
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM Trans ORDER BY ABBREVPFO"),
              "AIRNZSE,100;BHPNZSE,100;FBUNZSE,100;");

    // Cancel in the file dialog: nothing more.
    chosenFile.clear();
    // An empty chosenFile stands for a cancelled file dialog, and the log gains no line.
    const std::size_t lines = logLines().size();
    trigger("LoadVersion1Transactions1");
    EXPECT_EQ(logLines().size(), lines);
}

TEST_F(HelpAboutFormTest, ShowDeviceControlBlockShowsThePortsViewOwnedByTheBox)
{
    unlock();
    bool shown = false;
    // The script is met only if the dialog is a TDCBForm whose parent is the about box. It returns
    // Rejected without showing the dialog.
    dialogs.script([&](QDialog &dialog) {
        shown = dynamic_cast<TDCBForm *>(&dialog) != nullptr && dialog.parent() == form.get();
        return static_cast<int>(QDialog::Rejected);
    });
    trigger("ShowDeviceControlBlock1");
    EXPECT_TRUE(shown);
}

TEST_F(HelpAboutFormTest, DeleteAllDataEndsWithItsBox)
{
    unlock();
    trigger("DeleteAllDataandAllTables1");
    EXPECT_EQ(messages(), std::vector<std::string>{"Delete All Data: Complete"});
}

// Total Recalculation counts the errors its stocks' steps report: a clean run ends "Complete", one
// with a stock that another program holds "Complete with errors...".
TEST_F(HelpAboutFormTest, TotalRecalculationEndsWithErrorsAfterAnyItsStocksReported)
{
    addStock("ASX", "BHP", "BHP Group");
    const std::string key = "BHPASX";
    unlock();
    trigger("TotalRecalculation1");
    // A clean run logs the stock's key and then "Complete", with no message.
    EXPECT_EQ(logLines(), (std::vector<std::string>{key, "Complete"}));
    EXPECT_TRUE(messages().empty()) << messages().front();

    // A second StockLocks on the same data folder holds the stock's lock while held is in scope.
    // The recalculation's step for that stock therefore reports it as held by another program.
    StockLocks otherProgram(mainThread, data);
    const StockLocks::Held held = otherProgram.lock(key);
    const qb::test::ShortBusyTimeout shortWait;
    // The log is cleared so that only the second run's lines are compared.
    form->ListBox1->clear();
    trigger("TotalRecalculation1");
    EXPECT_EQ(logLines(), (std::vector<std::string>{key, "Complete with errors..."}));
    ASSERT_FALSE(messages().empty());
    for (const std::string &shown : messages())
        EXPECT_NE(shown.find("The stock " + key + " is held by another program"), std::string::npos)
            << shown;
}

class MaintenanceCommandsTest : public test::MainFormFixture
{};

TEST_F(MaintenanceCommandsTest, TheMainWindowsCommandsReachTheMaintenanceRoutines)
{
    // The targets come from addMaintenanceTargets and are handed to the main form, so its
    // HelpAbout1 command opens the about box with no parent.
    MainFormTargets targets;
    addMaintenanceTargets(targets, *form, *dm, dialogs, help);
    form->SetTargets(std::move(targets));
    EXPECT_TRUE(action("HelpAbout1")->isEnabled());
    std::string shown;
    dialogs.script([&](QDialog &dialog) {
        shown = dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.parent(), nullptr);
        // It names the directory the program's help is read from.
        EXPECT_TRUE(dynamic_cast<THelpAboutForm &>(dialog).Memo1->toPlainText().endsWith(
            "The help pages are in " + help.helpDirectory() + "."));
        return test::closeBox(dialog);
    });
    trigger("HelpAbout1");
    EXPECT_EQ(shown, "Quillbarrow Version 5.097");

    // Naming the same stock on both sides is refused. A split on "ONEASX", which has no row,
    // reports that no abbreviation was found, yet the split command still ends with a "Complete. 0
    // days changed." message.
    form->targets().changeStockName("ONEASX", "ONEASX");
    form->targets().applySplitCapitalisation(SplitsRequest{"ONEASX", 0, 1, 2, 1});
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Stock Name Selection Error: The from and To stocks that "
                                        "have been selected are the same. Choose different "
                                        "stocks.",
                                        "Splits/Capitalisation Error: Unable to locate "
                                        "abbreviation.",
                                        "Splits / Capitalisations: Complete. 0 days changed."}));
}

} // namespace
} // namespace qb::ui
