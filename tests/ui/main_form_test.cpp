// The main window: its menu against the table of items, construction, the close query, and the
// commands whose logic lives in the window, with scripted dialogs and recording targets.
#include "ui/main_form.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

#include "database/registry_keys.h"
#include "database/settings_records.h"
#include "main_form_support.h"
#include "platform/errors.h"
#include "view/splits.h"
#include "view/toolbar_state.h"

namespace qb::ui {
namespace {

using test::TextChangeNameDialog;
using test::TextFindDialog;
using test::TextSplitsDialog;

// Every item as "depth|caption|shortcut|object name|status-bar hint".
void listMenu(const QList<QAction *> &actions, int depth, std::vector<std::string> &rows)
{
    // Depth-first: each submenu's items follow the item that holds it, in the same order as
    // kMenuTable.
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            // Separators have no caption, so they are listed only by their depth.
            rows.push_back(std::to_string(depth) + "|-");
            continue;
        }
        // An item that opens a submenu is named by its QMenu's object name, e.g. "File1", not by
        // the QAction that holds it.
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        rows.push_back(std::to_string(depth) + "|" + action->text().toStdString() + "|"
                       + action->shortcut().toString().toStdString() + "|" + name.toStdString()
                       + "|" + action->statusTip().toStdString());
        // Items in a submenu go one level deeper, e.g. New1 at depth 1 and Day11 under it at depth
        // 2.
        if (action->menu())
            listMenu(action->menu()->actions(), depth + 1, rows);
    }
}

// An empty field means no shortcut or no hint, e.g. "2|Day1||Day11|" is caption Day1, no shortcut,
// name Day11, no hint.
const std::vector<std::string> kMenuTable = {
    "0|&File||File1|File related commands",
    "1|&New|Ctrl+N|New1|Create a new file",
    "2|Day1||Day11|",
    "2|Portfolio||Portfolio1|",
    "2|SMS Alert||SMSAlert1|",
    "2|Stock in Portfolio||StockinPortfolio1|",
    "2|Stoploss||Stoploss1|",
    "2|Transaction||Transaction1|",
    "1|-",
    "1|&Internet Download...|Ctrl+I|Internet1|",
    "1|&Movie|Ctrl+M|Movie1|",
    "1|&Select...|Ctrl+S|Select1|",
    "1|SMS &Alert Upload to Server|Ctrl+A|SMSAlertUploadtoServer1|",
    "1|-",
    "1|&Change Stock Name...||ChangeStockName1|",
    "1|&Export to CSV file...||ExporttoCSVfile1|",
    "1|&Guarantee Portfolio Name Update||GuaranteePortfolioNameUpdate1|",
    "1|&Regenerate||Regenerate1|",
    "2|&Main Stock List||MainStockList1|",
    "2|&Portfolios||Portfolios1|",
    "2|Portfolio &List||PortfolioList1|",
    "2|&Transactions||Transactions1|",
    "1|Restore||Restore1|",
    "2|Transactions||Transactions3|",
    "1|S&plits and Capitalisations...||SplitsandCapitalisations1|",
    "1|Save||Save1|",
    "2|Transactions||Transactions2|",
    "1|&Upload Delay||UploadDelay1|",
    "1|-",
    "1|E&xit||FileExit1|Exit application",
    "0|&Edit||Edit1|Edit commands",
    "1|&Find|Ctrl+F|Find1|",
    "0|&Window||Window1|Window related commands",
    "1|&Cascade||WindowCascade1|Cascade",
    "1|Tile &Horizontally||WindowTileHorizontal1|Tile Horizontally",
    "1|Tile &Vertically||WindowTileVertical1|Tile Vertically",
    "1|&Minimize All||WindowMinimizeAll1|Minimize All",
    "1|&Arrange All||WindowArrangeAll1|Arrange All",
    "0|&Help||Help1|Help topics",
    "1|&Contents||Contents1|",
    "1|-",
    "1|&About...||HelpAbout1|Who made Quillbarrow, its version and its maintenance menu",
};

class MainFormTest : public test::MainFormFixture
{
protected:
    // Only named leaf commands are listed; items that just open a submenu are skipped. The names
    // are sorted, so the order in which the window made them doesn't matter.
    std::vector<std::string> enabledCommands() const
    {
        std::vector<std::string> names;
        for (const QAction *a : form->menuBar()->findChildren<QAction *>())
            if (!a->objectName().isEmpty() && !a->menu() && a->isEnabled())
                names.push_back(a->objectName().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The recording targets write into the fixture's `calls`, which the tests then compare.
    void useRecordingTargets() { form->SetTargets(test::recordingTargets(calls)); }
};

TEST_F(MainFormTest, MenuFollowsTheTable)
{
    std::vector<std::string> rows;
    listMenu(form->menuBar()->actions(), 0, rows);
    // The whole tree is compared as one vector, so an added, removed, renamed or moved item fails
    // the test.
    EXPECT_EQ(rows, kMenuTable);
    // The tooltip is the bare word, without the caption's '&' marker.
    EXPECT_EQ(action("New1")->toolTip(), "New");
    EXPECT_TRUE(action("UploadDelay1")->isCheckable());
}

TEST_F(MainFormTest, CommandsWaitForTheirTargets)
{
    // Before SetTargets, only these commands are enabled; every command that needs a target stays
    // disabled.
    EXPECT_EQ(enabledCommands(),
              (std::vector<std::string>{"Contents1",
                                        "FileExit1",
                                        "GuaranteePortfolioNameUpdate1",
                                        "MainStockList1",
                                        "UploadDelay1",
                                        "WindowArrangeAll1",
                                        "WindowCascade1",
                                        "WindowMinimizeAll1",
                                        "WindowTileHorizontal1",
                                        "WindowTileVertical1"}));
    // Button 0 is FindBtn, the first button on the toolbar.
    EXPECT_FALSE(form->toolButton(0)->isEnabled()); // FindBtn
    useRecordingTargets();
    // Once targets are set, every action in the menu bar is enabled, including those that hold
    // submenus.
    for (const QAction *a : form->menuBar()->findChildren<QAction *>())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // Handed-over commands reach their targets.
    for (const char *name : {"Day11", "Portfolio1", "Internet1", "Movie1", "Select1", "HelpAbout1"})
        trigger(name);
    // The three toolbar buttons run the same targets as Select1, Internet1 and Movie1, as the last
    // three expected calls show.
    for (const char *name : {"ToolButton5", "ToolButton4", "ToolButton8"})
        trigger(name);
    // The first six calls come from the menu and the last three from the toolbar, in the order
    // they were triggered.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"day1",
                                        "newPortfolio",
                                        "internetDownload",
                                        "toggleMovie",
                                        "select",
                                        "about",
                                        "select",
                                        "internetDownload",
                                        "toggleMovie"}));
}

TEST_F(MainFormTest, ConstructionState)
{
    EXPECT_EQ(form->windowTitle(), "Quillbarrow");
    // Tested bit-wise because the window state is a set of flags that may include others.
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->progressBar()->isVisible());
    // The first 24 characters of the light cache start as spaces.
    EXPECT_EQ(std::string(form->cLightsShown.data(), 24), std::string(24, ' '));
    EXPECT_FALSE(form->bBreakOutST);
    EXPECT_FALSE(form->bBreakOutLT);
    EXPECT_FALSE(action("UploadDelay1")->isChecked());

    // The window reads the upload delay only while it is being built, so a new window is needed to
    // see the stored 300.
    ASSERT_TRUE(SetUploadDelay(registry, 300));
    makeForm();
    EXPECT_TRUE(action("UploadDelay1")->isChecked());
}

TEST_F(MainFormTest, ProgressBar)
{
    // isVisible is true only when every ancestor is shown, so the window is shown before the bar
    // is checked.
    form->show();
    // With range 0..10 and step 3, two steps give 3 then 6; two more give 9, and the fourth step
    // stops at the maximum of 10, as the next check expects.
    form->SetupProgressBar(0, 10, 3);
    EXPECT_TRUE(form->progressBar()->isVisible());
    form->StepProgressBar();
    form->StepProgressBar();
    EXPECT_EQ(form->progressBar()->value(), 6);
    form->StepProgressBar();
    form->StepProgressBar();
    EXPECT_EQ(form->progressBar()->value(), 10);
    form->HideProgressBar();
    EXPECT_FALSE(form->progressBar()->isVisible());
}

TEST_F(MainFormTest, WindowMenuArrangesAndListsTheChildWindows)
{
    // Leaving the maximised state lets the resize take effect, so the tiling has a known area to
    // work in.
    form->showNormal();
    form->resize(800, 600);
    QMdiSubWindow *a = form->mdiArea()->addSubWindow(new QWidget);
    QMdiSubWindow *b = form->mdiArea()->addSubWindow(new QWidget);
    a->setWindowTitle("Stocks");
    b->setWindowTitle("Other");
    a->show();
    b->show();
    trigger("WindowTileVertical1");
    // Tiled vertically, the two windows stand side by side: same top, and `a` ends before `b`
    // begins.
    EXPECT_EQ(a->geometry().top(), b->geometry().top());
    EXPECT_LE(a->geometry().right(), b->geometry().left());
    trigger("WindowTileHorizontal1");
    EXPECT_EQ(a->geometry().left(), b->geometry().left());
    EXPECT_LE(a->geometry().bottom(), b->geometry().top());
    trigger("WindowMinimizeAll1");
    EXPECT_TRUE(a->isMinimized());
    EXPECT_TRUE(b->isMinimized());

    QMenu *window = form->findChild<QMenu *>("Window1");
    // Emitting aboutToShow by hand makes the menu fill its window list without popping up.
    Q_EMIT window->aboutToShow();
    QStringList listed;
    // The first five items are the fixed arrange commands from kMenuTable; the child windows
    // follow in the order they were added, and separators are skipped.
    for (const QAction *item : window->actions().mid(5))
        if (!item->isSeparator())
            listed << item->text();
    EXPECT_EQ(listed, (QStringList{"Stocks", "Other"}));
}

TEST_F(MainFormTest, UploadDelayMenuSwitchesItsValue)
{
    // Each trigger switches the delay between 300 and 0, and the check mark follows it.
    trigger("UploadDelay1");
    EXPECT_EQ(GetUploadDelay(registry), 300);
    EXPECT_TRUE(action("UploadDelay1")->isChecked());
    trigger("UploadDelay1");
    EXPECT_EQ(GetUploadDelay(registry), 0);
    EXPECT_FALSE(action("UploadDelay1")->isChecked());
}

// A background worker that runs until it is asked to stop.
class RunningWorker : public DataModuleHooks
{
public:
    // The worker runs until its stop token is set, so bBackgroundLoading stays true until
    // something asks it to stop.
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &) override
    {
        return [](std::stop_token stop, std::uint64_t) {
            // The 1 ms sleep keeps the loop from spinning a core while it waits.
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
};

TEST_F(MainFormTest, CloseQueryStopsTheWorkerAndAsks)
{
    RunningWorker hooks;
    // The window goes before `dm` is replaced, so it never holds a pointer to a destroyed module.
    form.reset();
    dm = std::make_unique<TQuillbarrowDataModule>(
        DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, &hooks});
    // The data module is created with `hooks`; `hooks` is a local, so the module is reset at the
    // end of the test before `hooks` is destroyed.
    dm->QuillbarrowDataModuleCreate();
    makeForm();
    ASSERT_TRUE(dm->bBackgroundLoading());
    form->show();
    // Without a restore, a run writes back only what is stored, so this gives the accepted close a
    // state of its own to save.
    form->RestoreToolBarState(); // as a stock's first graph does: the run has a state to keep

    notifier.script({Answer::No});
    // Answering No keeps the window open, yet the worker has already stopped: the close query
    // stops it before asking.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(dm->bBackgroundLoading());
    ASSERT_EQ(messages(),
              (std::vector<std::string>{"Quillbarrow: Do you wish to exit Quillbarrow"}));
    EXPECT_EQ(notifier.messages()[0].buttons.bits, kYesNo.bits);
    // A refused close writes no toolbar state.
    EXPECT_FALSE(ReadToolBarState(registry).storedSize);

    notifier.script({Answer::Yes});
    trigger("FileExit1");
    EXPECT_FALSE(form->isVisible());
    // An accepted close stores 35 bytes, the one size that StoredValuesThatRestoreNothingOrNoWidth
    // sees restored.
    EXPECT_EQ(ReadToolBarState(registry).storedSize, 35u);
    // Waiting for the worker before the resets keeps its thread from running while the window and
    // module are destroyed, in that order.
    dm->StopBackGroundLoadAndWait();
    form.reset();
    dm.reset();
}

TEST_F(MainFormTest, GuaranteeShowsItsTwoBoxes)
{
    // Emptying PFOList leaves only the rows added below for the command to check.
    db().exec("DELETE FROM PFOList");
    addList(1, "P001", -2);
    trigger("GuaranteePortfolioNameUpdate1");
    addList(2, "ASX", 1);
    // The first run, with only P001, shows an error; the second, after ASX is added, shows a
    // warning.
    trigger("GuaranteePortfolioNameUpdate1");
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(notifier.messages()[1].kind, MessageKind::Warning);
}

TEST_F(MainFormTest, FindSearchesForTheKeyOrTheWholeText)
{
    useRecordingTargets();
    // Text with a name after the key gives only the key, here "BHPASX"; a single word like "BHP"
    // is used whole.
    for (const char *text : {"BHPASX BHP Group Ltd", "BHP"}) {
        dialogs.script([text](QDialog &d) {
            dynamic_cast<TextFindDialog &>(d).stock = text;
            return QDialog::Accepted;
        });
        trigger("Find1");
    }
    // A rejected dialog reaches no target but still counts as a run, so three runs give two calls.
    dialogs.script([](QDialog &d) {
        dynamic_cast<TextFindDialog &>(d).stock = "AAA";
        return QDialog::Rejected;
    });
    // FindBtn on the toolbar opens the same dialog as Find1.
    trigger("FindBtn");
    EXPECT_EQ(calls, (std::vector<std::string>{"find BHPASX", "find BHP"}));
    EXPECT_EQ(dialogs.runs, 3);
}

TEST_F(MainFormTest, ChangeStockNameParsesAsksAndCalls)
{
    useRecordingTargets();
    struct Case
    {
        const char *from, *to;
        Answer answer;
        std::vector<std::string> messages;
        std::vector<std::string> calls;
    };
    // A side with no space after its key fails to parse before anything is asked; a name change
    // goes ahead only on Yes, and the target gets the keys alone.
    const Case cases[] = {
        {"AAAASX",
         "BBBASX B",
         Answer::None,
         {"Blank Locate Error: Unable to parse sAbbrevPfoFrom"},
         {}},
        {"AAAASX A",
         "BBBASX",
         Answer::None,
         {"Blank Locate Error: Unable to parse sAbbrevPfoTo"},
         {}},
        {"AAAASX A Ltd",
         "BBBASX B Ltd",
         Answer::No,
         {"Change Name: Do you wish to change all data entries and transactions from AAAASX A Ltd "
          "to "
          "BBBASX B Ltd"},
         {}},
        {"AAAASX A Ltd",
         "BBBASX B Ltd",
         Answer::Yes,
         {"Change Name: Do you wish to change all data entries and transactions from AAAASX A Ltd "
          "to "
          "BBBASX B Ltd"},
         {"changeStockName AAAASX BBBASX"}},
    };
    for (const Case &c : cases) {
        notifier.clear();
        calls.clear();
        // The parse failures ask nothing, so no answer is scripted for them.
        if (c.answer != Answer::None)
            notifier.script({c.answer});
        // The case is captured by reference; the cases array outlives each run.
        dialogs.script([&c](QDialog &d) {
            auto &dialog = dynamic_cast<TextChangeNameDialog &>(d);
            dialog.from = c.from;
            dialog.to = c.to;
            return QDialog::Accepted;
        });
        trigger("ChangeStockName1");
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(calls, c.calls);
    }
}

class SplitsCommandTest : public MainFormTest
{
protected:
    // Runs the command with the dialog's texts and the answer to its question.
    void run(const char *stock,
             const std::string &number,
             const std::string &forNumber,
             const std::string &first,
             const std::string &last,
             Answer answer = Answer::No)
    {
        // Both are cleared so each run's checks see only what that run did.
        notifier.clear();
        calls.clear();
        notifier.script({answer});
        dialogs.script([=](QDialog &d) {
            auto &dialog = dynamic_cast<TextSplitsDialog &>(d);
            dialog.stock = stock;
            dialog.number = QString::fromStdString(number);
            dialog.forNumber = QString::fromStdString(forNumber);
            dialog.firstDay = QString::fromStdString(first);
            dialog.lastDay = QString::fromStdString(last);
            return QDialog::Accepted;
        });
        trigger("SplitsandCapitalisations1");
    }
    // The date text of today plus `offset` days, in the default format.
    std::string day(double offset) const { return formatDate(clock.now() + offset, {}); }
};

TEST_F(SplitsCommandTest, QuestionTexts)
{
    useRecordingTargets();
    // Days and months are written with two digits in the question, e.g. "2/1/2024" is shown as
    // 02/01/2024.
    const std::string tail = ", starting on 02/01/2024 and ending on 29/02/2024. Continue?";
    struct Case
    {
        const char *number, *forNumber, *shares;
    };
    // The question reads "forNumber shares are converted into number shares", with "share" only
    // for a count of 1: number 1 for 2 gives "2 BHPASX shares are converted into 1 BHPASX share",
    // and 0.5 stays plural.
    const Case cases[] = {
        {"1", "2", "2 BHPASX shares are converted into 1 BHPASX share"},
        {"2", "1", "1 BHPASX share is converted into 2 BHPASX shares"},
        {"0.5", "1", "1 BHPASX share is converted into 0.5 BHPASX shares"},
    };
    for (const Case &c : cases) {
        run("BHPASX BHP Group", c.number, c.forNumber, "2/1/2024", "29/2/2024");
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{"Splits/Capitalisations: You have requested that "
                                            + std::string(c.shares) + tail}));
        // The answer No applies no split, but the active page is still refreshed.
        EXPECT_EQ(calls, (std::vector<std::string>{"refresh"}));
    }
    // A time of day in the first day is kept and shown with seconds, as 10:30:00.
    run("BHPASX BHP Group", "2", "1", "2/1/2024 10:30", "29/2/2024", Answer::Yes);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Splits/Capitalisations: You have requested that 1 BHPASX share "
                  "is converted into 2 BHPASX shares, starting on 02/01/2024 "
                  "10:30:00 and ending on 29/02/2024. Continue?"}));
    // On Yes, the split is applied first and the page is refreshed after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"split BHPASX", "refresh"}));
}

TEST_F(SplitsCommandTest, FarDaysAndRefusedEntries)
{
    std::vector<SplitsRequest> requests;
    MainFormTargets targets = test::recordingTargets(calls);
    // The whole request is kept, so the days it carries can be checked.
    targets.applySplitCapitalisation = [&](const SplitsRequest &r) { requests.push_back(r); };
    form->SetTargets(targets);

    // The first day 3651 days ahead goes back a century; the last day 4000 days ahead stays.
    run("BHPASX x", "2", "1", day(3651), day(4000), Answer::Yes);
    ASSERT_EQ(requests.size(), 1u);
    const CalendarDate first = dateFromDayNumber(clock.now() + 3651);
    // The first day is the same calendar date 100 years earlier.
    EXPECT_EQ(requests[0].firstDay, dayNumberFromDate(first.year - 100, first.month, first.day));
    // The last day keeps its date but loses the time of day.
    EXPECT_EQ(requests[0].lastDay, std::floor(clock.now() + 4000));

    // A stock text with no name after the key fails to parse; the refresh still runs.
    run("BHPASX", "2", "1", day(0), day(0));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Blank Locate Error: Unable to parse sAbbrevPfo"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh"}));

    // "2:1" fails the number conversion; the error is shown, no request is added, and the refresh
    // still runs.
    run("BHPASX x", "2:1", "1", day(0), day(0));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "SplitsCapitialisations: Exception type ConvertError returned "
                  "error message: '2:1' is not a valid floating point value"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh"}));
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(MainFormTest, SaveTransactionsSaysSavedOnlyAfterSuccess)
{
    MainFormTargets targets = test::recordingTargets(calls);
    // The first save fails and shows nothing; after `succeeds` is set, the same command shows
    // where it saved.
    bool succeeds = false;
    targets.saveTransTable = [&](const std::string &table, const std::string &xml) {
        calls.push_back(table + " " + xml);
        return succeeds;
    };
    form->SetTargets(targets);
    trigger("Transactions2");
    EXPECT_TRUE(messages().empty());
    succeeds = true;
    trigger("Transactions2");
    const std::string dir = dm->sDataDirectory;
    // Both runs pass the database and XML paths from the data directory.
    EXPECT_EQ(calls, (std::vector<std::string>(2, dir + "/Trans.db " + dir + "/Trans.xml")));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Save Transactions: Saved to " + dir + "/Trans.xml"}));
}

TEST_F(MainFormTest, RegenerationsShowTheirExceptionsAndGoOn)
{
    MainFormTargets targets = test::recordingTargets(calls);
    // Each throwing target shows its exception under its command's title, and the commands after
    // it still run.
    targets.regeneratePortfolios = [] { throw DatabaseError("portfolios refused"); };
    targets.regeneratePortfolioList = [] { throw DatabaseError("list refused"); };
    form->SetTargets(targets);
    trigger("Portfolios1");
    trigger("PortfolioList1");
    // The replaced target is set on the window again, so the next trigger reaches it.
    targets.regeneratePortfolioList = [&] { calls.push_back("list"); };
    form->SetTargets(targets);
    trigger("PortfolioList1");
    // Regenerating the transactions shows no message; it only records its call.
    trigger("Transactions1");
    // The first rebuild of the main list works and shows nothing; once the database is reset, the
    // same command shows the error.
    trigger("MainStockList1");
    dm->QuillbarrowDb.reset(); // the main list can no longer be rebuilt
    trigger("MainStockList1");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Regenerate Portfolios: Exception type DatabaseError returned error message: "
                  "portfolios refused",
                  "Regenerate Portfolio List: Exception type DatabaseError returned error message: "
                  "list refused",
                  "Regenerate Portfolio List: Complete",
                  "Regenerate Main List: Exception type DatabaseError returned error message: The "
                  "database Quillbarrow is not open"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"list", "regenerateTransactions"}));
}

TEST_F(MainFormTest, ExceptionEscapingACommandIsShownAndTheProgramGoesOn)
{
    MainFormTargets targets = test::recordingTargets(calls);
    // An exception that leaves a command is shown under the program's title, and the next command
    // still runs.
    targets.day1 = [] { throw FileError("no such file"); };
    form->SetTargets(targets);
    trigger("Day11");
    trigger("Portfolio1");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Quillbarrow: Exception type FileError returned error message: no such file"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"newPortfolio"}));
}

} // namespace
} // namespace qb::ui
