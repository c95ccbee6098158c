// The start-up as a whole over a fresh data directory: the restart marker, the conditions of use
// declined on every path or accepted, the hint when no account number is stored, the splash up while
// the data module starts and gone before the conditions, and the exit status when something fails.
// A screenshot of the conditions goes to $QB_SCREENSHOT_DIR when it is set.
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <fstream>
#include <optional>
#include <tuple>

#include "database/data_version.h"
#include "database/reconciliation.h"
#include "database/registry_keys.h"
#include "database/transaction_amounts.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "link/link_support.h"
#include "maintenance/maintenance_lock.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/main_thread.h"
#include "platform/progress_sink.h"
#include "platform/registry.h"
#include "platform/table_def.h"
#include "temp_dir.h"
#include "ui/change_stock_name.h"
#include "ui/disclaimer_form.h"
#include "ui/find_stock_dialog.h"
#include "ui/graph/graph_widget.h"
#include "ui/help_service.h"
#include "ui/link/internet_download_form.h"
#include "ui/link/sms_upload_form.h"
#include "ui/main_form.h"
#include "ui/maintenance/help_about_form.h"
#include "ui/maintenance/password_form.h"
#include "ui/perform_selection.h"
#include "ui/qdb_grid.h"
#include "ui/select_dialog.h"
#include "ui/splash_screen.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/query_model.h"
#include "ui/view/view_quillbarrow.h"
#include "ui_support.h"
#include "view/lights.h"
#include "view/toolbar_state.h"

namespace qb::ui {
namespace {

namespace fs = std::filesystem;

// Scans every top-level widget for a visible splash screen, so a splash that exists but is hidden
// counts as gone; the conditions step and the message hook of the splash test both rely on it.
bool splashVisible()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TSplashScreen *>(widget) && widget->isVisible())
            return true;
    return false;
}

// The close box of the maximised child window, among its buttons at the right end of the menu bar.
void clickMaximisedCloseBox(TMainForm &form)
{
    // While a child window is maximised, Qt puts its minimise, restore and close buttons in this
    // corner widget of the main window's menu bar, so a missing or hidden corner means no child
    // window is maximised.
    QWidget *buttons = form.menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->isVisible());
    // The style locates the close box rather than fixed pixels, so the click lands on it whatever
    // style and size the test runs with.
    QStyleOptionComplex option;
    option.initFrom(buttons);
    option.subControls = QStyle::SC_All;
    const QRect box = buttons->style()->subControlRect(QStyle::CC_MdiControls,
                                                       &option,
                                                       QStyle::SC_MdiCloseButton,
                                                       buttons);
    QTest::mouseClick(buttons, Qt::LeftButton, {}, box.center());
}

// The close box in the title bar of a child window that is not maximised.
void clickTitleBarCloseBox(QMdiSubWindow &window)
{
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = window.windowFlags();
    option.titleBarState = static_cast<int>(window.windowState());
    // The option starts with the whole window's rectangle; its height is cut to the title bar's so
    // the style lays out the title bar's buttons within that strip.
    option.rect.setHeight(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
    const QRect box = window.style()->subControlRect(QStyle::CC_TitleBar,
                                                     &option,
                                                     QStyle::SC_TitleBarCloseButton,
                                                     &window);
    // The window presses the button that the pointer moved onto.
    QTest::mouseMove(&window, box.center() + QPoint(0, box.height()));
    QTest::mouseMove(&window, box.center());
    // Press and release both fall at the point where the pointer already rests, on the button.
    QTest::mouseClick(&window, Qt::LeftButton, {}, box.center());
}

// Stocks of ASX with six weeks of prices each, shown in the tree as "<ABBREV>ASX Shares of <ABBREV>".
void addPricedStocks(const fs::path &data, std::initializer_list<std::string> abbrevs)
{
    // Rows go into mainPFO, the stock list the tree reads on ReloadTree, so callers add stocks and
    // then reload the tree.
    Database db(data / "Quillbarrow.db");
    fs::create_directories(data / "ASX");
    // Each key is the abbreviation followed by ASX: "CBA" gives the key "CBAASX", the price table
    // ASX/CBAASX.db and the tree text "CBAASX Shares of CBA".
    for (const std::string &abbrev : abbrevs) {
        Statement(db,
                  "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP) "
                  "VALUES(:k, 'ASX', :a, :d)")
            .bind(":k", Value(abbrev + "ASX"))
            .bind(":a", Value(abbrev))
            .bind(":d", Value("Shares of " + abbrev))
            .run();
        qb::test::writePriceTable(data / "ASX" / (abbrev + "ASX.db"),
                                  qb::test::weekdays(qb::test::kMonday, 6));
    }
}

// The main window made the active one, as the user's is: its shortcuts reach their commands, and it
// gives the focus to the widgets in it that ask for it.
void activate(QWidget &form)
{
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// The view shows the stock on its active page, chosen in the tree as the user does.
void showStock(TViewQuillbarrow &view, const std::string &abbrev)
{
    // The exchange's node is chosen first and then the stock's, in that order, as a user clicks
    // down the tree; MatchRecursive finds the stock's node below its exchange.
    for (const std::string &text :
         {std::string("ASX Australian Stock Exchange"), abbrev + "ASX Shares of " + abbrev}) {
        const auto found = view.TreeView1->findItems(QString::fromStdString(text),
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << text;
        view.selectNode(found.front());
    }
    // The shown key is the stock's key, e.g. "BEN" gives "BENASX".
    ASSERT_EQ(view.shownStock(), abbrev + "ASX");
}

// A click on the tree's node of that text, shown as the user opens the nodes above it.
void clickNode(TViewQuillbarrow &view, const QString &text)
{
    const auto found = view.TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // Every node above is expanded and the item scrolled into view, because visualItemRect gives
    // an empty rectangle for an item under a collapsed node.
    for (QTreeWidgetItem *above = found.front()->parent(); above; above = above->parent())
        view.TreeView1->expandItem(above);
    view.TreeView1->scrollToItem(found.front());
    // On its text's first letters: the pane may be narrower than the whole text.
    const QRect line = view.TreeView1->visualItemRect(found.front());
    // The click goes to the viewport, which receives the tree's mouse events, at the vertical
    // middle of the item's line.
    QTest::mouseClick(view.TreeView1->viewport(),
                      Qt::LeftButton,
                      {},
                      {line.left() + 8, line.center().y()});
}

// Each test gets a fresh temporary directory holding both the data directory and the registry
// file, plus a recording notifier, scripted dialogs and a fixed clock, so no state carries from
// one test to the next.
class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
    {
        // Called before any widget is made; the data directory is then created empty.
        test::app();
        fs::create_directories(data);
    }

    // Runs the whole start-up with the fixture's parts and returns its exit status: 0 where the
    // tests expect a normal or declined start, 1 where a step fails. Each time the main window
    // comes up the callback counts it in loops, shows it and hands it to loop, which does what the
    // user does before start-up returns.
    int start()
    {
        return runStartup({data,
                           registry,
                           notifier,
                           dialogs,
                           help,
                           clock,
                           mainThread,
                           LocaleFormat{},
                           TSplashScreen::storedPicture(),
                           [this](TMainForm &form) {
                               ++loops;
                               form.show();
                               loop(form);
                           }});
    }
    // The conditions answered by the step; the splash must be gone by then.
    void conditions(std::function<int(QDialog &)> step)
    {
        dialogs.script([step](QDialog &dialog) {
            EXPECT_FALSE(splashVisible());
            // The step runs only on the conditions form; a test whose first dialog is something
            // else fails here rather than inside the step.
            EXPECT_NE(dynamic_cast<TDisclaimerForm *>(&dialog), nullptr);
            return step(dialog);
        });
    }
    void accept()
    {
        // Answers the conditions with Accepted without showing them.
        conditions([](QDialog &) { return QDialog::Accepted; });
    }
    // True once a toolbar size has been written to the registry; the declined paths must leave
    // none.
    bool buttonSaveStored() { return ReadToolBarState(registry).storedSize.has_value(); }
    // The account, with data of the current version: no version upgrade at start.
    void setAccount(std::int32_t id)
    {
        ASSERT_TRUE(SetAccountId(registry, id));
        ASSERT_TRUE(
            writeInKey(registry, kProductKey, false, [&] { registry.WriteFloat("Version", 4.2); }));
    }

    // The temporary directory owns both the data directory and the registry file below.
    qb::test::TempDir dir;
    fs::path data = dir / "data";
    Registry registry{dir / "registry.db"};
    test::RecordingWindowNotifier notifier;
    test::ScriptedDialogRunner dialogs;
    // The help pages opened, by file name.
    std::vector<std::string> helpPages;
    // No help directory is given, and the handler records each page's file name instead of opening
    // it; the F1 test compares these names.
    HelpService help{notifier, {}, [this](const QUrl &url, const HelpService::NotOpened &) {
                         helpPages.push_back(url.fileName().toStdString());
                     }};
    // A fixed day number plus 0.5, the middle of that day, so times the program logs read
    // 12:00:00, as the delisting log below expects.
    FixedClock clock{dayNumberFromDate(2024, 3, 5) + 0.5};
    MainThread mainThread;
    // Counts main-window runs over every start() of a test, so tests compare it before and after a
    // start.
    int loops = 0;
    // What the user does while the main window is up: closes it and confirms.
    std::function<void(TMainForm &)> loop = [this](TMainForm &form) {
        notifier.script({Answer::Yes});
        form.close();
    };
};

TEST_F(StartupTest, RestartMarkerEndsTheProgramOnce)
{
    std::ofstream(data / "reboot.txt") << "x";
    // With the restart marker present, start-up shows one message and returns 0 before the
    // conditions or the main window appear.
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(notifier.messages(),
              (std::vector<std::string>{
                  "Install not Complete: Quillbarrow requires that the computer "
                  "must be restarted prior to first time use."}));
    // The message has an empty owner name, since neither the splash nor the main window owns it.
    EXPECT_EQ(notifier.owners.back(), "");
    // The marker is removed, so the next start below goes on to the conditions.
    EXPECT_FALSE(fs::exists(data / "reboot.txt"));
    EXPECT_EQ(dialogs.runs, 0);
    EXPECT_EQ(loops, 0);

    // Cleared so that only the second start's messages are checked.
    notifier.recorder.clear();
    conditions([](QDialog &) { return QDialog::Rejected; });
    EXPECT_EQ(start(), 0);
    // The second start shows the conditions once; declining them ends with status 0 and no
    // message.
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(StartupTest, DeclinedConditionsEndTheProgramOnEveryPath)
{
    // Each way of declining is its own start in the same fixture, so the counters accumulate:
    // loops stays 0 across all three only if none of them opened the main window.
    const std::pair<const char *, std::function<int(QDialog &)>> paths[] = {
        {"Decline",
         [](QDialog &d) {
             // Shown first so that the mouse click reaches a visible button.
             d.show();
             QTest::mouseClick(static_cast<TDisclaimerForm &>(d).CancelBtn, Qt::LeftButton);
             // The result the Decline button left on the dialog is the answer start-up sees.
             return d.result();
         }},
        {"Escape", [](QDialog &d) { return test::pressKey(d, Qt::Key_Escape); }},
        {"close box", [](QDialog &d) { return test::closeBox(d); }},
    };
    for (const auto &[name, path] : paths) {
        SCOPED_TRACE(name);
        conditions(path);
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(loops, 0);
        EXPECT_TRUE(notifier.messages().empty());
        // A declined start must write no toolbar state to the registry.
        EXPECT_FALSE(buttonSaveStored());
    }
}

TEST_F(StartupTest, NoDataHintOnlyWithoutAnAccountNumber)
{
    const std::string hint
        = "No Data: You currently have no data. To get data go to main menu item "
          "File and then select Internet Download...";
    struct Case
    {
        const char *name;
        std::optional<std::int32_t> id;
        std::vector<std::string> messages;
    };
    // The cases run in this order on one registry: "no Id" first, before any account is stored,
    // since nothing here removes a stored Id; then Id 0, which still gets the hint; then Id 5,
    // which does not.
    const Case cases[] = {
        {"no Id", std::nullopt, {hint}},
        {"Id 0", 0, {hint}},
        {"Id 5", 5, {}},
    };
    GraphDisplayOptions traces{};
    traces[8] = traces[29] = 1; // a light and the short-term MACD
    // Stored with an x width of 4 before the runs, so the check after them shows the exits left it
    // as it was.
    ASSERT_TRUE(WriteToolBarState(registry, traces, 4));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifier.recorder.clear();
        // Without an Id nothing is written, so the registry holds no account number at all.
        if (c.id) {
            setAccount(*c.id);
        }
        // Each start needs its own scripted answer for the conditions.
        accept();
        // loops carries over from earlier cases, so each case checks that it rose by exactly one.
        const int before = loops;
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(loops, before + 1);
        std::vector<std::string> expected = c.messages;
        // The default loop closes the main window and answers Yes to this question, so every case
        // ends with it.
        expected.push_back("Quillbarrow: Do you wish to exit Quillbarrow");
        EXPECT_EQ(notifier.messages(), expected);
    }
    // The confirmed exits of runs that showed no graph kept the toolbar's stored state.
    const StoredToolBarState kept = ReadToolBarState(registry);
    // The record is present and equal to the traces stored above, and the x width is still 4.
    ASSERT_TRUE(kept.record);
    EXPECT_EQ(*kept.record, traces);
    EXPECT_EQ(kept.xWidth, 4);
}

TEST_F(StartupTest, TheDialUpWindowIsMadeWithTheModemSettings)
{
    // Port 9 and 19200 baud: the window's making shows the port it cannot offer, and nothing shows
    // the window itself.
    const char settings[] = {9, 0, 0x00, 0x4b, 0, 0, 'A', 'T', 0, '1', 0};
    // All of the array's bytes, written in binary mode so none are translated on the way to the
    // file.
    std::ofstream(data / "phone.dat", std::ios::binary).write(settings, sizeof settings);
    // Id 5 keeps the no-data hint away, so the only messages are the port error and the exit
    // question.
    setAccount(5);
    accept();
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(notifier.messages(),
              (std::vector<std::string>{"Error: Unknown COM port",
                                        "Quillbarrow: Do you wish to exit Quillbarrow"}));
    EXPECT_EQ(dialogs.runs, 1); // the conditions only
}

TEST_F(StartupTest, SplashIsUpWhileTheDataModuleStarts)
{
    // A file that exists but is not a database: start-up reports a connection error and still
    // reaches the main window, unlike the file that cannot be opened in the next test.
    std::ofstream(data / "Quillbarrow.db") << "not a database";
    bool splashShown = false;
    // Runs for each message shown and records whether the splash was up at any of them; once true
    // it stays true.
    notifier.onMessage = [&] { splashShown = splashShown || splashVisible(); };
    setAccount(5);
    accept();
    EXPECT_EQ(start(), 0);
    ASSERT_GE(notifier.messages().size(), 1u);
    // rfind from position 0 returns 0 only when the message starts with this prefix; the rest of
    // the text is the database's own error and is not checked.
    EXPECT_EQ(notifier.messages()[0].rfind("Database Connection Error: ", 0), 0u);
    EXPECT_TRUE(splashShown);
    // The first message is owned by the splash screen's class.
    EXPECT_EQ(notifier.owners[0], "qb::ui::TSplashScreen");
    // The question at exit belongs to the main window.
    EXPECT_EQ(notifier.owners.back(), "qb::ui::TMainForm");
}

TEST_F(StartupTest, DataModuleWithoutItsDatabaseEndsTheProgram)
{
    fs::create_symlink("Quillbarrow.db", data / "Quillbarrow.db"); // a loop: it can never open
    // Status 1, with neither the conditions nor the main window shown: failing to open the
    // database ends start-up before both.
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(dialogs.runs, 0);
    EXPECT_EQ(loops, 0);
    ASSERT_FALSE(notifier.messages().empty());
    EXPECT_EQ(notifier.messages()[0].rfind("Database Connection Error: ", 0), 0u);
}

TEST_F(StartupTest, ExceptionFromALaterStepEndsTheProgram)
{
    accept();
    // The throw comes from inside the main-window callback, after the conditions were accepted;
    // start-up reports it and returns 1.
    loop = [](TMainForm &) { throw FileError("the window system went away"); };
    EXPECT_EQ(start(), 1);
    // The last message names the exception's type and carries its text.
    EXPECT_EQ(
        notifier.messages().back(),
        "Quillbarrow: Exception type FileError returned error message: the window system went "
        "away");
}

TEST_F(StartupTest, RestoringTheTransactionsEndsTheProgramAndTheNextStartBringsThemBack)
{
    setAccount(5);
    accept();
    // The first start, with the default loop, makes the data module's tables and exits normally.
    EXPECT_EQ(start(), 0); // the tables made
    notifier.recorder.clear();
    // One transaction in the file the restore reads; it becomes the one row expected in Trans
    // after the third start.
    std::ofstream(data / "Trans.xml")
        << "<Quillbarrow><Transaction><DATE>2023-02-01</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
           "<TRANSTYPE>B</TRANSTYPE></Transaction></Quillbarrow>";
    accept();
    int exitCode = -1;
    loop = [&](TMainForm &form) {
        // The data module's commands are there.
        for (const char *name : {"Transactions2", "Portfolios1", "PortfolioList1", "Transactions1"})
            EXPECT_TRUE(form.findChild<QAction *>(name)->isEnabled()) << name;
        // The Yes answers the question the restore asks.
        notifier.script({Answer::Yes});
        QAction *restore = form.findChild<QAction *>("Transactions3");
        ASSERT_TRUE(restore->isEnabled());
        restore->trigger();
        EXPECT_FALSE(form.isVisible()); // released at once
        // The command has returned: the loop it returns into ends, and no close query runs.
        exitCode = QApplication::exec();
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(exitCode, 0);
    // Exactly two messages in this run, the second being the restart notice.
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[1].rfind("Resart Quillbarrow Required: ", 0), 0u);
    {
        // Scoped so this connection is closed before the next start opens the database again.
        Database db(data / "Quillbarrow.db");
        // Right after the restore the database has LastTrans and no Trans; the next start is what
        // brings the transactions back.
        EXPECT_TRUE(tableExists(db, "LastTrans"));
        EXPECT_FALSE(tableExists(db, "Trans"));
    }
    notifier.recorder.clear();
    accept();
    // The third run needs only the start-up itself; the loop does nothing and no exit question is
    // scripted.
    loop = [](TMainForm &) {};
    EXPECT_EQ(start(), 0);
    Database db(data / "Quillbarrow.db");
    // The single transaction from the file written above.
    EXPECT_EQ(rowCount(db, "Trans"), 1);
}

TEST_F(StartupTest, TheStockViewsCommandsReachItsMenusAndTheMainWindow)
{
    setAccount(5);
    accept();
    loop = [](TMainForm &form) {
        // The main window's Movie, Transaction, SMS Alert and Export, and the view's popup items.
        for (const char *name : {"Movie1",
                                 "Transaction1",
                                 "SMSAlert1",
                                 "ExporttoCSVfile1",
                                 "Internet1",
                                 "NewTransaction1",
                                 "ReadCSVFile1",
                                 "Recalculate1",
                                 "DeleteSMSAlert1",
                                 "Properties1"}) {
            // findChildren, since the view's popup menus can hold actions named like the main
            // window's; at least one must exist and every one found must be enabled.
            const QList<QAction *> items = form.findChildren<QAction *>(name);
            EXPECT_FALSE(items.isEmpty()) << name;
            for (const QAction *item : items)
                EXPECT_TRUE(item->isEnabled()) << name;
        }
    };
    EXPECT_EQ(start(), 0);
}

TEST_F(StartupTest, TheSmsAlertUploadCommandShowsItsWindowThenTheAlertsAsTheyCameBack)
{
    accept();
    loop = [this](TMainForm &form) {
        // Opened after start-up, when the tables exist, and kept open through the loop so the
        // upload's script below can change the alerts.
        Database db(data / "Quillbarrow.db");
        qb::test::addSmsAlert(db, 7, "RIO", "ASX", 0);
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        // The Stocks node and the Sms page, so that DBGrid2 lists the alerts; column 5 holds their
        // status.
        view->selectNode(view->pStocksNode);
        view->PageControl1->setCurrentWidget(view->Sms);
        const QAbstractItemModel &alerts = *view->DBGrid2->model();
        EXPECT_EQ(test::column(alerts, 5), QStringList{"Upload Required"});

        QAction *upload = form.findChild<QAction *>("SMSAlertUploadtoServer1");
        ASSERT_TRUE(upload->isEnabled());
        // While the upload window is up, the script marks every sms row confirmed and closes the
        // window; the grid read after the trigger must then show the new status.
        dialogs.script([&db](QDialog &dialog) {
            EXPECT_NE(dynamic_cast<TSmsUploadForm *>(&dialog), nullptr);
            EXPECT_EQ(dialog.parent(), nullptr);
            // The upload: the server confirms the alert.
            db.exec("UPDATE sms SET STATUSCODE = 1, STATUS = 'Confirmed'");
            return test::closeBox(dialog);
        });
        upload->trigger();
        EXPECT_EQ(dialogs.runs, 2); // the conditions, then the window
        EXPECT_EQ(test::column(alerts, 5), QStringList{"Confirmed"});
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

TEST_F(StartupTest, ClosingTheStockViewKeepsItAndEveryCommandThatNeedsItBringsItBack)
{
    accept();
    // Find and Select go on to the view; the other dialogs are cancelled.
    for (int i = 0; i < 100; ++i)
        dialogs.script([](QDialog &dialog) {
            const bool findOrSelect = dynamic_cast<TFindStockDialog *>(&dialog)
                                      || dynamic_cast<TSelect *>(&dialog);
            return findOrSelect ? QDialog::Accepted : QDialog::Rejected;
        });
    loop = [this](TMainForm &form) {
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        // A QPointer becomes null when its object is deleted, so alive and window show whether a
        // closing deleted the view or its sub-window.
        const QPointer<TViewQuillbarrow> alive(view);
        const QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow *>(view->parentWidget());
        ASSERT_NE(window, nullptr);
        // The main window's own items and buttons (the view's menus have items of the same names).
        const auto trigger = [&form](const QString &name) {
            // Looked up in the menu bar first, then the toolbar, so an action of the same name in
            // the view's own menus is never the one triggered.
            QAction *action = form.menuBar()->findChild<QAction *>(name);
            if (!action)
                action = form.toolBar()->findChild<QAction *>(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            ASSERT_TRUE(action->isEnabled()) << name.toStdString();
            action->trigger();
        };
        // closeView takes these in turn: closed counts every closing and closed % 3 picks one, so
        // the Window-menu loop uses each once and the commands after it cycle through them, e.g.
        // Find1 at closed 3 gets the maximised close box, FindBtn at 4 Minimize All, Select1 at 5
        // close().
        const std::pair<const char *, std::function<void()>> closings[] = {
            {"the close box of the maximised view", [&] { clickMaximisedCloseBox(form); }},
            {"Minimize All, then the minimised view's close box",
             [&] {
                 trigger("WindowMinimizeAll1");
                 ASSERT_TRUE(window->isMinimized());
                 clickTitleBarCloseBox(*window);
             }},
            {"QMdiSubWindow::close", [&] { window->close(); }},
        };
        std::size_t closed = 0;
        const auto closeView = [&] {
            const auto &[how, close] = closings[closed++ % std::size(closings)];
            SCOPED_TRACE(how);
            close();
            // Deferred deletions run now, so a deleteLater caused by the closing would already
            // have emptied the QPointers before the checks below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(alive);
            ASSERT_TRUE(window);
            EXPECT_FALSE(window->isVisible());
        };
        const auto expectShown = [&](const std::string &by) {
            ASSERT_TRUE(alive) << by;
            EXPECT_TRUE(view->isVisible()) << by;
            // A view brought back must be maximised and the active sub-window, not merely visible.
            EXPECT_TRUE(window->isMaximized()) << by;
            EXPECT_EQ(form.mdiArea()->activeSubWindow(), window) << by;
        };

        // The Window menu lists the closed view and brings it back.
        for (std::size_t i = 0; i < std::size(closings); ++i) {
            closeView();
            auto *windowMenu = form.findChild<QMenu *>("Window1");
            // Popped up as the user opens it, before its entries are searched for one titled like
            // the view.
            windowMenu->popup({0, 0});
            QAction *entry = nullptr;
            for (QAction *action : windowMenu->actions())
                if (action->text() == view->windowTitle())
                    entry = action;
            ASSERT_NE(entry, nullptr);
            entry->trigger();
            windowMenu->hide();
            expectShown(std::string("the Window menu after ") + closings[i].first);
        }
        // Every command that needs the view shows it again; the graph's buttons are up as while the
        // view shows a stock.
        const QString light = QString("ToolButton%1").arg(lightButtons()[0].button);
        for (const QString &command : {QString("Find1"),
                                       QString("FindBtn"),
                                       QString("Select1"),
                                       QString("ToolButton5"),
                                       QString("Day11"),
                                       QString("Portfolio1"),
                                       QString("SMSAlert1"),
                                       QString("StockinPortfolio1"),
                                       QString("Stoploss1"),
                                       QString("Transaction1"),
                                       QString("Movie1"),
                                       QString("ToolButton8"),
                                       QString("ExporttoCSVfile1"),
                                       QString("ToolButton2"),
                                       QString("ToolButton3"),
                                       QString("ToolButton32"),
                                       light}) {
            closeView();
            // Called after each closing and before each command, so every command in this list
            // runs with the graph's buttons up.
            form.ShowIndicatorButtons(true);
            trigger(command);
            expectShown(command.toStdString());
        }
        // The other commands run with the view closed and leave it so.
        closeView();
        for (const char *command : {"Internet1",
                                    "ToolButton4",
                                    "SMSAlertUploadtoServer1",
                                    "ChangeStockName1",
                                    "GuaranteePortfolioNameUpdate1",
                                    "MainStockList1",
                                    "Portfolios1",
                                    "PortfolioList1",
                                    "Transactions1",
                                    "SplitsandCapitalisations1",
                                    "Transactions2",
                                    "UploadDelay1",
                                    "Contents1",
                                    "HelpAbout1"}) {
            // Dialogs these commands open are cancelled by the answers scripted at the top.
            trigger(command);
            ASSERT_TRUE(alive) << command;
            EXPECT_FALSE(window->isVisible()) << command;
        }
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
    // Exactly one main-window run, whatever the commands opened.
    EXPECT_EQ(loops, 1);
}

TEST_F(StartupTest, ClosingTheStockViewStopsItsMovieAndTheCaptionNamesOnlyTheStockTheViewShows)
{
    setAccount(5);
    accept();
    // Scripted after accept(), so the conditions take the first answer and the SMS alert upload
    // the second.
    dialogs.script(test::closeBox); // the SMS alert upload
    loop = [this](TMainForm &form) {
        // Added after start-up, so the ReloadTree below is what puts the three stocks in the tree.
        addPricedStocks(data, {"CBA", "CDD", "DWS"});
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        view->ReloadTree();
        view->PageControl1->setCurrentWidget(view->Graph);
        showStock(*view, "CBA");

        QTimer &timer = *view->Timer1;
        // The movie's timer expires: the event that its expiry sends, none while it is stopped.
        const auto step = [&timer] {
            if (!timer.isActive())
                return;
            // Sent straight to the timer with its own id, so a step happens at once and does not
            // depend on time passing.
            QTimerEvent expiry(timer.timerId());
            QCoreApplication::sendEvent(&timer, &expiry);
        };
        const auto moviePress = [&form] {
            // Ctrl+M toggles the movie: the first press starts it, the next stops it.
            activate(form);
            QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        };
        // The caption names the stock the view shows while the view is up, and no stock while it is
        // closed.
        const auto expectCaption = [&](const char *abbrev, const char *when) {
            SCOPED_TRACE(when);
            if (abbrev) {
                EXPECT_TRUE(view->isVisible());
                EXPECT_EQ(view->shownStock(), std::string(abbrev) + "ASX");
                EXPECT_EQ(form.windowTitle().toStdString(),
                          "Quillbarrow - [Shares of " + std::string(abbrev) + "]");
            } else {
                EXPECT_FALSE(view->isVisible());
                EXPECT_EQ(form.windowTitle().toStdString(), "Quillbarrow");
            }
        };

        moviePress();
        ASSERT_TRUE(timer.isActive());
        // One step moves from CBA to the next stock in the tree, CDD.
        step();
        expectCaption("CDD", "the movie's step");

        clickMaximisedCloseBox(form);
        // Closing the view stops the timer, unchecks toolbar button 8 and hides the speed edit.
        EXPECT_FALSE(timer.isActive());
        EXPECT_FALSE(form.toolButton(8)->isChecked());
        EXPECT_TRUE(view->MovieSpeedEdit->isHidden());
        // With the timer stopped, step sends nothing, so the view is still on CDD.
        step();
        expectCaption(nullptr, "a step after the view was closed");
        EXPECT_EQ(view->selectedNode()->text(0).toStdString(), "CDDASX Shares of CDD");
        // A command that refreshes the closed view's page leaves it closed and out of the caption.
        form.menuBar()->findChild<QAction *>("SMSAlertUploadtoServer1")->trigger();
        // The conditions and the upload window, answered by its close box.
        EXPECT_EQ(dialogs.runs, 2);
        expectCaption(nullptr, "the SMS alert upload");

        // Ctrl+M brings the view back and starts the movie again from the stock it shows.
        moviePress();
        // Restarted from CDD, which the view still holds, so the next step gives DWS.
        EXPECT_TRUE(timer.isActive());
        EXPECT_TRUE(form.toolButton(8)->isChecked());
        expectCaption("CDD", "Ctrl+M");
        step();
        expectCaption("DWS", "the next step");
        // A third press stops the movie again.
        moviePress();
        EXPECT_FALSE(timer.isActive());
        EXPECT_TRUE(notifier.messages().empty());
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

TEST_F(StartupTest, AfterADownloadEveryPageShowsTheStocksThatTheTreeChooses)
{
    qbserver::ServerOptions options;
    options.market = {qbserver::syntheticService(1, "NZSE", 4, 10)};
    // Optional so that each download can make a new server with emplace, dropping the one before
    // it.
    std::optional<qb::test::InProcessServer> server;
    setAccount(5);
    accept();
    // File > Internet Download: a download from the server, then the window's Close.
    const auto download = [&](TMainForm &form) {
        server.emplace(options);
        // The new server's port is stored under the product key before the download window opens.
        ASSERT_TRUE(writeInKey(registry, kProductKey, false, [&] {
            registry.WriteInteger("ServerPort", server->port());
        }));
        dialogs.script([&server](QDialog &dialog) {
            auto &window = dynamic_cast<TInternetDownload &>(dialog);
            window.show();
            // The address is typed into the window, then Button1 starts the download.
            window.Edit1->setText("127.0.0.1");
            QTest::mouseClick(window.Button1, Qt::LeftButton);
            server->report();
            // Once the download is over the Cancel button reads Close; clicking it ends the window
            // with its result.
            EXPECT_EQ(window.CancelBtn->text(), "Close");
            QTest::mouseClick(window.CancelBtn, Qt::LeftButton);
            return window.result();
        });
        activate(form);
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
    };
    loop = [&](TMainForm &form) {
        addPricedStocks(data, {"BEN"});
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        view->ReloadTree();
        // The first light's toolbar action, which must be hidden on the Graph page once Stocks is
        // shown.
        const QAction *light = form.toolButton(lightButtons()[0].button);
        // Each page as it shows "Stocks": the pie of the holdings' worth without the stock's
        // lights; every list's stocks; the holdings.
        const std::pair<QWidget *, std::function<void()>> pages[] = {
            {view->Graph,
             [&] {
                 EXPECT_EQ(view->pGraph->graph().Kind(), gkPie);
                 EXPECT_EQ(view->pGraph->graph().GetDataSource(), &view->ViewMainGraphSource);
                 EXPECT_FALSE(light->isVisible());
                 EXPECT_FALSE(view->ComboBox1->isVisible());
             }},
            {view->Data,
             [&] {
                 const QStringList keys = test::column(*view->DataGrid->model(), 0);
                 EXPECT_TRUE(keys.contains("BENASX")) << keys.join(' ').toStdString();
                 EXPECT_EQ(keys.size(), 5) << "BEN and the downloaded stocks of NZSE";
             }},
            {view->Financial,
             [&] {
                 const QAbstractItemModel *holdings = view->ViewMainFinancialSource;
                 // The Financial grid must show the holdings model.
                 EXPECT_EQ(view->FinancialGrid->model(), holdings);
             }},
        };
        int downloads = 0;
        // On each page BEN is shown first, then a download runs; afterwards the tree has chosen
        // Stocks, the caption says so, no stock is shown, and the page shows what it shows for
        // Stocks.
        for (const auto &[page, expectStocksShown] : pages) {
            SCOPED_TRACE(page->objectName().toStdString());
            view->PageControl1->setCurrentWidget(page);
            showStock(*view, "BEN");
            download(form);
            // ++downloads sits inside the assertion: runs must be 2 after the first page, 3 after
            // the second, 4 after the third.
            ASSERT_EQ(dialogs.runs, 1 + ++downloads); // the conditions, then each download
            EXPECT_EQ(view->selectedNode(), view->pStocksNode);
            EXPECT_EQ(form.windowTitle().toStdString(), "Quillbarrow - [Stocks]");
            EXPECT_EQ(view->shownStock(), "");
            expectStocksShown();
        }
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

// The maintenance menu's delisting moves a stock that was never updated, shown under its portfolio,
// to the delisted list: the box logs the move, and once it is closed the tree and the pages name no
// key that is gone, and the moved stock is shown under its new key.
TEST_F(StartupTest, AfterTheMaintenanceMenusDelistingTheTreeNamesNoKeyThatIsGone)
{
    setAccount(5);
    accept();
    // The password that the box's delisting asks for.
    ASSERT_TRUE(storeMaintenancePassword(registry, "Secret7"));
    loop = [this](TMainForm &form) {
        {
            Database db(data / "Quillbarrow.db");
            // A portfolio P001, named My shares, holding 100 of S0004NZSE, with six weeks of
            // prices for that stock.
            db.exec("INSERT INTO PFOList(CODE, DESCRIP, SERVICE) VALUES('P001', 'My shares', -2)");
            db.exec("INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP) "
                    "VALUES('S0004NZSE', 'NZSE', 'S0004', 'Sample four')");
            db.exec("INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO, QUANTITY) "
                    "VALUES('P001', 'NZSE', 'S0004', 'S0004NZSE', 100)");
            fs::create_directories(data / "NZSE");
            qb::test::writePriceTable(data / "NZSE" / "S0004NZSE.db",
                                      qb::test::weekdays(qb::test::kMonday, 6));
        }
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        view->ReloadTree();
        view->PageControl1->setCurrentWidget(view->Data);
        view->TreeView1->expandItem(view->pPortfoliosNode);
        clickNode(*view, "My shares");
        clickNode(*view, "S0004NZSE Sample four");
        ASSERT_EQ(view->shownStock(), "S0004NZSE");

        QStringList log;
        // The box's script scripts the password box from inside itself, so that answer is queued
        // before the delist item opens it; runs reaches 3.
        dialogs.script([&](QDialog &dialog) {
            auto &about = dynamic_cast<THelpAboutForm &>(dialog);
            about.show();
            dialogs.script([](QDialog &box) {
                auto &password = dynamic_cast<TPasswordForm &>(box);
                box.show();
                QTest::keyClicks(password.Password, "Secret7");
                QTest::mouseClick(password.OKBtn, Qt::LeftButton);
                return box.result();
            });
            // A right click on the box, as the user opens the menu.
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse,
                                         QPoint(20, 20),
                                         about.mapToGlobal(QPoint(20, 20)));
            QApplication::sendEvent(&about, &rightClick);
            QMenu &menu = *about.PopupMenu1;
            EXPECT_TRUE(menu.isVisible());
            QAction *delist = menu.findChild<QAction *>("DelistAppNZSE1");
            // Clicked at the centre of the item's rectangle in the open menu.
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(delist).center());
            // Read only while the list is visible; an empty log then fails the comparison below.
            log = about.ListBox1->isVisible() ? test::lines(*about.ListBox1) : QStringList();
            return test::closeBox(dialog);
        });
        form.menuBar()->findChild<QAction *>("HelpAbout1")->trigger();
        EXPECT_EQ(dialogs.runs, 3); // the conditions, the box and its password
        EXPECT_EQ(log,
                  (QStringList{"05/03/2024 12:00:00 Transferring S0004NZSE to ZDELISTED",
                               "Complete"}))
            << log.join("|").toStdString();

        // Once the box is closed the tree has chosen Stocks, no stock is shown, and no node's text
        // starts with the old key.
        EXPECT_EQ(view->selectedNode(), view->pStocksNode);
        EXPECT_EQ(view->shownStock(), "");
        EXPECT_TRUE(
            view->TreeView1->findItems("S0004NZSE ", Qt::MatchStartsWith | Qt::MatchRecursive)
                .isEmpty());
        clickNode(*view, "My shares");
        // The new key is the abbreviation S0004 followed by 1ZNZSE.
        clickNode(*view, "S00041ZNZSE Sample four");
        EXPECT_EQ(view->shownStock(), "S00041ZNZSE");
        // Thirty rows, the five weekdays of each of the six weeks written with the stock, so its
        // prices moved to the new key.
        EXPECT_EQ(test::column(*view->DataGrid->model(), 0).size(), 30);
        EXPECT_TRUE(notifier.messages().empty()) << notifier.messages().front();
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

// Change Stock Name moves AMC onto APA, which "My shares" holds too: once its box is closed the tree
// shows the portfolio holding APA alone, and its Financial page counts the 1,000 shares that moved
// with the 500 it had, at the last close of 30, as Reconcile Transactions would.
TEST_F(StartupTest, AfterARenamingThePortfolioShowsEveryTradeAtOnce)
{
    setAccount(5);
    accept();
    loop = [this](TMainForm &form) {
        addPricedStocks(data, {"AMC", "APA"});
        {
            Database db(data / "Quillbarrow.db");
            db.exec("INSERT INTO PFOList(CODE, DESCRIP, SERVICE) VALUES('P001', 'My shares', -2)");
            // The last weekday of the six weeks: both stocks get a last close of 30 on it, and the
            // buys are dated 20 days earlier.
            const DayNumber last = qb::test::weekdays(qb::test::kMonday, 6).back();
            for (const auto &[abbrev, quantity, price] :
                 {std::tuple{"AMC", 1000, 1.0}, std::tuple{"APA", 500, 5.0}}) {
                const std::string key = std::string(abbrev) + "ASX";
                Statement(db, "UPDATE mainPFO SET PRICE = 30, RECDATE = :d WHERE ABBREVPFO = :k")
                    .bind(":d", Value(last))
                    .bind(":k", Value(key))
                    .run();
                Statement(db,
                          "INSERT INTO PFO(PFO, PFOCODE, ABBREV, ABBREVPFO) "
                          "VALUES('P001', 'ASX', :a, :k)")
                    .bind(":a", Value(abbrev))
                    .bind(":k", Value(key))
                    .run();
                // Buys with no commission, so AMC's 1000 at 1.0 cost 1000 and APA's 500 at 5.0
                // cost 2500.
                const TransactionAmounts bought = transactionAmounts(TransType::Buy,
                                                                     quantity,
                                                                     Currency::fromDouble(price),
                                                                     Currency{},
                                                                     Currency{});
                Statement(db,
                          "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, "
                          "COMM, BOUGHTFOR, SOLDFOR, EFFB4TAX, AUXPFOCODE) "
                          "VALUES(:d, :k, 'B', :q, :p, 0, :b, 0, :e, 'P001')")
                    .bind(":d", Value(last - 20))
                    .bind(":k", Value(key))
                    .bind(":q", Value(quantity))
                    .bind(":p", Value(price))
                    .bind(":b", Value(bought.boughtFor.toDouble()))
                    .bind(":e", Value(bought.effB4Tax.toDouble()))
                    .run();
            }
            RecordingProgressSink sink;
            ProgressListReconciliationReport report(sink);
            // Reconciling after the inserts brings the holdings in line with the transactions
            // before the view reads them.
            reconcileTransactions(db, report);
        }
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        view->ReloadTree();
        view->PageControl1->setCurrentWidget(view->Financial);
        // Three figures of the Financial page, joined into one string.
        const auto shown = [view] {
            return (view->Label7->text() + " " + view->Label9->text() + " " + view->Label11->text())
                .toStdString();
        };
        // The stocks the tree shows under the portfolio.
        const auto portfolioNodes = [view] {
            const auto found = view->TreeView1->findItems("My shares",
                                                          Qt::MatchExactly | Qt::MatchRecursive);
            std::string texts;
            // Empty when the portfolio node is not found; each child's text is followed by a
            // semicolon.
            for (int i = 0; !found.isEmpty() && i < found.front()->childCount(); ++i)
                texts += found.front()->child(i)->text(0).toStdString() + ";";
            return texts;
        };
        view->TreeView1->expandItem(view->pPortfoliosNode);
        clickNode(*view, "My shares");
        EXPECT_EQ(portfolioNodes(), "AMCASX Shares of AMC;APAASX Shares of APA;");
        const std::string before = shown();
        // Cost 1000 × 1 + 500 × 5 = 3500; worth (1000 + 500) × 30 = 45000; the difference, 41500,
        // is 1185.7% of 3500.
        EXPECT_EQ(before, "3500.00 45000.00 1185.7% (41500.00)");

        dialogs.script([](QDialog &dialog) {
            auto &names = dynamic_cast<TChangeStockName &>(dialog);
            // Return accepts the box with the stocks it first offers, AMC onto APA, which are
            // checked after it returns.
            const int result = test::pressKey(dialog, Qt::Key_Return);
            EXPECT_EQ(names.fromText(), "AMCASX Shares of AMC");
            EXPECT_EQ(names.toText(), "APAASX Shares of APA");
            return result;
        });
        // Yes answers the question that the renaming asks.
        notifier.script({Answer::Yes});
        form.menuBar()->findChild<QAction *>("ChangeStockName1")->trigger();
        EXPECT_EQ(notifier.messages().back(), "Name Change: Transaction and Stock data updated.");

        clickNode(*view, "My shares");
        EXPECT_EQ(portfolioNodes(), "APAASX Shares of APA;");
        // The figures do not change: AMC's 1,000 shares are now counted under APA, still at 30.
        EXPECT_EQ(shown(), before);
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

// The main window's Find from the tree's root reaches a delisted stock that is in no portfolio: the
// tree shows the delisted lists after the services, and Find walks the lists in the tree's order.
TEST_F(StartupTest, FindFromTheRootReachesADelistedStockInNoPortfolio)
{
    setAccount(5);
    accept();
    loop = [this](TMainForm &form) {
        {
            Database db(data / "Quillbarrow.db");
            // A delisted list 1ZNZSE with SERVICE 0 and one stock, which is in no portfolio.
            db.exec(
                "INSERT INTO PFOList(CODE, DESCRIP, SERVICE) VALUES('1ZNZSE', 'NZSE delisted', 0)");
            db.exec("INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP) "
                    "VALUES('S00021ZNZSE', '1ZNZSE', 'S0002', 'Sample two')");
        }
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        view->ReloadTree();
        ASSERT_EQ(view->selectedNode(), view->pStocksNode);
        dialogs.script([](QDialog &dialog) {
            auto &find = dynamic_cast<TFindStockDialog &>(dialog);
            dialog.show();
            // Typed in lower case and found under the upper-case key, so Find's match ignores
            // case.
            QTest::keyClicks(find.ComboBox1, "s00021znzse");
            QTest::keyClick(find.ComboBox1, Qt::Key_Return);
            return dialog.result();
        });
        activate(form);
        // Ctrl+F opens Find, with the tree still on its root.
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(dialogs.runs, 2); // the conditions, then Find
        ASSERT_NE(view->selectedNode(), nullptr);
        ASSERT_EQ(view->selectedNode()->text(0).toStdString(), "S00021ZNZSE Sample two");
        // The stock is found under its delisted list's node.
        EXPECT_EQ(view->selectedNode()->parent()->text(0).toStdString(), "NZSE delisted");
        EXPECT_TRUE(notifier.messages().empty()) << notifier.messages().front();
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

// The window types for which Qt's X11 platform sets WM_TRANSIENT_FOR, which window managers keep
// above the owner (a plain window gets no hint, whatever its Qt parent).
bool x11KeepsAboveOwner(Qt::WindowType type)
{
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool || type == Qt::SplashScreen
           || type == Qt::ToolTip || type == Qt::Drawer || type == Qt::Popup;
}

TEST_F(StartupTest, TheSearchWindowStaysAboveTheMainWindow)
{
    accept();
    loop = [this](TMainForm &form) {
        auto *search = form.findChild<TPerformSelection *>();
        ASSERT_NE(search, nullptr);
        // A window of its own rather than a widget inside the main window.
        EXPECT_TRUE(search->isWindow());
        search->show();
        ASSERT_NE(search->windowHandle(), nullptr);
        // Its transient parent is the main window's native window, which X11 turns into the owner
        // hint.
        EXPECT_EQ(search->windowHandle()->transientParent(), form.windowHandle());
        EXPECT_TRUE(x11KeepsAboveOwner(search->windowHandle()->type()));
        // Not modal, so the main window stays usable while it is up.
        EXPECT_FALSE(search->isModal());
        // Every window that the program's windows own is of a type kept above its owner.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Only windows with a parent widget are owned; the main window itself has none.
            if (window->parentWidget()) {
                EXPECT_TRUE(x11KeepsAboveOwner(window->windowType()))
                    << window->metaObject()->className() << " " << window->windowType();
            }
        }
        search->close();
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
}

TEST_F(StartupTest, F1OpensTheHelpOfTheWindowWithTheFocusFromTheStartOn)
{
    conditions([this](QDialog &dialog) {
        dialog.show();
        // F1 on the conditions opens context-1.html while they are up.
        QTest::keyClick(&dialog, Qt::Key_F1);
        EXPECT_EQ(helpPages, std::vector<std::string>{"context-1.html"});
        return QDialog::Accepted;
    });
    loop = [this](TMainForm &form) {
        auto *view = form.findChild<TViewQuillbarrow *>();
        ASSERT_NE(view, nullptr);
        // F1 on the view's page control opens context-8.html, and on the menu bar index.html; the
        // names add up with the one from the conditions.
        QTest::keyClick(view->PageControl1, Qt::Key_F1);
        QTest::keyClick(form.menuBar(), Qt::Key_F1);
        EXPECT_EQ(helpPages,
                  (std::vector<std::string>{"context-1.html", "context-8.html", "index.html"}));
        notifier.script({Answer::Yes});
        form.close();
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(notifier.messages().front().rfind("No Data: ", 0), 0u); // no help page was missing
}

TEST_F(StartupTest, ConditionsOfUse)
{
    qb::test::TempDir helpDir;
    // The one page the help button needs, in a help directory of its own.
    std::ofstream(helpDir / "context-1.html") << "<p>conditions</p>";
    std::vector<QUrl> opened;
    HelpService installedHelp(notifier,
                              QString::fromStdString(helpDir.path().string()),
                              [&](const QUrl &url, const HelpService::NotOpened &) {
                                  opened.push_back(url);
                              });
    // Made directly rather than through start-up, with a help service that opens pages from the
    // temporary help directory and records each URL.
    TDisclaimerForm form(installedHelp);
    EXPECT_EQ(form.windowTitle(), "Conditions Of Use");
    EXPECT_EQ(form.size(), QSize(576, 421));
    EXPECT_EQ(form.OKBtn->text(), "Accept");
    EXPECT_EQ(form.CancelBtn->text(), "Decline");
    EXPECT_TRUE(form.Memo1->toPlainText().startsWith("Liability of Orvelle Systems Ltd."));
    // Each point from 1 to 7 must begin a line of the text, as "\n1. " to "\n7. ".
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(form.Memo1->toPlainText().contains(QString("\n%1. ").arg(n))) << n;

    form.show();
    test::saveScreenshot(form, "conditions-of-use");
    QTest::mouseClick(form.HelpBtn, Qt::LeftButton);
    // The help button leaves the conditions up.
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(opened.size(), 1u);
    // The URL is a local file ending in the page's name.
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/context-1.html"));
    EXPECT_EQ(test::pressKey(form, Qt::Key_Return), QDialog::Accepted);
}

} // namespace
} // namespace qb::ui
