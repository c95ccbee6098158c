// The graph widget with its pointer router, offscreen: a drag of the Stop Loss handle with the mouse,
// the Date Line and free-style drags with their hints, the scroll bar moving the window, messages
// after the paint, and the Gann lines. Screenshots of the drags and the lines go to
// $QB_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "analysis/packed_value.h"
#include "analysis/stock_price_table.h"
#include "graph/graph_support.h"
#include "platform/database.h"
#include "platform/locale_format.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "temp_dir.h"
#include "ui/graph/graph_pointer.h"
#include "ui/graph/graph_widget.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

using qb::test::kMonday;

class GraphWidgetTest : public ::testing::Test
{
protected:
    GraphWidgetTest() { widget.resize(480, 320); }
    // The weekdays' prices in the widget's graph, shown as the stock view shows a stock.
    void show(const qb::test::PriceRows &rows)
    {
        qb::test::writePriceTable(dir / "prices.db", rows);
        Database db(dir / "prices.db");
        data.loadStockPriceTable(db);
        TqGraph &graph = widget.graph();
        graph.SetDataSource(&data);
        qGraphTraces &traces = graph.Traces();
        traces.ShowPriceAsCandles();
        traces.AddVolumeBars();
        traces.SetStopLoss(0, 0);
        traces.SetStartGain(0, 0);
        traces.SetDateLine(0);
        graph.SetKind(gkXY);
        graph.Rescale();
        widget.show();
        widget.frameCanvas(); // the first frame
    }
    // Weekdays with a gentle swing, `weeks` long.
    static qb::test::PriceRows swinging(int weeks)
    {
        qb::test::PriceRows rows;
        const std::vector<DayNumber> days = qb::test::weekdays(kMonday, weeks);
        for (std::size_t i = 0; i < days.size(); ++i) {
            const double close = 10 + 2 * std::sin(static_cast<double>(i) / 6);
            rows.day(days[i], close - 0.1, close - 0.3, close + 0.3, close, 1000 + 50 * (i % 7));
        }
        return rows;
    }
    const qTrace &trace(int position) { return *widget.graph().Traces().Item(position); }

    QApplication &application = test::app(); // before any widget
    qb::test::TempDir dir;
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    GraphDataSet data;
    TqGraphWidget widget{registry, notifier, LocaleFormat{}};
    GraphPointerRouter router{widget};
};

TEST_F(GraphWidgetTest, DraggingTheStopLossHandleSetsItsLevelAndHandsTheLineOver)
{
    show(swinging(6));
    const qTrace *dropped = nullptr;
    router.setHorizontalLineDropped([&](qTrace &line) { dropped = &line; });
    const Rect price = trace(0).GetArea();
    const QPoint handle(price.right + 3, price.bottom - 3), target(price.left + 40, price.top + 60);

    QTest::mousePress(&widget, Qt::LeftButton, {}, handle);
    EXPECT_EQ(router.drag(), GraphMouse::Drag::HorizontalLine);
    QTest::mouseMove(&widget, target);
    // The feedback: the red line across at the pointer's height, over the frame.
    const QImage feedback = widget.frame();
    EXPECT_EQ(feedback.pixelColor(price.left + 100, target.y()), QColor(Qt::red));
    test::saveScreenshot(feedback, "graph-drag-stop-loss");
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, target);

    ASSERT_EQ(dropped, &trace(2));
    EXPECT_FLOAT_EQ(dropped->FloatValue, dropped->PixelToValue(target.y() + 1));
    const int bar = (target.x() - widget.graph().XOrigin) / widget.graph().XStep;
    data.First();
    data.MoveBy(bar);
    EXPECT_EQ(dropped->DateValue, data.date());
    widget.frameCanvas();
    test::saveScreenshot(widget.frame(), "graph-stop-loss-set");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(GraphWidgetTest, TheDateLineAndFreeStyleDragsAndTheHints)
{
    show(swinging(6));
    std::vector<std::pair<std::string, bool>> hints;
    router.setHintShown([&](const std::string &hint, bool dateLineDrag) {
        hints.emplace_back(hint, dateLineDrag);
    });
    const Rect area = trace(4).GetArea(); // the Date Line's: the whole plot
    const QPoint bar(area.left + 30, area.top + 40);

    QTest::mouseMove(&widget, bar);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_TRUE(hints[0].first.find("  Open:") != std::string::npos) << hints[0].first;
    EXPECT_FALSE(hints[0].second);

    // The Date Line from its parked handle to the bar.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(area.right + 2, area.bottom + 3));
    EXPECT_EQ(router.drag(), GraphMouse::Drag::DateLine);
    QTest::mouseMove(&widget, bar);
    EXPECT_TRUE(hints.back().second);
    test::saveScreenshot(widget.frame(), "graph-drag-date-line");
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, bar);
    EXPECT_GT(trace(4).FloatValue, 0);

    // A free-style line across the price area.
    const QPoint from(area.left + 60, area.top + 30), to(area.left + 200, area.top + 120);
    QTest::mousePress(&widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(&widget, to);
    test::saveScreenshot(widget.frame(), "graph-drag-free-style");
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    EXPECT_EQ(trace(5).Description, "FreeStyle1");

    // While the view wants no moves, they do nothing.
    router.setMovesWanted([] { return false; });
    const std::size_t before = hints.size();
    QTest::mouseMove(&widget, bar + QPoint(5, 0));
    EXPECT_EQ(hints.size(), before);
    widget.frameCanvas();
    test::saveScreenshot(widget.frame(), "graph-date-line-and-free-style");
}

TEST_F(GraphWidgetTest, TheScrollBarMirrorsTheGraphAndMovesItsWindow)
{
    show(swinging(60)); // 300 days: more than the plot holds
    QScrollBar &bar = widget.scrollBar();
    const GraphScrollBar &state = widget.graph().ScrollBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.maximum(), state.max);
    EXPECT_EQ(bar.value(), state.position);
    EXPECT_EQ(bar.geometry(), QRect(state.left, 0, state.width, widget.ScrollBarHeight()));
    EXPECT_EQ(widget.graph().TopMargin(), widget.ScrollBarHeight());

    bar.setValue(10); // as the user moves it
    data.GotoBookmark(*widget.graph().FirstVisibleBookmark());
    EXPECT_EQ(data.RecNo(), 11);
    EXPECT_EQ(bar.value(), 10);
    widget.frameCanvas();
    EXPECT_EQ(widget.graph().XAxisLabels()[0], formatDate(kMonday + 14, LocaleFormat{}));
}

TEST_F(GraphWidgetTest, APaintsMessagesReachTheNotifierAfterThePaint)
{
    show(swinging(2));
    widget.graph().Traces().AddIndicator(Indicator::Ma1Short)->MasterTrace = 9;
    widget.graph().Rescale();
    widget.frameCanvas(); // the paint
    EXPECT_TRUE(notifier.messages().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "PaintAsXY");
    EXPECT_EQ(notifier.messages()[0].text, "List index out of bounds (9)");
}

TEST_F(GraphWidgetTest, GannAndBreakOutLinesOverTheSwings)
{
    // A swing high confirmed two days after it, a swing low likewise, in turn.
    qb::test::PriceRows rows = swinging(12);
    const std::size_t count = rows.rows.size();
    const auto close = [&](std::size_t i) { return *rows.rows[i][spCLOSE]; };
    for (std::size_t i = 1; i + 3 < count; ++i) {
        const bool high = close(i) > close(i - 1) && close(i) >= close(i + 1);
        const bool low = close(i) < close(i - 1) && close(i) <= close(i + 1);
        if (!high && !low)
            continue;
        const bool up = i % 2 == 0;
        rows.rows[i][spBOSHORT] = high ? (up ? 8 : 10) : (up ? 3 : 2);
        rows.rows[i + 2][spBOSHORT] = high ? (up ? 13 : 12) : (up ? 5 : 4);
    }
    show(rows);
    widget.graph().AddGann(true, false, false, false);
    EXPECT_GE(widget.graph().Traces().Count(), 5 + 3);
    widget.frameCanvas();
    test::saveScreenshot(widget.frame(), "graph-gann-lines");
    EXPECT_TRUE(notifier.messages().empty());
}

} // namespace
} // namespace qb::ui
