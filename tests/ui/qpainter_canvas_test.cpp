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

// The painted pixels of one line on a white picture, in the order the picture's rows hold them.
std::vector<QPoint> linePixels(QPoint from, QPoint to)
{
    QImage image = whiteImage(20, 20);
    {
        QPainterCanvas canvas(image);
        canvas.setPen(clRed, 1);
        canvas.line(from.x(), from.y(), to.x(), to.y());
    }
    std::vector<QPoint> painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                painted.emplace_back(x, y);
    return painted;
}

// A line covers its start pixel and stops one short of its end whichever way it runs: a line drawn
// up or to the left ends where one drawn down or to the right from the other end starts.
TEST(QPainterCanvas, ALineStopsOneShortOfItsEndWhicheverWayItRuns)
{
    test::app();
    const struct
    {
        QPoint from, to;
        std::vector<QPoint> pixels;
    } cases[] = {
        {{5, 4}, {5, 8}, {{5, 4}, {5, 5}, {5, 6}, {5, 7}}},
        {{5, 8}, {5, 4}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
        {{4, 5}, {8, 5}, {{4, 5}, {5, 5}, {6, 5}, {7, 5}}},
        {{8, 5}, {4, 5}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}},
        {{2, 2}, {8, 5}, {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}}},
        {{8, 5}, {2, 2}, {{3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 5}}},
        {{3, 9}, {3, 8}, {{3, 9}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(linePixels(c.from, c.to), c.pixels)
            << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();

    // A steep line drawn upward: its start painted, its end not, one pixel per row between.
    const std::vector<QPoint> steep = linePixels({4, 15}, {7, 3});
    ASSERT_EQ(steep.size(), 12u);
    EXPECT_EQ(steep.back(), QPoint(4, 15));
    EXPECT_EQ(steep.front().y(), 4);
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

// The volume bars and the price bars are drawn upward, from the area's bottom and from the low; their
// pixels run from there up to the top the drawing operations give, touching the bottom line.
TEST_F(GraphPixelsTest, BarsRiseFromTheirBaseToTheTopTheOperationsGive)
{
    test::app();
    qb::test::PriceRows rows;
    for (int i = 0; i < 30; ++i)
        rows.day(qb::test::kMonday + i,
                 20 + i % 5,
                 18 + i % 5,
                 23 + i % 5,
                 21 + i % 5,
                 500 * (i + 1));
    load(rows);
    qTrace &prices = *graph.Traces().ShowPriceOhlc();
    prices.TraceColor = clGreen;
    prices.TraceColor1 = clGreen;
    qTrace &volume = *graph.Traces().AddVolumeBars();
    volume.TraceColor = clNavy;
    graph.Traces().SetStopLoss(0, 0);
    graph.Traces().SetStartGain(0, 0);
    graph.Traces().SetDateLine(0);
    const std::vector<std::string> operations = paint(300, 200);
    QImage image(300, 200, QImage::Format_RGB32);
    {
        QPainterCanvas canvas(image);
        EXPECT_TRUE(graph.Paint(canvas).empty());
    }
    test::saveScreenshot(image, "graph-bars");

    const auto columns = [&](TColor colour) {
        std::vector<qb::test::Segment> upward;
        for (const qb::test::Segment &s : qb::test::segmentsIn(operations, colour))
            if (s.x1 == s.x2 && s.y2 < s.y1)
                upward.push_back(s);
        return upward;
    };
    const std::vector<qb::test::Segment> volumeBars = columns(clNavy);
    ASSERT_EQ(volumeBars.size(), 30u);
    const QColor navy(0, 0, 0x80), green(0, 0x80, 0);
    for (const qb::test::Segment &bar : volumeBars) {
        ASSERT_EQ(bar.y1, volume.GetArea().bottom);
        EXPECT_EQ(image.pixelColor(bar.x1, bar.y1), navy) << "on the bottom line at x " << bar.x1;
        EXPECT_EQ(image.pixelColor(bar.x1, bar.y2 + 1), navy) << "its top at x " << bar.x1;
        EXPECT_NE(image.pixelColor(bar.x1, bar.y2), navy) << "above it at x " << bar.x1;
    }
    const std::vector<qb::test::Segment> priceBars = columns(clGreen);
    ASSERT_EQ(priceBars.size(), 30u);
    for (const qb::test::Segment &bar : priceBars) {
        EXPECT_EQ(image.pixelColor(bar.x1, bar.y1), green) << "its low at x " << bar.x1;
        EXPECT_EQ(image.pixelColor(bar.x1, bar.y2 + 1), green) << "its high at x " << bar.x1;
        EXPECT_NE(image.pixelColor(bar.x1, bar.y2), green) << "above it at x " << bar.x1;
    }
}

} // namespace
} // namespace qb::ui
