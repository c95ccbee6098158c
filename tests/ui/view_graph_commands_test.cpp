// The stock view's Graph page worked as the user works it, offscreen: the hint and a dropped Stop Loss
// line on a stock's price graph (and nothing while a group is selected), zoom and time base, the movie
// walking the tree with its speed, the overlay of a second stock, and the properties dialog.
#include "ui/view/view_graph_commands.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "analysis/stock_files.h"
#include "database/registry_keys.h"
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "graph/trace.h"
#include "platform/database.h"
#include "stock_view_support.h"
#include "ui/find_stock_dialog.h"
#include "ui/graph/graph_props.h"
#include "ui/graph/graph_widget.h"
#include "ui/view/investment_tree_widget.h"

namespace qb::ui {
namespace {

using qb::test::kMonday;

// Builds a tree with the exchange "ASX Australia" and the portfolio "Mine" over two ASX stocks
// that have price files, then a 700 by 420 view with ViewGraphCommands attached. The commands
// report status text into status and each movie-button state into movieButton, so the tests read
// what the user would see through those two fields.
class ViewGraphCommandsTest : public test::StockViewFixture
{
protected:
    void SetUp() override
    {
        // Emptying PFOList leaves only the two lists added below, which gives the tree that the
        // movie walks a known order.
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "P001", -2, "Mine");
        // The price files go under data/ASX, so that folder is made before they are written.
        std::filesystem::create_directories(data / "ASX");
        for (const char *abbrev : {"AAA", "BBB"}) {
            addStock("ASX", abbrev, std::string(abbrev) + " Ltd");
            // A stock's file key is its abbreviation followed by the exchange code, for example
            // "AAAASX".
            writeSwing(*stockFilePath(data, "ASX", std::string(abbrev) + "ASX", ".db"));
        }
        makeView(700, 420);
        commands = addCommands(new ViewGraphCommands(
            *view,
            viewEnvironment(),
            [this](const std::string &text) { status = text; },
            [this](bool down) { movieButton.push_back(down); }));
    }
    // Six weeks of weekdays with a gentle swing.
    static void writeSwing(const std::filesystem::path &file)
    {
        qb::test::PriceRows rows;
        const std::vector<DayNumber> days = qb::test::weekdays(kMonday, 6);
        for (std::size_t i = 0; i < days.size(); ++i) {
            // Six weeks give 30 weekdays, so i/6 runs from 0 to about 4.83. The close starts at
            // 10, peaks near 12 around i = 9 and falls to about 8 near the end, so it never
            // reaches zero.
            const double close = 10 + 2 * std::sin(static_cast<double>(i) / 6);
            // The values go in as open, low, high, close and volume: the open sits 0.1 below the
            // close, and the bar spans 0.3 either side of it.
            rows.day(days[i], close - 0.1, close - 0.3, close + 0.3, close, 1000);
        }
        qb::test::writePriceTable(file, rows);
    }
    // The stock's price graph as the Graph page shows it.
    void showStockGraph(const char *key)
    {
        view->show();
        view->PageControl1->setCurrentWidget(view->Graph);
        select("ASX Australia");
        // Expanding the group fills in its stock nodes, which the next select needs.
        view->TreeView1Expanding(node("ASX Australia"));
        // A stock node reads "<key> <abbrev> Ltd", and the abbreviation is the key's first three
        // letters, so "AAAASX" selects "AAAASX AAA Ltd".
        select((std::string(key) + " " + std::string(key, 3) + " Ltd").c_str());
        ASSERT_EQ(view->pGraph->graph().Kind(), gkXY);
        view->pGraph->frameCanvas();
    }
    std::vector<std::string> overlayTraces()
    {
        std::vector<std::string> out;
        const qGraphTraces &traces = view->pGraph->graph().Traces();
        for (int i = 0; i < traces.Count(); ++i)
            if (traces.Item(i)->DataSource > 0)
                out.push_back(traces.Item(i)->Description);
        return out;
    }
    void chooseOverlay(const char *line)
    {
        // The step runs when OverlayStock2 opens the find dialog. Accepting it with the line set
        // in the combo box picks that stock.
        dialogs.script([line](QDialog &dialog) {
            auto &find = dynamic_cast<TFindStockDialog &>(dialog);
            find.show(); // fills the list
            find.ComboBox1->setCurrentText(line);
            return int(QDialog::Accepted);
        });
        view->OverlayStock2->trigger();
    }

    ViewGraphCommands *commands = nullptr; // the view's child
    std::string status;
    std::vector<bool> movieButton;
};

TEST_F(ViewGraphCommandsTest, TheMouseOnAStocksPriceGraph)
{
    showStockGraph("AAAASX");
    TqGraphWidget &widget = *view->pGraph;
    const Rect price = widget.graph().Traces().Item(0)->GetArea();
    // Offset 40 right and 60 down from the price area's top-left corner, so the point lies over a
    // bar inside the price trace.
    const QPoint bar(price.left + 40, price.top + 60);
    QTest::mouseMove(&widget, bar);
    EXPECT_NE(status.find("Open:"), std::string::npos) << status;
    EXPECT_EQ(widget.toolTip(), "");

    // The Stop Loss handle dragged onto a bar stores the level and the bar's date.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(price.right + 3, price.bottom - 3));
    QTest::mouseMove(&widget, bar);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, bar);
    double date = 0;
    float level = 0;
    ASSERT_TRUE(widget.graph().Traces().GetStopLoss(date, level));
    EXPECT_GT(date, 0);
    // SLDATE holds the whole day of the dropped date, hence the int cast.
    EXPECT_EQ(rows("SELECT STOPLOSS > 0, SLDATE FROM mainPFO WHERE ABBREVPFO = 'AAAASX'"),
              "1," + std::to_string(static_cast<int>(date)) + ";");
    test::saveScreenshot(*view, "view-graph-stop-loss");
    EXPECT_TRUE(messages().empty());

    // With a group selected the pointer's moves show nothing.
    select("ASX Australia");
    // Cleared so that only text written after the group selection counts.
    status.clear();
    QTest::mouseMove(&widget, bar + QPoint(6, 0));
    EXPECT_EQ(status, "");
}

TEST_F(ViewGraphCommandsTest, ZoomTimeBaseAndProperties)
{
    showStockGraph("AAAASX");
    TqGraph &graph = view->pGraph->graph();
    // Each Contract1 or Expand1 moves OneXWidth by one: it reads 1, then 3 after two expands, then
    // 2.
    view->Contract1->trigger();
    EXPECT_EQ(graph.OneXWidth, 1);
    view->Expand1->trigger();
    view->Expand1->trigger();
    EXPECT_EQ(commands->GetOneXWidth(), 3);
    view->Contract1->trigger();
    EXPECT_EQ(graph.OneXWidth, 2);
    view->ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(graph.TimeBase(), 1);

    bool opened = false;
    // The step only records which dialog class ran. Rejecting it leaves the graph unchanged.
    dialogs.script([&](QDialog &dialog) {
        opened = dynamic_cast<TGraphProps *>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    view->Properties1->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ViewGraphCommandsTest, TheMovieWalksTheTreeAndStopsAtItsEnd)
{
    select("Stocks");
    // Starting from "Stocks" makes the first tick move on to "ASX Australia".
    commands->ToggleMovie();
    EXPECT_TRUE(view->Timer1->isActive());
    EXPECT_EQ(view->Timer1->interval(), 5000) << "no stored speed";
    EXPECT_EQ(view->MovieSpeedEdit->text(), "5");
    EXPECT_FALSE(view->MovieSpeedEdit->isHidden());

    // Text that is not a number falls back to one second: the interval is seconds times 1000, as 5
    // gave 5000, and 1 is stored as MovieTime under the local-machine settings key.
    view->MovieSpeedEdit->setText("abc");
    EXPECT_EQ(view->Timer1->interval(), 1000);
    registry.setRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    EXPECT_EQ(registry.ReadInteger("MovieTime"), 1);
    registry.CloseKey();

    std::vector<std::string> visited;
    // Twenty ticks bound the loop in case the movie never stops; here it stops after seven.
    for (int tick = 0; tick < 20 && view->Timer1->isActive(); ++tick) {
        commands->Timer1Timer();
        visited.push_back(view->selectedNode()->text(0).toStdString());
    }
    // A group shown fills in its stocks, which the walk then visits; the tick after the last node
    // stops the movie where it is.
    EXPECT_EQ(visited,
              (std::vector<std::string>{"ASX Australia",
                                        "AAAASX AAA Ltd",
                                        "BBBASX BBB Ltd",
                                        "Other Investments",
                                        "Portfolios",
                                        "Mine",
                                        "Mine"}));
    EXPECT_FALSE(view->Timer1->isActive());
    EXPECT_TRUE(view->MovieSpeedEdit->isHidden());
    // The button went down when the movie started and up when it stopped at the tree's end.
    EXPECT_EQ(movieButton, (std::vector<bool>{true, false}));

    // Started again, it steps at the stored speed; toggled, it stops.
    commands->ToggleMovie();
    // The restart reads the stored MovieTime of 1, not the default of 5.
    EXPECT_EQ(view->Timer1->interval(), 1000);
    commands->ToggleMovie();
    EXPECT_FALSE(view->Timer1->isActive());
}

TEST_F(ViewGraphCommandsTest, ANewOverlayReplacesTheOverlayTrace)
{
    showStockGraph("AAAASX");
    // ZZZASX is in no list, so the lookup fails with one message and no overlay check box appears.
    chooseOverlay("ZZZASX");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Error Locating Code: ZZZASX could not be located in "
                                       "MainPFOTable."});
    EXPECT_TRUE(view->OverlayCheckBox->isHidden());

    chooseOverlay("AAAASX AAA Ltd");
    // The second choice replaces the first one's trace.
    chooseOverlay("BBBASX BBB Ltd");
    EXPECT_EQ(overlayTraces(), std::vector<std::string>{"BBBASX"});
    commands->ToggleMovie();
    // Lets the shown view lay out the speed box and the check box, so their visible regions can be
    // tested.
    QApplication::processEvents();
    EXPECT_FALSE(view->MovieSpeedEdit->visibleRegion().isEmpty());
    EXPECT_FALSE(view->OverlayCheckBox->visibleRegion().isEmpty());
    test::saveScreenshot(*view, "view-graph-overlay-and-movie");
    commands->ToggleMovie();
    EXPECT_EQ(view->OverlayCheckBox->text(), "BBBASX");
    EXPECT_FALSE(view->OverlayCheckBox->isHidden());
    EXPECT_EQ(view->pGraph->graph().OverlayCount(), 1);

    // The check box hides the overlay trace and brings it back without a new lookup.
    view->OverlayCheckBox->click();
    EXPECT_TRUE(overlayTraces().empty());
    view->OverlayCheckBox->click();
    EXPECT_EQ(overlayTraces(), std::vector<std::string>{"BBBASX"});
    // The one message is still the ZZZASX error.
    EXPECT_EQ(messages().size(), 1u);
}

} // namespace
} // namespace qb::ui
