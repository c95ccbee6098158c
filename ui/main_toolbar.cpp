// The main window's toolbar: its buttons, the signal lights, the handlers that switch the graph's
// traces, and the toolbar state kept between runs.
#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "database/data_module.h"
#include "platform/registry.h"
#include "ui/hints.h"
#include "ui/main_form.h"

namespace qb::ui {

namespace {

// Slot 0 of toolButtons_ holds the find button. Every other slot is the button's ToolButton
// number, so ToolButton5 sits in slot 5.
constexpr int kFindButton = 0; // FindBtn in toolButtons_

// The lights whose right-button press the window watches: the averages and the short-term break-out.
bool watchesRightButton(int position)
{
    // A light counts when its table entry has a right-button trace code. The short-term break-out
    // light also counts: its right button flips bBreakOutST instead of switching a trace.
    return lightButtons()[static_cast<std::size_t>(position)].rightButtonCode
           || position == kShortBreakOutLight;
}

} // namespace

QAction *TMainForm::toolButton(int n) const
{
    // A number outside 0..kLastToolButton gives nullptr. So does an in-range number that was never
    // added, because toolButtons_ starts value-initialised to nullptrs.
    return n >= 0 && n <= kLastToolButton ? toolButtons_[static_cast<std::size_t>(n)] : nullptr;
}

QAction *TMainForm::addToolButton(
    int n, const QString &name, bool checkable, int image, const QString &hint)
{
    // The label stays empty, so the button shows only its picture. An index outside the image list
    // gives a null icon, not a failure.
    QAction *action = toolBar_->addAction(images_.icon(image), QString());
    action->setObjectName(name);
    action->setCheckable(checkable);
    setHint(*action, hint);
    QWidget *button = toolBar_->widgetForAction(action);
    // The widget takes the action's object name, so either one can be found by the same name.
    button->setObjectName(name);
    button->setFixedSize(27, 26);
    toolButtons_[static_cast<std::size_t>(n)] = action;
    // Every toggle of a checkable button marks it, including the setChecked calls in
    // RestoreToolBarState. SaveToolBarState reads these marks only when no restore happened this
    // run.
    if (checkable)
        connect(action, &QAction::toggled, this, [this, n] {
            toggledButtons_[static_cast<std::size_t>(n)] = true;
        });
    return action;
}

void TMainForm::addSeparator(int n)
{
    QAction *separator = toolBar_->addSeparator();
    // Separators also take their ToolButton number and slot, so toolButton(n) returns them like
    // any other button.
    separator->setObjectName("ToolButton" + QString::number(n));
    toolButtons_[static_cast<std::size_t>(n)] = separator;
}

void TMainForm::addLight(int position)
{
    const LightButton &light = lightButtons()[static_cast<std::size_t>(position)];
    // A light starts with its table's otherImage. setLight swaps the picture once a letter differs
    // from the blank in cLightsShown.
    QAction *action = addToolButton(light.button,
                                    "ToolButton" + QString::number(light.button),
                                    true,
                                    light.otherImage,
                                    QString::fromLatin1(light.hint.data(), light.hint.size()));
    // The two break-out lights get their own handlers, which redraw the Gann lines. Every other
    // light switches its trace through IndicatorButtonClick.
    if (position == kShortBreakOutLight)
        onTriggered(action, [this] { ToolButton28Click(); });
    else if (position == kLongBreakOutLight)
        onTriggered(action, [this] { ToolButton29Click(); });
    else
        onTriggered(action, [this, position] { IndicatorButtonClick(position); });
    // Only these buttons carry the lightPosition property, and eventFilter uses it both to pick
    // them out and to learn their position.
    if (watchesRightButton(position)) {
        QWidget *button = toolBar_->widgetForAction(action);
        button->setProperty("lightPosition", position);
        button->installEventFilter(this);
    }
}

void TMainForm::buildToolBar()
{
    toolBar_ = addToolBar("ToolBar2");
    toolBar_->setObjectName("ToolBar2");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize({MainImageList::kSide, MainImageList::kSide});
    toolBar_->setFixedHeight(33);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The right button belongs to the lights: no menu of toolbars over them.
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);

    // Wraps a member handler so it runs through onTriggered. An exception escaping a toolbar
    // command is then shown instead of ending the program.
    auto command = [this](QAction *action, void (TMainForm::*handler)()) {
        onTriggered(action, [this, handler] { (this->*handler)(); });
    };
    command(addToolButton(kFindButton,
                          "FindBtn",
                          false,
                          MainImageList::kFind,
                          "Find|Find a stock in the tree"),
            &TMainForm::FindBtnClick);
    command(addToolButton(5,
                          "ToolButton5",
                          false,
                          MainImageList::kSelect,
                          "Select|Select stocks which are giving buy or sell signals"),
            &TMainForm::ToolButton5Click);
    command(addToolButton(4,
                          "ToolButton4",
                          false,
                          MainImageList::kInternetDownload,
                          "Internet Download|Internet connect to Quillbarrow for more data"),
            &TMainForm::ToolButton4Click);
    command(addToolButton(8,
                          "ToolButton8",
                          true,
                          MainImageList::kMovie,
                          "Movie|Cycle through stocks in the tree automatically"),
            &TMainForm::ToolButton8Click);
    // The live-data push button follows separator 1. Its widget action stays hidden until
    // ShowCollectLiveData(true).
    addSeparator(1);
    auto *liveData = new QPushButton("Collect Live Data");
    liveData->setObjectName("CollectLiveData");
    liveData->setFixedSize(128, 26);
    connect(liveData, &QPushButton::clicked, this, &TMainForm::CollectLiveDataClick);
    collectLiveData_ = toolBar_->addWidget(liveData);
    collectLiveData_->setObjectName("CollectLiveData");
    collectLiveData_->setVisible(false);
    command(addToolButton(2,
                          "ToolButton2",
                          false,
                          MainImageList::kExpand,
                          "Expand|Expand the graph timescale"),
            &TMainForm::ToolButton2Click);
    command(addToolButton(3,
                          "ToolButton3",
                          false,
                          MainImageList::kContract,
                          "Contract|Contract the graph timescale"),
            &TMainForm::ToolButton3Click);
    command(addToolButton(kCandleButton, "ToolButton32", true, kCandleImage, "Candle Stick"),
            &TMainForm::ToolButton32Click);
    addSeparator(7);
    // The toolbar order is not position order: short break-out, light 20, positions 0 to 8,
    // separator 18, long break-out, light 21, then positions 9 to 17.
    addLight(kShortBreakOutLight);
    addLight(20);
    for (int position = 0; position <= 8; ++position)
        addLight(position);
    addSeparator(18);
    addLight(kLongBreakOutLight);
    addLight(21);
    for (int position = 9; position <= 17; ++position)
        addLight(position);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses on widgets that carry lightPosition are handled here. Presses of any
    // button are passed on, and each handler ignores all but the right button.
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant position = watched->property("lightPosition");
        if (position.isValid()) {
            const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
            // runCommand runs the lambda at once, so capturing position and button by reference is
            // valid for the call.
            runCommand([&] {
                if (position.toInt() == kShortBreakOutLight)
                    ToolButton28MouseDown(button);
                else
                    IndicatorButtonMouseDown(position.toInt(), button);
            });
        }
    }
    // The base filter's result is returned, so this filter does not itself consume the press. The
    // button still toggles on a left click.
    return QMainWindow::eventFilter(watched, event);
}

// ---- showing and hiding ----

void TMainForm::ShowIndicatorButtons(bool show)
{
    // The loop shows or hides every light, including the two break-out buttons. Those two are
    // forced hidden again after it, so they stay hidden even when show is true.
    for (const LightButton &light : lightButtons())
        toolButton(light.button)->setVisible(show);
    for (int n : {2, 3, kCandleButton})
        toolButton(n)->setVisible(show);
    toolButton(28)->setVisible(false);
    toolButton(29)->setVisible(false);
}

void TMainForm::ShowCollectLiveData(bool show)
{
    collectLiveData_->setVisible(show);
}

// ---- the lights ----

void TMainForm::setLight(int position, char letter)
{
    // cLightsShown caches the letter per position, so an unchanged letter costs nothing. For
    // example, setting 'B' at position 3 twice swaps the icon only the first time.
    char &shown = cLightsShown[static_cast<std::size_t>(position)];
    if (shown == letter)
        return;
    shown = letter;
    const int button = lightButtons()[static_cast<std::size_t>(position)].button;
    toolButton(button)->setIcon(images_.icon(lightImage(position, letter)));
}

void TMainForm::DisplayLights(const SignalLights &letters)
{
    for (int position = 0; position < static_cast<int>(letters.size()); ++position)
        setLight(position, letters[static_cast<std::size_t>(position)]);
}

void TMainForm::DisplayStockLights()
{
    // The method returns quietly without a data module, an open database or a shownStock target.
    // An empty key means the view shows no stock.
    if (!dm_ || !dm_->QuillbarrowDb || !targets_.shownStock)
        return;
    const std::string key = targets_.shownStock();
    if (key.empty())
        return;
    // When no letters are read for the key, every light keeps its current picture.
    const auto letters = readStockLightLetters(*dm_->QuillbarrowDb, key);
    if (!letters)
        return;
    // Only positions whose table entry names a stored field are set. Entries with an empty field,
    // such as the break-out lights, keep what they show.
    for (int position = 0; position < static_cast<int>(letters->size()); ++position)
        if (!lightButtons()[static_cast<std::size_t>(position)].field.empty())
            setLight(position, (*letters)[static_cast<std::size_t>(position)]);
}

// ---- toolbar commands ----

void TMainForm::FindBtnClick()
{
    Find1Click();
}

void TMainForm::ToolButton5Click()
{
    Select1Click();
}

void TMainForm::ToolButton4Click()
{
    Internet1Click();
}

void TMainForm::ToolButton8Click()
{
    Movie1Click();
}

void TMainForm::ToolButton2Click()
{
    // Expand calls ZoomIn and Contract calls ZoomOut. Both do nothing when no graph is shown.
    if (TqGraph *graph = shownGraph())
        graph->ZoomIn();
}

void TMainForm::ToolButton3Click()
{
    if (TqGraph *graph = shownGraph())
        graph->ZoomOut();
}

void TMainForm::CollectLiveDataClick() {}

// A light without a click code does nothing. Otherwise the trace follows the button's checked
// state, which has already changed when triggered fires.
void TMainForm::IndicatorButtonClick(int position)
{
    const LightButton &light = lightButtons()[static_cast<std::size_t>(position)];
    if (!light.clickCode)
        return;
    if (TqGraph *graph = shownGraph())
        graph->ShowTrace(*light.clickCode, toolButton(light.button)->isChecked());
}

void TMainForm::IndicatorButtonMouseDown(int position, Qt::MouseButton button)
{
    const LightButton &light = lightButtons()[static_cast<std::size_t>(position)];
    // Only a right press on a light with a right-button code reaches the graph. The call asks for
    // that code's trace with false.
    if (button != Qt::RightButton || !light.rightButtonCode)
        return;
    if (TqGraph *graph = shownGraph())
        graph->ShowTrace(*light.rightButtonCode, false);
}

void TMainForm::redrawGannLines()
{
    TqGraph *graph = shownGraph();
    if (!graph)
        return;
    // All Gann lines are deleted first, so repeated clicks redraw them instead of stacking copies.
    graph->Traces().DeleteGannLines();
    // AddGann takes each break-out button's Down state together with its flag: short-term first,
    // then long-term.
    graph->AddGann(toolButton(28)->isChecked(),
                   bBreakOutST,
                   toolButton(29)->isChecked(),
                   bBreakOutLT);
}

void TMainForm::ToolButton28Click()
{
    redrawGannLines();
}

void TMainForm::ToolButton29Click()
{
    redrawGannLines();
}

void TMainForm::ToolButton28MouseDown(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    // A right press does not change the button's Down state. It only flips the flag, then redraws
    // with the new flag.
    bBreakOutST = !bBreakOutST;
    redrawGannLines();
}

void TMainForm::ToolButton32Click()
{
    if (TqGraph *graph = shownGraph())
        graph->ShowTrace(kCandleTraceCode, toolButton(kCandleButton)->isChecked());
}

// ---- the state kept between runs ----

void TMainForm::SaveToolBarState()
{
    // Down states are collected for buttons 1..kLastToolButton only, so slot 0 (the find button)
    // is always written as not down.
    ToolButtonStates down{};
    for (int n = 1; n <= kLastToolButton; ++n)
        if (const QAction *action = toolButton(n))
            down[static_cast<std::size_t>(n)] = action->isChecked();
    // Without a graph the width is a new graph's.
    std::int32_t width = targets_.graph ? targets_.graph->OneXWidth : 1;
    // When no restore happened this run and nothing was toggled, the method returns without
    // writing, so the stored record is left untouched.
    if (!toolBarStateRestored_) {
        // No graph took the stored state this run: it stays, but for the buttons that changed.
        if (std::find(toggledButtons_.begin(), toggledButtons_.end(), true) == toggledButtons_.end())
            return;
        // The stored record is the base, or all not-down when there is none. Only toggled slots
        // take the current state, and a stored width is kept. Example: stored with 10 down, user
        // toggles 12 on; written with 10 and 12 down, stored width.
        const StoredToolBarState stored = ReadToolBarState(registry_);
        ToolButtonStates kept = stored.record ? downStatesFromDisplayOptions(*stored.record)
                                              : ToolButtonStates{};
        for (std::size_t n = 0; n < kept.size(); ++n)
            if (toggledButtons_[n])
                kept[n] = down[n];
        down = kept;
        if (stored.record)
            width = stored.xWidth;
    }
    WriteToolBarState(registry_, displayOptionsFromDownStates(down), width);
}

void TMainForm::RestoreToolBarState()
{
    // The flag is set before reading. A run whose restore found no record, or failed, therefore
    // writes its full current state on save.
    toolBarStateRestored_ = true;
    try {
        const StoredToolBarState state = ReadToolBarState(registry_);
        if (!state.record)
            return;
        const ToolButtonStates down = downStatesFromDisplayOptions(*state.record);
        // setChecked emits toggled but not triggered, so no click handler runs. It does mark each
        // changed button in toggledButtons_.
        for (int n = 1; n <= kLastToolButton; ++n)
            if (QAction *action = toolButton(n); action && action->isCheckable())
                action->setChecked(down[static_cast<std::size_t>(n)]);
        // The graph re-creates its traces from the same record and width as the buttons.
        if (targets_.graph)
            targets_.graph->ApplyDisplayOptions(*state.record, state.xWidth);
    } catch (const std::exception &) {
        // The toolbar keeps what it shows.
    }
}

} // namespace qb::ui
