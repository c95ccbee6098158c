// The QPainter canvas's pixels offscreen: the drawing rules of lines, rectangles, pens and texts, the
// system colours, the snapshot; and a painted price graph whose falling candle is red on the
// button-face background.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include "graph/graph.h"
#include "graph/graph_support.h"
#include "ui/graph/qpainter_canvas.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(QPainterCanvas, DrawsByTheClassLibrarysPixelRules)
{
    test::app();
    QImage image = whiteImage(40, 40);
    {
        QPainterCanvas canvas(image);
        canvas.setPen(clRed, 0); // drawn 1 wide
        canvas.line(2, 2, 6, 2);
        canvas.line(2, 4, 2, 8);
        canvas.setBrush(clBlue);
        canvas.rectangle({10, 10, 14, 13});
        canvas.setBrush(clWindowFrame);
        canvas.fillRect({20, 20, 23, 22});
        canvas.setBrush(clBtnFace);
        canvas.textOut(2, 25, " A"); // a blank first: its pixels are all background
    }
    const QColor red(Qt::red), blue(Qt::blue), white(Qt::white);
    const struct
    {
        int x, y;
        QColor colour;
    } pixels[] = {
        {2, 2, red},
        {5, 2, red},
        {6, 2, white}, // the end pixel stays unpainted
        {2, 7, red},
        {2, 8, white},
        {2, 3, white}, // one pixel wide
        {10, 10, red},
        {13, 12, red},
        {14, 12, white},
        {13, 13, white}, // outline inside the box
        {11, 11, blue},
        {12, 11, blue}, // brush inside it
        {20, 20, Qt::black},
        {22, 21, Qt::black},
        {23, 21, white},
        {22, 22, white},
        {2, 25, QGuiApplication::palette().color(QPalette::Button)}, // the text's background
    };
    for (const auto &p : pixels)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(QPainterCanvas, RestoresItsSnapshot)
{
    test::app();
    QImage image = whiteImage(10, 10);
    QPainterCanvas canvas(image);
    canvas.takeSnapshot();
    canvas.setBrush(clGreen);
    canvas.fillRect({0, 0, 10, 10});
    canvas.restoreSnapshot();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

class GraphPixelsTest : public qb::test::GraphFixture
{};

TEST_F(GraphPixelsTest, AFallingCandleIsRedOnTheButtonFace)
{
    test::app();
    qb::test::PriceRows rows;
    for (int i = 0; i < 40; ++i) {
        const double base = 20 + (i % 7) - (i % 3);
        const bool falling = i % 4 == 1;
        rows.day(qb::test::kMonday + i,
                 falling ? base + 2 : base,
                 base - 1,
                 base + 3,
                 falling ? base : base + 2,
                 1000 + 100 * i);
    }
    load(rows);
    qTrace &candles = *graph.Traces().ShowPriceAsCandles();
    candles.TraceColor = clGreen;
    candles.TraceColor1 = clRed;
    graph.Traces().AddVolumeBars();
    graph.Traces().SetStopLoss(0, 0);
    graph.Traces().SetStartGain(0, 0);
    graph.Traces().SetDateLine(static_cast<float>(qb::test::kMonday + 20));
    graph.SetKind(gkXY);
    graph.SetSize(300, 200);
    QImage image(300, 200, QImage::Format_RGB32);
    {
        QPainterCanvas canvas(image);
        EXPECT_TRUE(graph.Paint(canvas).empty());
    }
    test::saveScreenshot(image, "graph-candles");

    // The second candle (falling) spans x 16 to 18 from its open 22 down to its close 20.
    const int x = 17, y = (candles.ValueToPixel(22) + candles.ValueToPixel(20)) / 2;
    EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::red));
    const Rect &area = candles.GetArea();
    EXPECT_EQ(image.pixelColor(area.right - 1, area.top + 1),
              QGuiApplication::palette().color(QPalette::Button));
}

} // namespace
} // namespace qb::ui
