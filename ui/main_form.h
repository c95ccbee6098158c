// TMainForm: the program's main window. A maximised MDI frame with the main menu, the main toolbar
// whose indicator buttons are the signal lights, a status bar for hints and progress texts, and the
// progress bar that long table rebuilds borrow. Most commands hand their work to the stock view, a
// dialog or the data module (MainFormTargets); those whose logic lives here are the change of a
// stock's name, splits, the guarantee of a portfolio name update, the upload delay, find, save and
// the regenerations, and the close query. The toolbar's Down states and the graph's bar width are
// kept between runs.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "graph/graph_lights.h"
#include "platform/locale_format.h"
#include "ui/main_form_targets.h"
#include "ui/main_image_list.h"
#include "view/lights.h"
#include "view/toolbar_state.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;

namespace qb {
class Clock;
class Notifier;
class Registry;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class HelpService;

struct MainFormEnvironment
{
    Registry &registry;
    Notifier &notifier;
    DialogRunner &dialogs;
    HelpService &help;
    const Clock &clock;
    LocaleFormat locale;
};

class TMainForm final : public QMainWindow, public GraphLights
{
    Q_OBJECT

public:
    // The construction steps: menu and toolbar, maximised, every light's cache blank, the indicator
    // buttons hidden, no break-out lines, the upload delay's check mark from the settings store.
    explicit TMainForm(const MainFormEnvironment &env, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The data module, made after the main window.
    void SetDataModule(TQuillbarrowDataModule *dm) { dm_ = dm; }
    // The windows and operations the commands hand over to; commands without theirs are disabled.
    void SetTargets(MainFormTargets targets);
    const MainFormTargets &targets() const { return targets_; }

    QMdiArea *mdiArea() const { return mdiArea_; }
    // The stock view as the one child window, maximised, for the whole run: closing it only hides it
    // (nothing deletes it before the program ends), and the Window menu and every command that needs
    // the view bring it back.
    QMdiSubWindow *AddStockView(QWidget *view);
    // The stock view's window shown again (maximised when it was closed or minimised) and active.
    void ShowStockView();
    QProgressBar *progressBar() const { return progressBar_; }
    QToolBar *toolBar() const { return toolBar_; }
    const MainImageList &imageList() const { return images_; }
    // ToolButton<n> (separators included), FindBtn as 0; nullptr for a number without a button.
    QAction *toolButton(int n) const;

    // The progress bar below the status bar: set up (position 0) and shown, advanced, hidden.
    void SetupProgressBar(int minimum, int maximum, int step);
    void StepProgressBar();
    void HideProgressBar();
    // The status bar's text (hints and progress texts share it).
    void SetStatusBarText(const QString &text);

    // Asked whenever the window is to close: stops the background worker, asks the user and, on Yes,
    // saves the toolbar state.
    void FormCloseQuery(bool &CanClose);

    // ---- toolbar and lights ----
    // Shows or hides the indicator buttons with Expand, Contract and Candle Stick; the break-out
    // buttons stay hidden.
    void ShowIndicatorButtons(bool show);
    void ShowCollectLiveData(bool show);
    // Every light from its letter.
    void DisplayLights(const SignalLights &letters) override;
    // The lights the stock list stores, for the stock the view shows (read by its key); the
    // break-out lights stay as they are.
    void DisplayStockLights() override;
    // Writes "Button Save" and "XWidth"; failures are silent. A run in which no graph restored them
    // keeps what is stored, but for the Down states of the buttons that changed.
    void SaveToolBarState();
    // Reads them back, sets the buttons' Down states (no handler runs) and lets the graph re-create
    // the traces; a record that is not exactly 35 bytes restores nothing.
    void RestoreToolBarState();

    // The letter last shown per light (24 places, the first 22 used); blanks after construction.
    std::array<char, 24> cLightsShown;
    bool bBreakOutST = false;
    bool bBreakOutLT = false;

    // ---- menu commands ----
    void Day11Click();
    void Portfolio1Click();
    void SMSAlert1Click();
    void StockinPortfolio1Click();
    void Stoploss1Click();
    void Transaction1Click();
    void Internet1Click();
    void Movie1Click();
    void Select1Click();
    void SMSAlertUploadtoServer1Click();
    void ChangeStockName1Click();
    void ExporttoCSVfile1Click();
    void GuaranteePortfolioNameUpdate1Click();
    void MainStockList1Click();
    void Portfolios1Click();
    void PortfolioList1Click();
    void Transactions1Click();
    void Transactions3Click();
    void SplitsandCapitalisations1Click();
    void Transactions2Click();
    void UploadDelay1Click();
    void FileExit1Execute();
    void Find1Click();
    void Contents1Click();
    void HelpAbout1Execute();

    // ---- toolbar commands ----
    void FindBtnClick();
    void ToolButton5Click();
    void ToolButton4Click();
    void ToolButton8Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void CollectLiveDataClick();
    // A light's click (ToolButton9Click .. ToolButton31Click): its trace on or off with the Down state.
    void IndicatorButtonClick(int position);
    // A light's mouse press (ToolButton10MouseDown and the other averages): the right button toggles
    // the average's bands.
    void IndicatorButtonMouseDown(int position, Qt::MouseButton button);
    void ToolButton28Click();
    void ToolButton29Click();
    void ToolButton28MouseDown(Qt::MouseButton button);
    void ToolButton32Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void buildWindowMenu(QMenu *menu);
    void listChildWindows();
    // The child window shown again (maximised when it was closed or minimised) and active.
    void showChildWindow(QMdiSubWindow &window);
    // The view's graph, its window shown first; none without a view.
    TqGraph *shownGraph();
    void buildToolBar();
    QAction *addToolButton(
        int n, const QString &name, bool checkable, int image, const QString &hint);
    void addLight(int position);
    void addSeparator(int n);
    void updateCommandStates();
    // Runs a command; an exception escaping it is shown and the program goes on.
    void runCommand(const std::function<void()> &command);
    // A command that the stock view carries out: the view's window is shown first.
    void viewCommand(const MainFormTargets::Command &command);
    // Runs the command (as runCommand does) whenever the action is triggered.
    void onTriggered(QAction *action, std::function<void()> command);
    // Runs a regeneration; an exception is shown in the exception box under the caption.
    void regenerate(const char *caption, const std::function<void()> &work);
    void setLight(int position, char letter);
    // Deletes the Gann and break-out lines and draws them again for the break-out buttons' states.
    void redrawGannLines();

    Registry &registry_;
    Notifier &notifier_;
    DialogRunner &dialogs_;
    HelpService &help_;
    const Clock &clock_;
    LocaleFormat locale_;
    TQuillbarrowDataModule *dm_ = nullptr;
    MainFormTargets targets_;
    MainImageList images_;

    QMdiArea *mdiArea_;
    QProgressBar *progressBar_;
    QToolBar *toolBar_;
    QMenu *windowMenu_ = nullptr;
    QPointer<QMdiSubWindow> stockViewWindow_;
    QAction *uploadDelay_ = nullptr;
    QAction *collectLiveData_ = nullptr;
    std::array<QAction *, kLastToolButton + 1> toolButtons_{};
    // Whether the toolbar state was restored this run, and the buttons whose Down state changed.
    bool toolBarStateRestored_ = false;
    ToolButtonStates toggledButtons_{};
    int progressStep_ = 1;
};

} // namespace qb::ui
