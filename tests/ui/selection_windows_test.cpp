// The signal search's windows offscreen over a running data module: the selection dialog's filling and
// OK, the technique parameters dialog's views, entries and close refusal, and the search window's
// Cancel and close.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>

#include "analysis/packed_value.h"
#include "database/settings_records.h"
#include "dialog_support.h"
#include "ui/adv_select.h"
#include "ui/main_image_list.h"
#include "ui/multi_row_tabs.h"
#include "ui/perform_selection.h"
#include "ui/select_dialog.h"
#include "view/search_candidates.h"

namespace qb::ui {
namespace {

using Lines = std::vector<std::string>;

// Looks up a named descendant of type T. A missing one is reported as a test failure that names
// it, but the test goes on and the null pointer is still returned, because a fatal ASSERT cannot
// be used in a function that returns a value.
template<class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A loader that starts and runs until the test ends it through the view.
class PendingLoaderHooks final : public DataModuleHooks
{
public:
    // Keeps the view it is given so the test can drive it later, and sets it to the wait state.
    // Nothing here ever finishes the run, so the loader stays pending until the test calls the
    // view itself.
    bool StartTotalRecalculation(TQuillbarrowDataModule &, LoaderView &v, bool) override
    {
        view = &v;
        v.SetWaitButton();
        return true;
    }
    // Null until the data module starts a recalculation; the test compares it with the dialog to
    // learn which view the dialog handed over.
    LoaderView *view = nullptr;
};

class SelectionWindowsTest : public test::DialogFixture
{
protected:
    SelectionWindowsTest()
    {
        // Writes a small help page named after each dialog's help context under dir/help, so a
        // Help click in either dialog has a page to open.
        for (const int context : {TSelect::kHelpContext, TAdvSelect::kHelpContext})
            std::ofstream(dir / "help" / ("context-" + std::to_string(context) + ".html"))
                << "<p/>";
    }
    std::unique_ptr<TSelect> makeSelect()
    {
        // Builds the dialog on the fixture's data module and hands it the scripted runner, so any
        // dialog it opens gets its result from whatever script the test set.
        return std::make_unique<TSelect>(SelectionDialogEnvironment{*dm, dialogs, help, images});
    }
    TechniqueParameters storedParameters()
    {
        // Reads the parameters back from the registry; a failed load counts as a test failure, yet
        // the default-constructed value is still returned.
        TechniqueParameters p;
        EXPECT_TRUE(LoadAdvancedSelection(registry, p));
        return p;
    }

    test::ScriptedDialogRunner dialogs;
    MainImageList images;
};

TEST_F(SelectionWindowsTest, SelectionDialogFillsOnceFromTheStoredSettings)
{
    SelectionSettings settings{1, 7, 1, 4, 2500};
    ASSERT_TRUE(SaveSelection(registry, settings));
    // The pattern has 22 characters with B at positions 0, 2, 5 and 7, and the buttons expected
    // down below are named ToolButton2, 4, 7 and 9.
    ASSERT_TRUE(SaveTechniques(registry, "B-B--B-B--------------"));
    auto select = makeSelect();
    EXPECT_EQ(select->windowTitle(), "Selection");
    std::vector<QString> down;
    for (QToolButton *button : select->lightButtons)
        if (button->isChecked())
            down.push_back(button->objectName());
    EXPECT_EQ(down,
              (std::vector<QString>{"ToolButton2", "ToolButton4", "ToolButton7", "ToolButton9"}));
    EXPECT_EQ(select->lightButtons[0]->toolTip(), "Short Term MACD");
    EXPECT_FALSE(select->lightButtons[0]->icon().isNull());
    // ComboBox1's index, Edit2's "4" and both volume edits' "2500" come straight from the saved
    // settings; the final 1 in the settings shows up as the sell wording of Label1.
    EXPECT_EQ(select->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(select->ComboBox2->currentText(), "Relative Strength Index");
    EXPECT_EQ(select->Edit1->text(), "2500");
    EXPECT_EQ(select->Edit3->text(), "2500");
    EXPECT_EQ(select->Edit2->text(), "4");
    select->show();
    test::saveScreenshot(*select, "select_lights");
    select->PageControl1->setCurrentIndex(1);
    test::saveScreenshot(*select, "select_adv");
    select->PageControl1->setCurrentIndex(0);
    select->hide();
    EXPECT_TRUE(select->Label1->text().endsWith("approaching sell signal."));
    // Checked after the dialog has been shown and hidden, once layout has run: the description
    // label is two times 10 pixels narrower than its group.
    EXPECT_EQ(select->Label1->width(), select->descriptionGroup->width() - 20);

    // Switching the signal replaces the whole description.
    select->ComboBox3->setCurrentIndex(0);
    EXPECT_EQ(select->Label1->text(),
              "Relative Strength Index will provide an indication of whether a stock is oversold. "
              "This is not really a buy signal but an indication of a possible approaching buy "
              "signal.");
    // Either volume edit shows what is typed into the other.
    select->Edit1->clear();
    // Typing "75" into the cleared Edit1 shows up in Edit3. Adding "0" to Edit3 then turns Edit1
    // into "750", so the copying works in both directions.
    QTest::keyClicks(select->Edit1, "75");
    EXPECT_EQ(select->Edit3->text(), "75");
    QTest::keyClicks(select->Edit3, "0");
    EXPECT_EQ(select->Edit1->text(), "750");

    // Cancel stores nothing, and the controls keep what the user changed.
    EXPECT_EQ(test::pressKey(*select, Qt::Key_Escape), QDialog::Rejected);
    SelectionSettings stored;
    ASSERT_TRUE(LoadSelection(registry, stored));
    EXPECT_EQ(stored, settings);
    EXPECT_EQ(select->Edit3->text(), "750");
}

TEST_F(SelectionWindowsTest, SelectionDialogShowsEachDescriptionWhole)
{
    auto select = makeSelect();
    select->show();
    select->PageControl1->setCurrentIndex(1);
    QWidget *page = select->PageControl1->currentWidget();
    // Tries every technique and direction pair through test::pick, as a user would. For each pair,
    // the wrapped text must fit the label's height at its current width, and the label must lie
    // inside its group.
    for (int technique = 0; technique < select->ComboBox2->count(); ++technique)
        for (int direction = 0; direction < select->ComboBox3->count(); ++direction) {
            test::pick(*select->ComboBox2, technique);
            test::pick(*select->ComboBox3, direction);
            const std::string shown = select->Label1->text().toStdString();
            ASSERT_FALSE(shown.empty());
            EXPECT_LE(select->Label1->heightForWidth(select->Label1->width()),
                      select->Label1->height())
                << shown;
            EXPECT_TRUE(select->descriptionGroup->contentsRect().contains(select->Label1->geometry()))
                << shown;
        }
    EXPECT_TRUE(page->rect().contains(select->descriptionGroup->geometry()));
    EXPECT_GE(page->height(), page->minimumSize().height());
    // The longest: a buy with the closing text.
    test::pick(*select->ComboBox2, 2);
    test::pick(*select->ComboBox3, 0);
    test::saveScreenshot(*select, "selection-description");
}

TEST_F(SelectionWindowsTest, SelectionDialogOkStoresTheSettingsAndThePattern)
{
    // Only constructing the dialog is needed here: with nothing stored, the defaults are written
    // before any control is touched.
    auto select = makeSelect(); // nothing stored: the defaults are stored at once
    SelectionSettings stored;
    EXPECT_TRUE(LoadSelection(registry, stored));
    EXPECT_EQ(stored, SelectionSettings{});

    select->PageControl1->setCurrentIndex(1);
    // Switching to page 1 makes the advanced page the active one, by caption.
    EXPECT_EQ(select->activePageCaption(), TSelect::kAdvancedPage);
    select->ComboBox1->setCurrentIndex(1);
    select->ComboBox2->setCurrentIndex(8);
    select->ComboBox3->setCurrentIndex(1);
    select->Edit2->clear();
    select->Edit3->setText("abc");
    for (QToolButton *button : select->lightButtons)
        button->setChecked(false);
    // With only this button down, the stored pattern is 21 dashes and a single B in the last of
    // its 22 characters.
    select->lightButtons[10]->setChecked(true); // long-term MACD
    select->show();
    QTest::mouseClick(select->OKBtn, Qt::LeftButton);
    EXPECT_EQ(select->result(), QDialog::Accepted);
    ASSERT_TRUE(LoadSelection(registry, stored));
    // Traced: ComboBox1 1, ComboBox2 8, ComboBox3 1; the cleared Edit2 is stored as 10 and Edit3's
    // "abc" as 1000, not as what the edits hold.
    EXPECT_EQ(stored, (SelectionSettings{1, 8, 1, 10, 1000}));
    std::string pattern;
    ASSERT_TRUE(LoadTechniques(registry, pattern));
    EXPECT_EQ(pattern, "---------------------B");
}

TEST_F(SelectionWindowsTest, SelectionDialogOpensTheParametersDialogAndItsHelp)
{
    auto select = makeSelect();
    std::string opened;
    // Records the title of whatever dialog Button1 opens and answers Rejected, so the dialog is
    // never really run.
    dialogs.script([&](QDialog &dialog) {
        opened = dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    });
    QTest::mouseClick(select->Button1, Qt::LeftButton);
    EXPECT_EQ(opened, "Technique Parameters");
    QTest::mouseClick(select->HelpBtn, Qt::LeftButton);
    // A separate parameters dialog is built here because the one opened from Button1 only went
    // through the script.
    TAdvSelect parameters(*dm, help);
    QTest::mouseClick(parameters.HelpBtn, Qt::LeftButton);
    // The order follows the clicks: 5 from the selection dialog's Help, then 72 from the
    // parameters dialog's Help.
    EXPECT_EQ(helpContexts, (std::vector<int>{5, 72}));
}

TEST_F(SelectionWindowsTest, ParametersDialogShowsAndStoresEachKindOfEntry)
{
    // Nothing stored: showing the dialog stores the defaults before anything is edited.
    TAdvSelect parameters(*dm, help);
    parameters.show();
    // Showing the dialog alone is enough to store the defaults.
    EXPECT_EQ(storedParameters(), TechniqueParameters{});
    EXPECT_EQ(parameters.PageControl1->tabText(parameters.PageControl1->currentIndex()),
              "Moving Average");
    const struct
    {
        const char *control, *text;
    } shown[] = {{"Edit7", "14"},
                 {"Edit11", "0.02"},
                 {"Edit12", "0.2"},
                 {"Edit24", "3.0"},
                 {"Edit19", "1.0"}};
    for (const auto &s : shown)
        EXPECT_EQ(child<QLineEdit>(parameters, s.control)->text(), s.text) << s.control;
    test::saveScreenshot(parameters, "adv_ma");
    parameters.PageControl1->setCurrentIndex(3);
    test::saveScreenshot(parameters, "adv_ps");
    parameters.PageControl1->setCurrentIndex(8);
    test::saveScreenshot(parameters, "adv_va");
    parameters.PageControl1->setCurrentIndex(7);
    test::saveScreenshot(parameters, "adv_macd");
    parameters.hide();

    TechniqueParameters p;
    // 3.27 is stored directly. The edit shows it as "3.3", and after OK the stored value becomes
    // 3.3, because OK reads the shown text back.
    p.volatility[kShortTerm].factor = 3.27f;
    ASSERT_TRUE(SaveAdvancedSelection(registry, p));
    parameters.show();
    EXPECT_EQ(child<QLineEdit>(parameters, "Edit24")->text(), "3.3");
    // Edit19 shows "1.0" by default; typing "2.5" is stored as a breakOut minimumDepth of 0.025.
    child<QLineEdit>(parameters, "Edit19")->setText("2.5");
    child<QComboBox>(parameters, "ComboBox20")->setCurrentIndex(0);
    child<QCheckBox>(parameters, "CheckBox5")->setChecked(true);
    QTest::mouseClick(parameters.OKBtn, Qt::LeftButton);
    // After OK the pages give way to the progress list and bar, OK is hidden, Cancel reads Close,
    // and the list starts with "Saving Defaults".
    EXPECT_TRUE(parameters.isVisible()); // OK leaves the dialog open
    EXPECT_EQ(parameters.CancelBtn->text(), "Close");
    EXPECT_FALSE(parameters.PageControl1->isVisible());
    EXPECT_TRUE(parameters.ListBox1->isVisible());
    EXPECT_TRUE(parameters.ProgressBar1->isVisible());
    EXPECT_FALSE(parameters.OKBtn->isVisible());
    EXPECT_EQ(parameters.ListBox1->item(0)->text(), "Saving Defaults");
    test::saveScreenshot(parameters, "adv_progress");

    TechniqueParameters expected = p;
    expected.volatility[kShortTerm].factor = 3.3f;
    expected.breakOut[kShortTerm].minimumDepth = 0.025f;
    expected.volumeAverage[kLongTerm].unit = kUnitDays;
    expected.volumeAverage[kShortTerm].useBands = true;
    EXPECT_EQ(storedParameters(), expected);
    QTest::mouseClick(parameters.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(parameters.isVisible());

    // Showing the dialog again restores the pages and the Cancel caption, and Edit19 is refilled
    // from the stored 0.025 as "2.5".
    parameters.show();
    EXPECT_TRUE(parameters.PageControl1->isVisible());
    EXPECT_EQ(parameters.CancelBtn->text(), "Cancel");
    EXPECT_EQ(child<QLineEdit>(parameters, "Edit19")->text(), "2.5");
    EXPECT_TRUE(messages().empty());
}

TEST_F(SelectionWindowsTest, ParametersDialogShowsEveryTabAtOnceAndEveryPageWhole)
{
    TAdvSelect parameters(*dm, help);
    parameters.show();
    MultiRowTabWidget &pages = *parameters.PageControl1;
    ASSERT_EQ(pages.count(), 9);
    // Nine captions need more than one row of tabs. Each tab must lie inside the control and the
    // dialog, be wider than its caption's text, and overlap no earlier tab.
    EXPECT_GT(pages.rowCount(), 1);
    test::saveScreenshot(parameters, "technique-parameters");
    const QFontMetrics metrics = pages.fontMetrics();
    for (int i = 0; i < pages.count(); ++i) {
        const QRect tab = pages.tabRect(i);
        const std::string caption = pages.tabText(i).toStdString();
        // In view within the control and the dialog, its caption whole, over no other tab.
        EXPECT_TRUE(pages.rect().contains(tab)) << caption;
        EXPECT_TRUE(parameters.rect().contains(tab.translated(pages.pos()))) << caption;
        EXPECT_GT(tab.width(), metrics.horizontalAdvance(pages.tabText(i))) << caption;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(tab.intersects(pages.tabRect(j))) << caption;
    }

    // A click on a tab shows its page, whose row then lies next to the pages; every page has the
    // room its controls need.
    int lowestRow = 0;
    // The largest top among the tabs is the row nearest the pages.
    for (int i = 0; i < pages.count(); ++i)
        lowestRow = std::max(lowestRow, pages.tabRect(i).top());
    // Clicking from the last tab back to the first means a click often lands in a row that is not
    // next to the pages. The tab bar under the tab's centre is found and the point is mapped into
    // it, so the click goes where a user's would.
    for (int i = pages.count() - 1; i >= 0; --i) {
        const QPoint centre = pages.tabRect(i).center();
        QWidget *tabs = pages.childAt(centre);
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->mapFrom(&pages, centre));
        EXPECT_EQ(pages.currentIndex(), i);
        EXPECT_EQ(pages.tabRect(i).top(), lowestRow) << pages.tabText(i).toStdString();
        QWidget *page = pages.currentWidget();
        EXPECT_TRUE(page->isVisible());
        EXPECT_GE(page->height(), page->minimumSizeHint().height())
            << pages.tabText(i).toStdString();
    }
    // Ctrl+Tab from a control of a page goes on to the next page.
    QLineEdit *first = child<QLineEdit>(parameters, "Edit1");
    first->setFocus();
    // Edit1 is on page 0, so Ctrl+Tab from it should land on page 1.
    QTest::keyClick(first, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.currentIndex(), 1);
    test::saveScreenshot(parameters, "technique-parameters-second-page");
}

TEST_F(SelectionWindowsTest, ParametersDialogKeepsABadEntryInTheSettingsView)
{
    addStock("ASX", "AAA");
    // Setting CALCD to 1 first lets the end of the test show that the refused OK left mainPFO
    // untouched.
    db().exec("UPDATE mainPFO SET CALCD = 1");
    TAdvSelect parameters(*dm, help);
    parameters.show();
    parameters.activateWindow();
    // Focus is compared at the end of the test, which needs the window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parameters));
    QLineEdit *period = child<QLineEdit>(parameters, "Edit2"); // on the first page
    period->setText("abc");
    // OK is pressed from page 8, yet the bad entry brings the dialog back to page 0, where Edit2
    // is, and focuses it.
    parameters.PageControl1->setCurrentIndex(8);
    QTest::mouseClick(parameters.OKBtn, Qt::LeftButton);
    EXPECT_EQ(messages(), Lines{"Quillbarrow: 'abc' is not a valid integer value"});
    EXPECT_TRUE(parameters.PageControl1->isVisible());
    EXPECT_EQ(parameters.PageControl1->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), period);
    EXPECT_EQ(parameters.ListBox1->count(), 0);
    EXPECT_EQ(storedParameters(), TechniqueParameters{});
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO"), "1;");

    // A period the record's rules refuse.
    notifier.clear();
    // "1" is a valid integer but is outside the 2 to 1000 range for the Directional Movement
    // long-term period, so nothing is saved and no progress line appears.
    period->setText("1");
    QTest::mouseClick(parameters.OKBtn, Qt::LeftButton);
    EXPECT_EQ(messages(),
              Lines{"Quillbarrow: Directional Movement, Long Term: the period must lie between 2 "
                    "and 1000."});
    EXPECT_EQ(parameters.ListBox1->count(), 0);
    EXPECT_EQ(test::pressKey(parameters, Qt::Key_Escape), QDialog::Rejected);
    EXPECT_EQ(storedParameters(), TechniqueParameters{});
}

TEST_F(SelectionWindowsTest, ParametersDialogClosesOnlyOnceTheLoaderSaysClose)
{
    PendingLoaderHooks loader;
    hooks = &loader;
    // Restarts the data module with the pending loader, so OK starts a run that never ends on its
    // own.
    restart();
    TAdvSelect parameters(*dm, help);
    // -1 is not a result any close gives, so any close while waiting would show up as a changed
    // result.
    parameters.setResult(-1);
    parameters.show();
    QTest::mouseClick(parameters.OKBtn, Qt::LeftButton);
    ASSERT_EQ(loader.view, &parameters);
    EXPECT_EQ(parameters.CancelBtn->text(), "Wait...");
    loader.view->AddLoaderLine("a line");
    EXPECT_EQ(test::lines(*parameters.ListBox1), (QStringList{"Saving Defaults", "a line"}));

    // Escape, Cancel, close() and Return are all tried while the loader waits; none of them closes
    // or changes the result.
    QTest::keyClick(&parameters, Qt::Key_Escape);
    QTest::mouseClick(parameters.CancelBtn, Qt::LeftButton);
    parameters.close();
    QTest::keyClick(&parameters, Qt::Key_Return);
    EXPECT_TRUE(parameters.isVisible());
    EXPECT_EQ(parameters.result(), -1);

    // Only after the loader switches the button to Close does Cancel close the dialog, as
    // Rejected.
    loader.view->SetCloseButton();
    EXPECT_EQ(parameters.CancelBtn->text(), "Close");
    QTest::mouseClick(parameters.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(parameters.isVisible());
    EXPECT_EQ(parameters.result(), QDialog::Rejected);
}

// Tree calls as lines.
class RecordingTree final : public SelectionTree
{
public:
    // Records each tree call as a line; onStock lets the test act in the middle of the search,
    // while the window is busy.
    void AddSelectionRun(const std::string &name, std::int64_t) override
    {
        calls.push_back("run " + name);
    }
    void AddSelectionStock(const std::string &key) override
    {
        calls.push_back("stock " + key);
        if (onStock)
            onStock();
    }
    void LoadLastSelection() override { calls.push_back("show last run"); }
    std::vector<std::string> calls;
    std::function<void()> onStock;
};

TEST_F(SelectionWindowsTest, SearchWindowCancelsThenCloses)
{
    for (const char *abbrev : {"AAA", "BBB", "CCC"}) {
        addStock("ASX", abbrev);
        // Gives all three stocks the same volume-average values, with 5000 packed through
        // PackValuePair, so each of them would qualify.
        db().exec(std::string("UPDATE mainPFO SET iVaShort = 66, fVaShort = ")
                  + std::to_string(PackValuePair(5000.0f, 0)) + " WHERE ABBREV = '" + abbrev + "'");
    }
    TPerformSelection window(*dm);
    std::vector<bool> busy;
    // Records every busy change: the search must report true when it starts and false when it
    // ends.
    QObject::connect(&window, &TPerformSelection::busyChanged, [&](bool b) { busy.push_back(b); });
    window.show();
    RecordingTree tree;
    tree.onStock = [&] {
        EXPECT_FALSE(window.close()); // refused while busy
        EXPECT_TRUE(window.isVisible());
    };
    // The user presses Cancel while the first stock is listed.
    QTimer::singleShot(0, &window, [&] { QTest::mouseClick(window.Button1, Qt::LeftButton); });
    window.SelectTechnique(SignalTechnique::VolumeAverage,
                           SearchCandidates::list("ASX"),
                           tree,
                           true,
                           1000,
                           true,
                           10);
    EXPECT_EQ(window.windowTitle(), "Volume Moving Average");
    // The break stops the search after AAAASX: one stock selected out of one looked at, and the
    // tree is still updated and shown.
    EXPECT_EQ(test::lines(*window.ListBox1),
              (QStringList{"AAAASX",
                           "User Break",
                           "Selected 1 from a total of 1",
                           "Updating tree...",
                           "Complete"}));
    EXPECT_EQ(tree.calls, (Lines{"run VA Short Term", "stock AAAASX", "show last run"}));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.Button1->text(), "Close");
    test::saveScreenshot(window, "perform");
    EXPECT_TRUE(window.isVisible());
    // Once the button reads Close, Escape presses it and the window closes.
    QTest::keyClick(&window, Qt::Key_Escape); // Esc presses the button: it closes now
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace qb::ui
