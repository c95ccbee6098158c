// The main window: construction, menu, progress bar, close query and the commands whose logic lives
// here.
#include "ui/main_form.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "ui/busy_cursor.h"
#include "ui/dialog_runner.h"
#include "ui/help_service.h"
#include "ui/hints.h"
#include "ui/text_codec.h"
#include "ui/widget_progress_sink.h"
#include "view/main_menu_commands.h"
#include "view/splits.h"
#include "view/stock_pick.h"

namespace qb::ui {

namespace {

using Ready = bool (*)(const MainFormTargets &);

// One row of the main menu: its depth (0 a menu of the bar, 1 an item or submenu in it, 2 an item of
// a submenu), caption, shortcut, handler (its name is the item's object name; none for a submenu or
// separator), hint, whether it is a check item, and what the command needs to be enabled.
struct MenuRow
{
    // Depth also indexes the menus array in buildMenu, so it must be 0 to 2, and a row at depth d
    // above 0 must come after a row that opened a menu at depth d-1.
    int depth;
    const char *caption;
    const char *shortcut;
    const char *name;
    // Null for bar menus, submenus and separators; buildMenu connects a handler only for leaf
    // rows.
    void (TMainForm::*handler)();
    const char *hint;
    bool checkable;
    // Null means updateCommandStates never touches the item, so it stays enabled whatever targets
    // are set.
    Ready ready;
};

// Tests one target member for truth, which works both for commands (non-empty) and for pointers
// (non-null).
template<auto Member>
bool has(const MainFormTargets &targets)
{
    return static_cast<bool>(targets.*Member);
}

// Find needs both the dialog factory and the tree search; with either one missing, the command is
// disabled and Find1Click returns at once.
bool findReady(const MainFormTargets &t)
{
    return t.findStockDialog && t.findStockInTree;
}
bool changeNameReady(const MainFormTargets &t)
{
    return t.changeStockNameDialog && t.changeStockName;
}
bool splitsReady(const MainFormTargets &t)
{
    return t.splitsDialog && t.applySplitCapitalisation;
}

using T = TMainForm;
using M = MainFormTargets;

// clang-format off
const MenuRow kMainMenu[] = {
    {0, "&File", "", "File1", nullptr, "File related commands", false, nullptr},
    {1, "&New", "Ctrl+N", "New1", nullptr, "New|Create a new file", false, nullptr},
    {2, "Day1", "", "Day11", &T::Day11Click, "", false, has<&M::day1>},
    {2, "Portfolio", "", "Portfolio1", &T::Portfolio1Click, "", false, has<&M::newPortfolio>},
    {2, "SMS Alert", "", "SMSAlert1", &T::SMSAlert1Click, "", false, has<&M::newSmsAlert>},
    {2, "Stock in Portfolio", "", "StockinPortfolio1", &T::StockinPortfolio1Click, "", false, has<&M::stockInPortfolio>},
    {2, "Stoploss", "", "Stoploss1", &T::Stoploss1Click, "", false, has<&M::stopLoss>},
    {2, "Transaction", "", "Transaction1", &T::Transaction1Click, "", false, has<&M::newTransaction>},
    {1, "-", "", "", nullptr, "", false, nullptr},
    {1, "&Internet Download...", "Ctrl+I", "Internet1", &T::Internet1Click, "", false, has<&M::internetDownload>},
    {1, "&Movie", "Ctrl+M", "Movie1", &T::Movie1Click, "", false, has<&M::toggleMovie>},
    {1, "&Select...", "Ctrl+S", "Select1", &T::Select1Click, "", false, has<&M::select>},
    {1, "SMS &Alert Upload to Server", "Ctrl+A", "SMSAlertUploadtoServer1", &T::SMSAlertUploadtoServer1Click, "", false, has<&M::smsAlertUpload>},
    {1, "-", "", "", nullptr, "", false, nullptr},
    {1, "&Change Stock Name...", "", "ChangeStockName1", &T::ChangeStockName1Click, "", false, changeNameReady},
    {1, "&Export to CSV file...", "", "ExporttoCSVfile1", &T::ExporttoCSVfile1Click, "", false, has<&M::exportToCsv>},
    {1, "&Guarantee Portfolio Name Update", "", "GuaranteePortfolioNameUpdate1", &T::GuaranteePortfolioNameUpdate1Click, "", false, nullptr},
    {1, "&Regenerate", "", "Regenerate1", nullptr, "", false, nullptr},
    {2, "&Main Stock List", "", "MainStockList1", &T::MainStockList1Click, "", false, nullptr},
    {2, "&Portfolios", "", "Portfolios1", &T::Portfolios1Click, "", false, has<&M::regeneratePortfolios>},
    {2, "Portfolio &List", "", "PortfolioList1", &T::PortfolioList1Click, "", false, has<&M::regeneratePortfolioList>},
    {2, "&Transactions", "", "Transactions1", &T::Transactions1Click, "", false, has<&M::regenerateTransactions>},
    {1, "Restore", "", "Restore1", nullptr, "", false, nullptr},
    {2, "Transactions", "", "Transactions3", &T::Transactions3Click, "", false, has<&M::restoreTransactions>},
    {1, "S&plits and Capitalisations...", "", "SplitsandCapitalisations1", &T::SplitsandCapitalisations1Click, "", false, splitsReady},
    {1, "Save", "", "Save1", nullptr, "", false, nullptr},
    {2, "Transactions", "", "Transactions2", &T::Transactions2Click, "", false, has<&M::saveTransTable>},
    {1, "&Upload Delay", "", "UploadDelay1", &T::UploadDelay1Click, "", true, nullptr},
    {1, "-", "", "", nullptr, "", false, nullptr},
    {1, "E&xit", "", "FileExit1", &T::FileExit1Execute, "Exit|Exit application", false, nullptr},
    {0, "&Edit", "", "Edit1", nullptr, "Edit commands", false, nullptr},
    {1, "&Find", "Ctrl+F", "Find1", &T::Find1Click, "", false, findReady},
    {0, "&Window", "", "Window1", nullptr, "Window related commands", false, nullptr},
    {0, "&Help", "", "Help1", nullptr, "Help topics", false, nullptr},
    {1, "&Contents", "", "Contents1", &T::Contents1Click, "", false, nullptr},
    {1, "-", "", "", nullptr, "", false, nullptr},
    {1, "&About...", "", "HelpAbout1", &T::HelpAbout1Execute, "About|Who made Quillbarrow, its version and its maintenance menu", false, has<&M::about>},
};
// clang-format on

// The Window menu's own items.
struct WindowItem
{
    const char *caption;
    const char *name;
    const char *hint;
};
// The order matters: buildWindowMenu pairs item i with arrangements[i], and listChildWindows keeps
// exactly the first std::size(kWindowItems) actions of the menu.
constexpr WindowItem kWindowItems[] = {
    {"&Cascade", "WindowCascade1", "Cascade"},
    {"Tile &Horizontally", "WindowTileHorizontal1", "Tile Horizontally"},
    {"Tile &Vertically", "WindowTileVertical1", "Tile Vertically"},
    {"&Minimize All", "WindowMinimizeAll1", "Minimize All"},
    {"&Arrange All", "WindowArrangeAll1", "Arrange All"},
};

// The MDI children side by side (vertically: columns) or one above another (rows).
void tile(QMdiArea &area, bool columns)
{
    // Minimized and hidden (closed) children keep their place; only the visible ones share the
    // space.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : area.subWindowList())
        if (!window->isMinimized() && window->isVisible())
            windows.append(window);
    if (windows.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int n = static_cast<int>(windows.size());
    // A viewport 1000 wide with 3 windows gives x = 0, 333, 666, each 333 wide; the integer
    // division leaves up to n-1 pixels unused (here 1). showNormal comes first so that a maximized
    // child takes the new geometry.
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (columns)
            windows[i]->setGeometry(space.width() * i / n, 0, space.width() / n, space.height());
        else
            windows[i]->setGeometry(0, space.height() * i / n, space.width(), space.height() / n);
    }
}

} // namespace

TMainForm::TMainForm(const MainFormEnvironment &env, QWidget *parent)
    : QMainWindow(parent)
    , registry_(env.registry)
    , notifier_(env.notifier)
    , dialogs_(env.dialogs)
    , help_(env.help)
    , clock_(env.clock)
    , locale_(env.locale)
    , mdiArea_(new QMdiArea(this))
    , progressBar_(new QProgressBar)
    , toolBar_(nullptr)
{
    setObjectName("MainForm");
    setWindowTitle("Quillbarrow");
    setCentralWidget(mdiArea_);
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    statusBar()->setObjectName("StatusBar");
    statusBar()->addPermanentWidget(progressBar_);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setFixedSize(150, 16);
    progressBar_->setRange(0, 100);
    progressBar_->hide();
    // buildMenu must run before the check mark is set below, because it is what assigns
    // uploadDelay_ from the row named UploadDelay1; the tool bar must exist before
    // updateCommandStates enables its buttons.
    buildMenu();
    buildToolBar();
    setWindowState(Qt::WindowMaximized);
    cLightsShown.fill(' ');
    ShowIndicatorButtons(false);
    bBreakOutST = false;
    bBreakOutLT = false;
    // Any stored delay above zero shows as checked.
    uploadDelay_->setChecked(GetUploadDelay(registry_) > 0);
    updateCommandStates();
}

TMainForm::~TMainForm() = default;

// Targets arrive after construction; the enabling is worked out again so that a command without a
// target stays disabled.
void TMainForm::SetTargets(MainFormTargets targets)
{
    targets_ = std::move(targets);
    updateCommandStates();
}

void TMainForm::buildMenu()
{
    menuBar()->setObjectName("MainMenu1");
    QMenu *menus[3] = {nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < std::size(kMainMenu); ++i) {
        const MenuRow &row = kMainMenu[i];
        // A row opens a submenu when the next row is deeper: "&New" at depth 1, followed by "Day1"
        // at depth 2, becomes a submenu. The last row never does.
        const bool submenu = i + 1 < std::size(kMainMenu) && kMainMenu[i + 1].depth > row.depth;
        const bool windowMenu = std::string_view(row.name) == "Window1";
        QAction *action = nullptr;
        // A separator at depth 0 would index menus[-1]; the table has separators only at depth 1.
        if (std::string_view(row.caption) == "-") {
            action = menus[row.depth - 1]->addSeparator();
        } else if (submenu || row.depth == 0) {
            QMenu *menu = row.depth == 0 ? menuBar()->addMenu(row.caption)
                                         : menus[row.depth - 1]->addMenu(row.caption);
            menu->setObjectName(row.name);
            // Each new menu replaces the slot for its depth, so the deeper rows that follow attach
            // to the most recently opened one.
            menus[row.depth] = menu;
            action = menu->menuAction();
            action->setObjectName(row.name);
            // The arrangement items are added as soon as the Window menu opens; no table rows sit
            // under it, so its actions begin with those five.
            if (windowMenu)
                buildWindowMenu(menu);
        } else {
            action = menus[row.depth - 1]->addAction(row.caption);
            action->setObjectName(row.name);
            action->setCheckable(row.checkable);
            // The handler is captured by value and runs through runCommand, so an exception
            // becomes an error box instead of leaving the Qt slot.
            onTriggered(action, [this, handler = row.handler] { (this->*handler)(); });
        }
        // An empty string means no shortcut or no hint; only the first character is tested.
        if (*row.shortcut)
            action->setShortcut(QKeySequence(row.shortcut));
        if (*row.hint)
            setHint(*action, row.hint);
        if (std::string_view(row.name) == "UploadDelay1")
            uploadDelay_ = action;
    }
}

void TMainForm::buildWindowMenu(QMenu *menu)
{
    windowMenu_ = menu;
    // Same order as kWindowItems: "Tile Horizontally" stacks rows (columns false), "Tile
    // Vertically" makes columns, and "Arrange All" uses Qt's own tiling.
    const std::function<void()> arrangements[] = {
        [this] { mdiArea_->cascadeSubWindows(); },
        [this] { tile(*mdiArea_, false); },
        [this] { tile(*mdiArea_, true); },
        [this] {
            // A closed window stays closed.
            for (QMdiSubWindow *window : mdiArea_->subWindowList())
                if (!window->isHidden())
                    window->showMinimized();
        },
        [this] { mdiArea_->tileSubWindows(); },
    };
    for (std::size_t i = 0; i < std::size(kWindowItems); ++i) {
        QAction *action = menu->addAction(kWindowItems[i].caption, this, arrangements[i]);
        action->setObjectName(kWindowItems[i].name);
        setHint(*action, kWindowItems[i].hint);
    }
    // The list of children is rebuilt each time the menu opens, so the titles and the check on the
    // active window are current.
    connect(menu, &QMenu::aboutToShow, this, &TMainForm::listChildWindows);
}

// The MDI children below the Window menu's items (a closed one too: choosing it brings it back),
// the active one checked.
void TMainForm::listChildWindows()
{
    const QList<QAction *> actions = windowMenu_->actions();
    // Everything after the fixed items goes, including the separator added last time; each action
    // is deleted because removing it from the menu does not free it.
    for (qsizetype i = static_cast<qsizetype>(std::size(kWindowItems)); i < actions.size(); ++i) {
        windowMenu_->removeAction(actions[i]);
        delete actions[i];
    }
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList();
    // With no children, no separator is added, so the menu ends at its fixed items.
    if (windows.isEmpty())
        return;
    windowMenu_->addSeparator();
    for (QMdiSubWindow *window : windows) {
        QAction *action = windowMenu_->addAction(window->windowTitle(), this, [this, window] {
            showChildWindow(*window);
        });
        action->setCheckable(true);
        action->setChecked(window == mdiArea_->activeSubWindow());
    }
}

QMdiSubWindow *TMainForm::AddStockView(QWidget *view)
{
    QMdiSubWindow *window = mdiArea_->addSubWindow(view);
    // With delete-on-close off, a closed stock view stays alive, so ShowStockView and the Window
    // menu can bring it back.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->showMaximized();
    // Only the most recently added view is remembered.
    stockViewWindow_ = window;
    return window;
}

void TMainForm::ShowStockView()
{
    if (stockViewWindow_)
        showChildWindow(*stockViewWindow_);
}

void TMainForm::showChildWindow(QMdiSubWindow &window)
{
    // Closing the window also hid what it shows.
    if (QWidget *shown = window.widget())
        shown->show();
    // A minimized or closed window comes back maximized; a normal, visible one keeps its geometry.
    if (window.isHidden() || window.isMinimized())
        window.showMaximized();
    mdiArea_->setActiveSubWindow(&window);
}

// Returns null when there is no graph target, and raises the stock view only when a graph exists.
TqGraph *TMainForm::shownGraph()
{
    if (targets_.graph)
        ShowStockView();
    return targets_.graph;
}

void TMainForm::updateCommandStates()
{
    // The menu's own items: the stock view below the window has items of the same names.
    for (const MenuRow &row : kMainMenu)
        if (row.ready && row.handler)
            if (QAction *action = menuBar()->findChild<QAction *>(row.name))
                action->setEnabled(row.ready(targets_));
    // The tool buttons are addressed by position, so 0, 2, 3, 4, 5 and 8 must match the order
    // buildToolBar uses.
    toolButton(0)->setEnabled(findReady(targets_));
    toolButton(5)->setEnabled(static_cast<bool>(targets_.select));
    toolButton(4)->setEnabled(static_cast<bool>(targets_.internetDownload));
    toolButton(8)->setEnabled(static_cast<bool>(targets_.toggleMovie));
    toolButton(2)->setEnabled(targets_.graph != nullptr);
    toolButton(3)->setEnabled(targets_.graph != nullptr);
}

// Every menu command and the close query pass through here: a std::exception becomes an error box,
// but other thrown types still propagate.
void TMainForm::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        notifier_.error("Quillbarrow", exceptionText(e));
    }
}

void TMainForm::onTriggered(QAction *action, std::function<void()> command)
{
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
        runCommand(command);
    });
}

// ---- progress and status ----

void TMainForm::SetupProgressBar(int minimum, int maximum, int step)
{
    // The step is kept for StepProgressBar, and the bar restarts at 0 on every setup.
    progressStep_ = step;
    setBarRange(*progressBar_, minimum, maximum);
    progressBar_->setValue(0);
    progressBar_->show();
}

void TMainForm::StepProgressBar()
{
    // Clamped at the maximum: a range of 0 to 100 with step 30 gives 30, 60, 90, 100, 100.
    progressBar_->setValue(std::min(progressBar_->maximum(), progressBar_->value() + progressStep_));
}

void TMainForm::HideProgressBar()
{
    progressBar_->hide();
}

void TMainForm::SetStatusBarText(const QString &text)
{
    statusBar()->showMessage(text);
}

// ---- close query ----

void TMainForm::FormCloseQuery(bool &CanClose)
{
    // The background load is stopped before the question, so it stays stopped even when the user
    // answers No.
    if (dm_)
        dm_->StopBackGroundLoad();
    CanClose = notifier_.question("Quillbarrow", "Do you wish to exit Quillbarrow", kYesNo)
               == Answer::Yes;
    // The tool bar layout is saved only when the close goes ahead.
    if (CanClose)
        SaveToolBarState();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Starts false, so an exception thrown during the query (reported by runCommand) leaves the
    // window open.
    bool canClose = false;
    runCommand([&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

// ---- commands handed over ----

namespace {
// An empty command is skipped without any message.
void call(const MainFormTargets::Command &command)
{
    if (command)
        command();
}
} // namespace

// Unlike call, this raises the stock view first, but only when the command exists.
void TMainForm::viewCommand(const MainFormTargets::Command &command)
{
    if (!command)
        return;
    ShowStockView();
    command();
}

void TMainForm::Day11Click()
{
    viewCommand(targets_.day1);
}
void TMainForm::Portfolio1Click()
{
    viewCommand(targets_.newPortfolio);
}
void TMainForm::SMSAlert1Click()
{
    viewCommand(targets_.newSmsAlert);
}
void TMainForm::StockinPortfolio1Click()
{
    viewCommand(targets_.stockInPortfolio);
}
void TMainForm::Stoploss1Click()
{
    viewCommand(targets_.stopLoss);
}
void TMainForm::Transaction1Click()
{
    viewCommand(targets_.newTransaction);
}
// The download, upload, restore and about commands run without raising the stock view.
void TMainForm::Internet1Click()
{
    call(targets_.internetDownload);
}
void TMainForm::Movie1Click()
{
    viewCommand(targets_.toggleMovie);
}
void TMainForm::Select1Click()
{
    viewCommand(targets_.select);
}
void TMainForm::SMSAlertUploadtoServer1Click()
{
    // The refresh runs even when no upload target is set, since call skips an empty one.
    call(targets_.smsAlertUpload);
    // The alerts' states came back from the server: the Sms page shows them.
    call(targets_.refreshActivePage);
}
void TMainForm::ExporttoCSVfile1Click()
{
    viewCommand(targets_.exportToCsv);
}
void TMainForm::Transactions3Click()
{
    call(targets_.restoreTransactions);
}
void TMainForm::HelpAbout1Execute()
{
    call(targets_.about);
}
void TMainForm::Contents1Click()
{
    help_.contents();
}
void TMainForm::FileExit1Execute()
{
    // close() goes through closeEvent, so Exit asks the same question as closing the window.
    close();
}

// ---- commands of the main window ----

void TMainForm::Find1Click()
{
    // The guard repeats the enabling rule, so a call while the item is disabled does nothing.
    if (!findReady(targets_))
        return;
    ShowStockView();
    const std::unique_ptr<FindStockDialog> dialog = targets_.findStockDialog(this);
    if (dialogs_.run(*dialog) != QDialog::Accepted)
        return;
    // The text is made single-byte before the key is taken; when no key comes out, the whole text
    // is searched.
    const std::string text = toSingleByte(dialog->stockText());
    targets_.findStockInTree(keyBeforeBlank(text).value_or(text));
}

void TMainForm::ChangeStockName1Click()
{
    if (!changeNameReady(targets_))
        return;
    const std::unique_ptr<ChangeStockNameDialog> dialog = targets_.changeStockNameDialog(this);
    if (dialogs_.run(*dialog) != QDialog::Accepted)
        return;
    const std::string from = toSingleByte(dialog->fromText());
    const std::string to = toSingleByte(dialog->toText());
    // Both names must yield a key; each failure is reported on its own, and nothing changes.
    const auto fromKey = keyBeforeBlank(from);
    if (!fromKey) {
        notifier_.error("Blank Locate Error", "Unable to parse sAbbrevPfoFrom");
        return;
    }
    const auto toKey = keyBeforeBlank(to);
    if (!toKey) {
        notifier_.error("Blank Locate Error", "Unable to parse sAbbrevPfoTo");
        return;
    }
    // The rename runs only on Yes and uses the keys, not the full texts shown in the question.
    if (notifier_.question("Change Name",
                           "Do you wish to change all data entries and transactions from " + from
                               + " to " + to)
        == Answer::Yes)
        targets_.changeStockName(*fromKey, *toKey);
}

void TMainForm::SplitsandCapitalisations1Click()
{
    if (!splitsReady(targets_))
        return;
    const std::unique_ptr<SplitsDialog> dialog = targets_.splitsDialog(this);
    if (dialogs_.run(*dialog) != QDialog::Accepted)
        return;
    BusyCursor hourglass;
    const auto key = keyBeforeBlank(toSingleByte(dialog->stockText()));
    if (!key) {
        notifier_.error("Blank Locate Error", "Unable to parse sAbbrevPfo");
    } else {
        try {
            // Bad entries make readSplitsEntries throw; that is reported under the caption as
            // spelled, and nothing is applied.
            const SplitsRequest request = readSplitsEntries(*key,
                                                            {toSingleByte(dialog->numberText()),
                                                             toSingleByte(dialog->forText()),
                                                             toSingleByte(dialog->firstDayText()),
                                                             toSingleByte(dialog->lastDayText())},
                                                            clock_.now(),
                                                            locale_);
            if (notifier_.question("Splits/Capitalisations", splitsQuestion(request, locale_))
                == Answer::Yes)
                targets_.applySplitCapitalisation(request);
        } catch (const std::exception &e) {
            notifier_.error("SplitsCapitialisations", exceptionText(e));
        }
    }
    // The active page is refreshed in every case, also after a parse error, an exception or a No.
    call(targets_.refreshActivePage);
}

void TMainForm::GuaranteePortfolioNameUpdate1Click()
{
    // Does nothing until a data module is set.
    if (dm_)
        GuaranteePortfolioNameUpdate(*dm_);
}

void TMainForm::UploadDelay1Click()
{
    // The check follows the value ToggleUploadDelay returns, not the action's own toggled state.
    uploadDelay_->setChecked(ToggleUploadDelay(registry_));
}

void TMainForm::Transactions2Click()
{
    if (!dm_ || !targets_.saveTransTable)
        return;
    // Both bare names go to MakeDataPath, which can rewrite them in place; the message shows the
    // XML name as it stands afterwards.
    std::string table = "Trans.db";
    dm_->MakeDataPath(table);
    std::string xml = "Trans.xml";
    dm_->MakeDataPath(xml);
    if (targets_.saveTransTable(table, xml))
        notifier_.information("Save Transactions", "Saved to " + xml);
}

// Like runCommand, but the error box carries the command's own caption.
void TMainForm::regenerate(const char *caption, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        notifier_.error(caption, exceptionText(e));
    }
}

void TMainForm::MainStockList1Click()
{
    if (!dm_)
        return;
    regenerate("Regenerate Main List", [this] { dm_->RegenerateMainPfo(); });
}

void TMainForm::Portfolios1Click()
{
    if (targets_.regeneratePortfolios)
        regenerate("Regenerate Portfolios", targets_.regeneratePortfolios);
}

void TMainForm::PortfolioList1Click()
{
    if (!targets_.regeneratePortfolioList)
        return;
    // "Complete" is shown only when the regeneration returns without throwing.
    regenerate("Regenerate Portfolio List", [this] {
        targets_.regeneratePortfolioList();
        notifier_.information("Regenerate Portfolio List", "Complete");
    });
}

void TMainForm::Transactions1Click()
{
    if (targets_.regenerateTransactions)
        regenerate("Regenerate Transactions", targets_.regenerateTransactions);
}

} // namespace qb::ui
