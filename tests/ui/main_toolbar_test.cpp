// The main toolbar: its buttons, the lights with their images, the clicks and right-button presses
// that switch a real graph's traces, the break-out buttons, and the state kept between runs.
// Screenshots of the lights go to $QB_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "database/registry_keys.h"
#include "graph/graph_support.h"
#include "main_form_support.h"
#include "platform/database.h"
#include "view/toolbar_state.h"

namespace qb::ui {
namespace {

// Letters beyond the text stay zero-initialised and longer text is cut at the array size, e.g.
// "BS" gives 'B', 'S', then zeros.
SignalLights lettersOf(const std::string &text)
{
    SignalLights letters{};
    for (std::size_t i = 0; i < letters.size() && i < text.size(); ++i)
        letters[i] = text[i];
    return letters;
}

class ToolBarTest : public test::MainFormFixture
{
protected:
    // Every toolbar test gets recording targets, the real graph and a shown stock that the test
    // can set.
    ToolBarTest()
    {
        MainFormTargets targets = test::recordingTargets(calls);
        targets.graph = &graph;
        // `this` is captured, so the key is read each time a command asks for it.
        targets.shownStock = [this] { return shownStock; };
        form->SetTargets(targets);
    }
    QAction *light(int position) const
    {
        // lightButtons maps a light's position to its button number.
        return form->toolButton(lightButtons()[static_cast<std::size_t>(position)].button);
    }
    QWidget *buttonWidget(int n) const
    {
        return form->toolBar()->widgetForAction(form->toolButton(n));
    }
    // The image index the button shows; -1 when it is none of the list.
    int imageOf(const QAction *action) const
    {
        // Icons are matched by cache key, so only an icon taken from the image list itself counts
        // as that image.
        for (int i = 0; i < MainImageList::kCount; ++i)
            if (action->icon().cacheKey() == form->imageList().icon(i).cacheKey())
                return i;
        return -1;
    }
    void showLights()
    {
        form->show();
        // The lights become visible only after ShowIndicatorButtons, and the window is shown so
        // that clicks reach real widgets.
        form->ShowIndicatorButtons(true);
    }
    std::string layout() const { return qb::test::traceLayout(graph.Traces()); }
    void pressRight(int n)
    {
        // A lone press with no release is sent, so whatever the right button does must happen on
        // the press.
        QMouseEvent press(QEvent::MouseButtonPress,
                          QPointF(5, 5),
                          buttonWidget(n)->mapToGlobal(QPointF(5, 5)),
                          Qt::RightButton,
                          Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(buttonWidget(n), &press);
    }

    qb::test::RecordingHost host;
    // The graph uses the fixture's registry and notifier, which the toolbar's stored state also
    // goes through.
    TqGraph graph{GraphEnvironment{registry, notifier, {}, host}};
    std::string shownStock;
};

TEST_F(ToolBarTest, ButtonsInOrderWithTheirHintsAndImages)
{
    QStringList names;
    for (const QAction *action : form->toolBar()->actions())
        names << action->objectName();
    EXPECT_EQ(
        names.join(' ').toStdString(),
        "FindBtn ToolButton5 ToolButton4 ToolButton8 ToolButton1 CollectLiveData ToolButton2 "
        "ToolButton3 ToolButton32 ToolButton7 ToolButton28 ToolButton30 ToolButton9 ToolButton10 "
        "ToolButton11 ToolButton12 ToolButton13 ToolButton14 ToolButton15 ToolButton16 "
        "ToolButton17 ToolButton18 ToolButton29 ToolButton31 ToolButton19 ToolButton20 "
        "ToolButton21 ToolButton22 ToolButton23 ToolButton24 ToolButton25 ToolButton26 "
        "ToolButton27");
    EXPECT_EQ(form->toolButton(0)->toolTip(), "Find");
    EXPECT_EQ(form->toolButton(0)->statusTip(), "Find a stock in the tree");
    EXPECT_EQ(form->toolButton(28)->toolTip(), "Short Term Break Out");
    EXPECT_EQ(form->toolButton(28)->statusTip(),
              "Break Out modifed by Percentage Maximum Adverse Excursion");
    EXPECT_EQ(form->toolButton(17)->statusTip(), "Short Term Volatity System");
    EXPECT_EQ(form->toolButton(32)->statusTip(), "Candle Stick");

    // Each pair is a button number and the list image it always shows.
    const std::pair<int, int> fixed[]
        = {{0, 18}, {5, 19}, {4, 33}, {8, 21}, {2, 23}, {3, 22}, {32, 34}};
    for (const auto &[button, image] : fixed)
        EXPECT_EQ(imageOf(form->toolButton(button)), image) << "ToolButton" << button;
    // All 22 lights start with their 'H' image.
    for (int position = 0; position < 22; ++position)
        EXPECT_EQ(imageOf(light(position)), lightImage(position, 'H')) << position;
    for (int n : {8, 9, 28, 31, 32})
        EXPECT_TRUE(form->toolButton(n)->isCheckable()) << n;
    for (int n : {2, 3, 4, 5})
        EXPECT_FALSE(form->toolButton(n)->isCheckable()) << n;
}

TEST_F(ToolBarTest, IndicatorButtonsHiddenUntilAStockIsShown)
{
    // These buttons stay hidden until ShowIndicatorButtons(true); the break-out buttons 28 and 29
    // stay hidden even then.
    const int shownWithLights[] = {2, 3, 9, 17, 19, 27, 30, 31, 32};
    for (int n : shownWithLights)
        EXPECT_FALSE(form->toolButton(n)->isVisible()) << n;
    EXPECT_TRUE(form->toolButton(0)->isVisible());
    form->ShowIndicatorButtons(true);
    for (int n : shownWithLights)
        EXPECT_TRUE(form->toolButton(n)->isVisible()) << n;
    EXPECT_FALSE(form->toolButton(28)->isVisible());
    EXPECT_FALSE(form->toolButton(29)->isVisible());

    QAction *liveData = form->findChild<QAction *>("CollectLiveData");
    ASSERT_NE(liveData, nullptr);
    EXPECT_FALSE(liveData->isVisible());
    form->ShowCollectLiveData(true);
    EXPECT_TRUE(liveData->isVisible());
}

TEST_F(ToolBarTest, ALightChangesOnlyWhenItsLetterChanges)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int position = 0; position < 22; ++position)
        spies.push_back(std::make_unique<QSignalSpy>(light(position), &QAction::changed));
    // Gives one digit per light, counting its changed signals since the last call, then clears the
    // spies.
    auto changes = [&] {
        std::string counts;
        for (auto &spy : spies) {
            counts += std::to_string(spy->count());
            spy->clear();
        }
        return counts;
    };

    // A blank letter on the first display leaves its light as it is: the cache holds a blank.
    form->DisplayLights(lettersOf("BBBBBBBBBBBBBBBBBBBB B"));
    // Position 20 holds a blank, which matches the blank cache, so only that light gets no change.
    EXPECT_EQ(changes(), "1111111111111111111101");
    for (int position : {0, 7, 16, 18, 21})
        EXPECT_EQ(imageOf(light(position)), lightImage(position, 'B')) << position;

    form->DisplayLights(lettersOf("BBBBBBBBBBBBBBBBBBBB B"));
    // The same letters again change nothing, because each letter is compared with the cache.
    EXPECT_EQ(changes(), std::string(22, '0'));

    form->DisplayLights(lettersOf("BBBBBBBSBBBBBBBBBBBB B"));
    // Only position 7's letter changed, so only that light fires.
    EXPECT_EQ(changes(), "0000000100000000000000");
    EXPECT_EQ(imageOf(light(7)), 32); // volume average: sell is image 32

    // Every letter but upper-case 'B' and 'S' shows the neither image.
    const std::string others = std::string("Hh-bs") + '\0';
    for (char other : others) {
        SignalLights letters;
        letters.fill(other);
        form->DisplayLights(letters);
        for (int position = 0; position < 22; ++position)
            EXPECT_EQ(imageOf(light(position)), lightImage(position, 'H')) << int(other);
    }
    form->DisplayLights(lettersOf(std::string(22, 'S')));
    for (int position = 0; position < 22; ++position)
        EXPECT_EQ(imageOf(light(position)), lightImage(position, 'S')) << position;
}

TEST_F(ToolBarTest, StockLightsComeFromTheShownStockByItsKey)
{
    addStock("ASX", "AAA");
    addStock("ASX", "BHP");
    // Only BHPASX gets these three columns; its other columns stay NULL.
    db().exec("UPDATE mainPFO SET iDmShort = 66, iVsLong = 83, iMacdLong = 66 WHERE ABBREVPFO = "
              "'BHPASX'");
    form->DisplayLights(lettersOf(std::string(22, 'S')));
    // The table cursor is left on AAAASX, away from the shown stock.
    dm->MainPFOTable.First(); // AAAASX: a dialog or an export walked the list meanwhile

    form->DisplayStockLights();
    // Light 0 keeps the image left by the all-'S' display.
    EXPECT_EQ(imageOf(light(0)), 1); // no stock shown: nothing changes

    shownStock = "BHPASX";
    form->DisplayStockLights();
    EXPECT_EQ(imageOf(light(0)), 0);
    EXPECT_EQ(imageOf(light(17)), 16);
    EXPECT_EQ(imageOf(light(21)), 25);
    EXPECT_EQ(imageOf(light(1)), 5);   // NULL: the neither image
    EXPECT_EQ(imageOf(light(18)), 26); // the break-out lights keep theirs
    EXPECT_EQ(imageOf(light(19)), 26);
    // The lookup by key leaves the table cursor where it was.
    EXPECT_EQ(dm->MainPFOTable.FieldByName("ABBREVPFO").asString(), "AAAASX");
}

TEST_F(ToolBarTest, ClicksSwitchTracesAndRightPressesToggleBands)
{
    showLights();
    QWidget *ma1 = buttonWidget(12);
    // A left click checks the light and adds its trace; a second click takes the trace away.
    QTest::mouseClick(ma1, Qt::LeftButton);
    EXPECT_TRUE(form->toolButton(12)->isChecked());
    EXPECT_EQ(layout(), "6:TrMvgAvg");
    QTest::mouseClick(ma1, Qt::LeftButton);
    EXPECT_EQ(layout(), "");

    // The right button toggles the bands twice over and leaves the Down state alone.
    QTest::mouseClick(ma1, Qt::LeftButton);
    // Two right presses bring back the starting layout, and the light stays checked through both.
    pressRight(12);
    const std::string withBands = layout();
    EXPECT_NE(withBands, "6:TrMvgAvg");
    pressRight(12);
    EXPECT_EQ(layout(), "6:TrMvgAvg");
    EXPECT_TRUE(form->toolButton(12)->isChecked());
    // A light without bands does nothing on the right button.
    pressRight(9);
    EXPECT_EQ(layout(), "6:TrMvgAvg");
    EXPECT_FALSE(form->toolButton(9)->isChecked());

    QTest::mouseClick(buttonWidget(32), Qt::LeftButton);
    // The candle button adds its trace last, reading field 1.
    EXPECT_EQ(graph.Traces().Item(graph.Traces().Count() - 1)->FieldIndex, 1); // candles
    QTest::mouseClick(buttonWidget(31), Qt::LeftButton);
    EXPECT_NE(layout().find("27:TrMacd"), std::string::npos);

    // No menu of toolbars comes up on the right button.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), ma1->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ma1, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ToolBarTest, BreakOutButtonsRedrawTheGannLines)
{
    // Three days whose break-out columns confirm one swing in each kind's state.
    const DayNumber monday = qb::test::kMonday;
    // Both break-out columns of each day get the same value, built from this day's swing.
    const float swing[] = {0, 8, 13}; // a high candidate, then its confirmation
    qb::test::PriceRows rows;
    for (int day = 0; day < 3; ++day) {
        rows.day(monday + day, 10, 10, 10, 10, 1);
        const std::uint32_t bits = floatBits(swing[day]);
        const float both = floatFromBits(bits | static_cast<std::uint32_t>(swing[day]) << 6);
        rows.with(spBOSHORT, both).with(spBOLONG, both);
    }
    qb::test::writePriceTable(dir / "prices.db", rows);
    Database db(dir / "prices.db");
    GraphDataSet data;
    data.loadStockPriceTable(db);
    graph.SetDataSource(&data);
    auto names = [&] {
        std::string text;
        for (int i = 0; i < graph.Traces().Count(); ++i)
            text += graph.Traces().Item(i)->Description + " ";
        return text;
    };

    // One Gann line and one free-style line stand in the graph before the button is used.
    graph.Traces().AddNumberedLine(0, "GannST", 1, 1, 2, 2, clRed, 1);
    graph.Traces().AddNumberedLine(0, "FreeStyle", 1, 1, 2, 2, clRed, 1);
    form->toolButton(28)->trigger();
    EXPECT_EQ(names(), "FreeStyle1 GannST1 "); // the old Gann line went, the free-style line stays
    // A right press on button 28 sets bBreakOutST and adds the short-term break-out line.
    pressRight(28);
    EXPECT_TRUE(form->bBreakOutST);
    EXPECT_EQ(names(), "FreeStyle1 GannST1 BreakOutST1 ");
    form->toolButton(29)->trigger();
    EXPECT_EQ(names(), "FreeStyle1 GannST1 BreakOutST1 GannLT1 ");
    pressRight(28);
    // A second right press clears the flag; the trigger then redraws without the short-term lines
    // and keeps the long-term one.
    form->toolButton(28)->trigger();
    EXPECT_FALSE(form->bBreakOutST);
    EXPECT_EQ(names(), "FreeStyle1 GannLT1 ");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(ToolBarTest, SavedStateComesBackWithoutRunningTheHandlers)
{
    showLights();
    QTest::mouseClick(buttonWidget(12), Qt::LeftButton);
    QTest::mouseClick(buttonWidget(32), Qt::LeftButton);
    // Checked directly, so the movie handler never runs.
    form->toolButton(8)->setChecked(true); // the movie was running
    graph.OneXWidth = 3;
    form->SaveToolBarState();
    const StoredToolBarState stored = ReadToolBarState(registry);
    ASSERT_TRUE(stored.record);
    GraphDisplayOptions expected{};
    // Each byte's index is the button number minus one: 8, 12 and 32 give 7, 11 and 31.
    expected[7] = expected[11] = expected[31] = 1;
    EXPECT_EQ(*stored.record, expected);
    EXPECT_EQ(stored.xWidth, 3);

    // The next run.
    qb::test::RecordingHost nextHost;
    TqGraph next{GraphEnvironment{registry, notifier, {}, nextHost}};
    // A new window with a new graph stands for the next run.
    makeForm();
    MainFormTargets targets = test::recordingTargets(calls);
    targets.graph = &next;
    form->SetTargets(targets);
    form->RestoreToolBarState();
    EXPECT_TRUE(form->toolButton(12)->isChecked());
    EXPECT_TRUE(form->toolButton(32)->isChecked());
    EXPECT_TRUE(form->toolButton(8)->isChecked());
    EXPECT_FALSE(form->toolButton(9)->isChecked());
    EXPECT_EQ(qb::test::traceLayout(next.Traces()), "6:TrMvgAvg 1:TrCandle");
    EXPECT_EQ(next.OneXWidth, 3);
    // The restore sets the Down states without running their handlers, so no target is called.
    EXPECT_TRUE(calls.empty()); // the movie does not start
}

// A run that shows no stock's graph never restored the stored state: leaving, it writes back what is
// stored (nothing when nothing is), with only the Down states of the buttons that changed.
TEST_F(ToolBarTest, ARunWithoutAGraphKeepsTheStoredStateButForTheButtonsThatChanged)
{
    // A new window over the same graph, reading whatever state the last run stored.
    const auto nextRun = [&] {
        makeForm();
        MainFormTargets targets = test::recordingTargets(calls);
        targets.graph = &graph;
        form->SetTargets(targets);
    };
    const auto leave = [&] {
        notifier.script({Answer::Yes});
        bool canClose = false;
        // FormCloseQuery is called directly, so the window is asked without really closing.
        form->FormCloseQuery(canClose);
        ASSERT_TRUE(canClose);
    };
    leave();
    EXPECT_FALSE(ReadToolBarState(registry).storedSize) << "a first run stores nothing";

    GraphDisplayOptions stored{};
    stored[11] = stored[31] = 1; // a moving average's light and the candles
    ASSERT_TRUE(WriteToolBarState(registry, stored, 3));
    nextRun();
    leave();
    StoredToolBarState kept = ReadToolBarState(registry);
    ASSERT_TRUE(kept.record);
    EXPECT_EQ(*kept.record, stored);
    EXPECT_EQ(kept.xWidth, 3);

    // The movie ran in such a run: its byte alone changes.
    nextRun();
    // Running the movie changes only button 8's byte, index 7.
    trigger("ToolButton8");
    ASSERT_TRUE(form->toolButton(8)->isChecked());
    leave();
    kept = ReadToolBarState(registry);
    ASSERT_TRUE(kept.record);
    GraphDisplayOptions expected = stored;
    expected[7] = 1;
    EXPECT_EQ(*kept.record, expected);
    EXPECT_EQ(kept.xWidth, 3);
}

TEST_F(ToolBarTest, StoredValuesThatRestoreNothingOrNoWidth)
{
    // Writes `size` bytes of 1 as the stored button state, with XWidth only when a width is given.
    auto store = [&](std::size_t size, std::optional<int> width) {
        registry.setRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(kProductKey, true));
        const std::vector<std::uint8_t> bytes(size, 1);
        registry.WriteBinaryData("Button Save", bytes.data(), bytes.size());
        registry.DeleteValue("XWidth");
        if (width)
            registry.WriteInteger("XWidth", *width);
        registry.CloseKey();
    };
    graph.OneXWidth = 2;
    // A record of 34 or 36 bytes restores nothing, not even the stored width.
    for (std::size_t size : {34u, 36u}) {
        store(size, 5);
        form->RestoreToolBarState();
        EXPECT_FALSE(form->toolButton(9)->isChecked()) << size;
        EXPECT_EQ(graph.OneXWidth, 2);
        EXPECT_EQ(graph.Traces().Count(), 0);
    }
    // With 35 bytes the buttons come back; with no XWidth, the width falls to 1.
    store(35, std::nullopt);
    form->RestoreToolBarState();
    EXPECT_TRUE(form->toolButton(9)->isChecked());
    EXPECT_EQ(graph.OneXWidth, 1);
}

TEST_F(ToolBarTest, Screenshots)
{
    showLights();
    form->resize(1000, 300);
    // All buy, all sell, and a mix of letters, each saved as a screenshot.
    const std::pair<const char *, std::string> states[] = {
        {"toolbar-all-buy", std::string(22, 'B')},
        {"toolbar-all-sell", std::string(22, 'S')},
        {"toolbar-mixed", "BSHBS-BHSSBHBSB-HSBSBH"},
    };
    for (const auto &[name, letters] : states) {
        form->DisplayLights(lettersOf(letters));
        test::saveScreenshot(*form->toolBar(), name);
    }
    // The whole window is saved once more after the last light state.
    test::saveScreenshot(*form, "main-window");
}

} // namespace
} // namespace qb::ui
