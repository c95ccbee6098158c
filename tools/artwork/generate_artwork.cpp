// quillbarrow-artwork DIR: draws the program's own pictures and writes them into DIR, where ui/ keeps
// them with the program: "splash.jpg" (416 x 316, the splash screen) and "main_image_list.png" (35
// toolbar pictures of 20 x 20 side by side). Run it offscreen after changing a picture:
//   cmake --build build/release --target quillbarrow-artwork
//   QT_QPA_PLATFORM=offscreen build/release/tools/quillbarrow-artwork ui/images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 20;

enum class Signal { Buy, Sell, Neither };

const QColor kBuy(0x2e, 0x9e, 0x44);
const QColor kSell(0xc8, 0x32, 0x2e);
const QColor kNeither(0xc4, 0xc4, 0xc4);

QColor glyphColour(Signal signal)
{
    return signal == Signal::Neither ? QColor(0x50, 0x50, 0x50) : Qt::white;
}

QPen glyphPen(Signal signal, double width = 1.6)
{
    return QPen(glyphColour(signal), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The lamp behind every light's glyph.
void lamp(QPainter &p, Signal signal)
{
    const QColor fill = signal == Signal::Buy ? kBuy : signal == Signal::Sell ? kSell : kNeither;
    QLinearGradient shade(0, 1, 0, 19);
    shade.setColorAt(0, fill.lighter(130));
    shade.setColorAt(1, fill.darker(115));
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 4, 4);
    p.setBrush(Qt::NoBrush);
}

using Glyph = void (*)(QPainter &, Signal);

void directionalMovement(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s));
    p.drawLine(QPointF(7, 15), QPointF(7, 5));
    p.drawPolyline(QPolygonF({{4.5, 7.5}, {7, 5}, {9.5, 7.5}}));
    p.drawLine(QPointF(13, 5), QPointF(13, 15));
    p.drawPolyline(QPolygonF({{10.5, 12.5}, {13, 15}, {15.5, 12.5}}));
}

void expMovingAverage(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s));
    QPainterPath curve(QPointF(4, 15));
    curve.cubicTo(QPointF(8, 14), QPointF(11, 11), QPointF(16, 5));
    p.drawPath(curve);
    p.setPen(glyphPen(s, 1));
    p.drawPolyline(QPolygonF({{4, 12}, {7, 15}, {10, 9}, {13, 11}, {16, 8}}));
}

void movingAverage(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s, 1));
    p.drawPolyline(QPolygonF({{4, 13}, {6.5, 9}, {9, 12}, {11.5, 6}, {14, 9}, {16, 5}}));
    p.setPen(glyphPen(s, 2));
    p.drawLine(QPointF(4, 13.5), QPointF(16, 7.5));
}

void parabolic(QPainter &p, Signal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColour(s));
    const QPointF dots[] = {{4.5, 15}, {7, 14}, {9.5, 12.3}, {12, 9.8}, {14.5, 6.5}};
    for (const QPointF &dot : dots)
        p.drawEllipse(dot, 1.3, 1.3);
    p.setBrush(Qt::NoBrush);
}

void relativeStrength(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s, 1.4));
    p.drawArc(QRectF(3.5, 5.5, 13, 13), 0, 180 * 16);
    p.drawLine(QPointF(3.5, 12), QPointF(16.5, 12));
    p.setPen(glyphPen(s, 1.8));
    p.drawLine(QPointF(10, 12), QPointF(13.5, 7));
}

void volatility(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s, 1));
    QPainterPath upper(QPointF(3.5, 8));
    upper.cubicTo(QPointF(7, 4), QPointF(12, 10), QPointF(16.5, 5));
    QPainterPath lower(QPointF(3.5, 14));
    lower.cubicTo(QPointF(7, 10), QPointF(12, 16), QPointF(16.5, 11));
    p.drawPath(upper);
    p.drawPath(lower);
    p.setPen(glyphPen(s, 1.8));
    p.drawLine(QPointF(5, 11.5), QPointF(15, 8.5));
}

void volumeAverage(QPainter &p, Signal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColour(s));
    const double heights[] = {5, 8, 6, 10};
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(4.5 + i * 3, 16 - heights[i], 2, heights[i]));
    p.setBrush(Qt::NoBrush);
    p.setPen(glyphPen(s, 1.2));
    p.drawLine(QPointF(4, 9), QPointF(16, 5));
}

void breakOut(QPainter &p, Signal s)
{
    p.setPen(glyphPen(s, 1));
    p.drawLine(QPointF(3.5, 11), QPointF(16.5, 11));
    p.setPen(glyphPen(s, 1.7));
    p.drawPolyline(QPolygonF({{4, 15}, {8, 13}, {11, 14}, {14, 5}}));
    p.drawPolyline(QPolygonF({{11.5, 6.5}, {14, 5}, {15, 7.8}}));
}

void macd(QPainter &p, Signal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColour(s));
    const double bars[] = {-2, -1, 1, 2.5};
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(5 + i * 2.8, bars[i] > 0 ? 14 - bars[i] : 14, 1.8, std::abs(bars[i])));
    p.setBrush(Qt::NoBrush);
    p.setPen(glyphPen(s, 1.3));
    p.drawLine(QPointF(4, 10), QPointF(16, 4));
    p.drawPolyline(QPolygonF({{4, 6}, {10, 8}, {16, 6.5}}));
}

void light(QPainter &p, Glyph glyph, Signal signal)
{
    lamp(p, signal);
    glyph(p, signal);
}

void find(QPainter &p)
{
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(17, 17));
    p.setPen(QPen(QColor(0x20, 0x40, 0x70), 1.6));
    p.setBrush(QColor(0xd8, 0xec, 0xff));
    p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
    p.setBrush(Qt::NoBrush);
}

void select(QPainter &p)
{
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 2.5, 13, 15));
    p.setPen(QPen(kBuy.darker(110), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (double y : {6.0, 10.0, 14.0})
        p.drawPolyline(QPolygonF({{5.5, y}, {6.8, y + 1.3}, {9, y - 1.2}}));
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    for (double y : {6.0, 10.0, 14.0})
        p.drawLine(QPointF(10.5, y), QPointF(14.5, y));
}

void unused(QPainter &p)
{
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DotLine));
    p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 3, 3);
}

void movie(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x38));
    p.drawRoundedRect(QRectF(2, 4, 16, 12), 1.5, 1.5);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(3.5 + i * 3.8, 5, 1.8, 1.5));
        p.drawRect(QRectF(3.5 + i * 3.8, 13.5, 1.8, 1.5));
    }
    p.setBrush(QColor(0xf0, 0xc0, 0x30));
    p.drawPolygon(QPolygonF({{8, 7.5}, {8, 12.5}, {12.5, 10}}));
    p.setBrush(Qt::NoBrush);
}

// Two arrows along the time axis: pointing in (contract) or out (expand).
void timeArrows(QPainter &p, bool outward)
{
    const QColor ink(0x20, 0x40, 0x70);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawLine(QPointF(10, 3), QPointF(10, 17));
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int side : {-1, 1}) {
        const double inner = 10 + side * 2.5, outer = 10 + side * 8;
        p.drawLine(QPointF(inner, 10), QPointF(outer, 10));
        const double tip = outward ? outer : inner;
        const double back = outward ? -side * 3 : side * 3;
        p.drawPolyline(QPolygonF({{tip + back, 7}, {tip, 10}, {tip + back, 13}}));
    }
}

void internetDownload(QPainter &p)
{
    p.setPen(QPen(QColor(0x20, 0x50, 0x90), 1.2));
    p.setBrush(QColor(0xbf, 0xdc, 0xf5));
    p.drawEllipse(QPointF(9, 9), 7, 7);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5.5, 2, 7, 14));
    p.drawLine(QPointF(2, 9), QPointF(16, 9));
    p.setPen(QPen(kBuy.darker(120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(15, 10), QPointF(15, 18));
    p.drawPolyline(QPolygonF({{12, 15}, {15, 18}, {18, 15}}));
}

void candleStick(QPainter &p)
{
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawLine(QPointF(6.5, 2), QPointF(6.5, 16));
    p.drawLine(QPointF(13.5, 5), QPointF(13.5, 18));
    p.setBrush(Qt::white);
    p.setPen(QPen(kBuy.darker(130), 1));
    p.drawRect(QRectF(4.5, 5.5, 4, 7));
    p.setBrush(kSell);
    p.setPen(QPen(kSell.darker(140), 1));
    p.drawRect(QRectF(11.5, 8.5, 4, 7));
    p.setBrush(Qt::NoBrush);
}

QImage imageList()
{
    QImage strip(35 * kSide, kSide, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    auto tile = [&](int index, auto draw) {
        p.save();
        p.translate(index * kSide, 0);
        p.setClipRect(0, 0, kSide, kSide);
        draw();
        p.restore();
    };
    struct Family
    {
        int buy, sell, neither;
        Glyph glyph;
    };
    const Family families[] = {
        {0, 1, 2, directionalMovement},
        {3, 4, 5, expMovingAverage},
        {6, 7, 8, movingAverage},
        {9, 10, 11, parabolic},
        {12, 13, 14, relativeStrength},
        {15, 16, 17, volatility},
        {24, 26, 28, breakOut},
        {25, 29, 27, macd},
        {30, 32, 31, volumeAverage},
    };
    for (const Family &f : families) {
        tile(f.buy, [&] { light(p, f.glyph, Signal::Buy); });
        tile(f.sell, [&] { light(p, f.glyph, Signal::Sell); });
        tile(f.neither, [&] { light(p, f.glyph, Signal::Neither); });
    }
    tile(18, [&] { find(p); });
    tile(19, [&] { select(p); });
    tile(20, [&] { unused(p); });
    tile(21, [&] { movie(p); });
    tile(22, [&] { timeArrows(p, false); });
    tile(23, [&] { timeArrows(p, true); });
    tile(33, [&] { internetDownload(p); });
    tile(34, [&] { candleStick(p); });
    return strip;
}

// A deterministic walk of closing prices with an upward drift.
std::vector<double> closes(int count)
{
    std::vector<double> values;
    double price = 40, seed = 0.37;
    for (int i = 0; i < count; ++i) {
        seed = std::fmod(seed * 9301 + 0.49297, 1.0);
        price += (seed - 0.43) * 4.2;
        values.push_back(price);
    }
    return values;
}

void quill(QPainter &p, QPointF tip, double scale)
{
    p.save();
    p.translate(tip);
    p.scale(scale, scale);
    p.rotate(-38);
    QPainterPath vane(QPointF(0, 0));
    vane.cubicTo(QPointF(6, -12), QPointF(10, -40), QPointF(4, -64));
    vane.cubicTo(QPointF(-4, -48), QPointF(-8, -22), QPointF(0, 0));
    QLinearGradient shade(QPointF(-6, -60), QPointF(8, 0));
    shade.setColorAt(0, QColor(0xff, 0xff, 0xff, 235));
    shade.setColorAt(1, QColor(0xd8, 0xe6, 0xf0, 200));
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 120), 0.8));
    p.setBrush(shade);
    p.drawPath(vane);
    p.setPen(QPen(QColor(0x9a, 0xb4, 0xc8), 1.2));
    p.drawLine(QPointF(0, 0), QPointF(3, -62));
    p.restore();
}

QImage splash()
{
    QImage image(416, 316, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 316);
    sky.setColorAt(0, QColor(0x0c, 0x1f, 0x3b));
    sky.setColorAt(1, QColor(0x17, 0x55, 0x66));
    p.fillRect(image.rect(), sky);

    // Chart area with a faint grid.
    const QRectF chart(24, 132, 368, 140);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 28), 1));
    for (int i = 0; i <= 4; ++i)
        p.drawLine(QPointF(chart.left(), chart.top() + i * 35),
                   QPointF(chart.right(), chart.top() + i * 35));
    for (int i = 0; i <= 8; ++i)
        p.drawLine(QPointF(chart.left() + i * 46, chart.top()),
                   QPointF(chart.left() + i * 46, chart.bottom()));

    const std::vector<double> close = closes(46);
    double low = close[0], high = close[0];
    for (double c : close) {
        low = std::min(low, c);
        high = std::max(high, c);
    }
    low -= 3;
    high += 3;
    auto y = [&](double v) { return chart.bottom() - (v - low) / (high - low) * chart.height(); };
    const double step = chart.width() / close.size();
    std::vector<QPointF> average;
    double sum = 0;
    for (std::size_t i = 0; i < close.size(); ++i) {
        const double open = i == 0 ? close[0] - 1 : close[i - 1];
        const double c = close[i];
        const double x = chart.left() + (i + 0.5) * step;
        const double wick = 1.2 + std::fmod(i * 0.7, 1.6);
        const bool rising = c >= open;
        const QColor colour = rising ? QColor(0x5f, 0xd3, 0x73) : QColor(0xf0, 0x5a, 0x50);
        p.setPen(QPen(colour, 1));
        p.drawLine(QPointF(x, y(std::max(open, c) + wick)), QPointF(x, y(std::min(open, c) - wick)));
        p.setBrush(rising ? QColor(0x0c, 0x1f, 0x3b) : colour);
        p.drawRect(QRectF(x - step * 0.32,
                          y(std::max(open, c)),
                          step * 0.64,
                          std::max(1.0, std::abs(y(open) - y(c)))));
        sum += c;
        if (i >= 6)
            sum -= close[i - 7];
        if (i >= 6)
            average.emplace_back(x, y(sum / 7));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(average.data(), static_cast<int>(average.size()));

    // The three lights.
    const QColor lights[] = {QColor(0x3f, 0xc0, 0x5a),
                             QColor(0xe8, 0xb4, 0x2c),
                             QColor(0xe0, 0x4a, 0x40)};
    for (int i = 0; i < 3; ++i) {
        QRadialGradient glow(QPointF(330 + i * 22, 44), 9);
        glow.setColorAt(0, lights[i].lighter(150));
        glow.setColorAt(1, lights[i]);
        p.setPen(QPen(lights[i].darker(170), 1));
        p.setBrush(glow);
        p.drawEllipse(QPointF(330 + i * 22, 44), 8, 8);
    }
    p.setBrush(Qt::NoBrush);

    quill(p, QPointF(44, 100), 1.0);

    QFont title("DejaVu Serif", 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QPointF(74, 78), "Quillbarrow");
    QFont sub("DejaVu Sans", 10);
    p.setFont(sub);
    p.setPen(QColor(0xcf, 0xe3, 0xee));
    p.drawText(QPointF(76, 102), "Share market analysis for the private investor");
    QFont small("DejaVu Sans", 8);
    p.setFont(small);
    p.setPen(QColor(0xa9, 0xc4, 0xd2));
    p.drawText(QPointF(24, 298), "Version 4.2 for Linux");
    const QString maker = QString::fromUtf8("\u00a9 Orvelle Systems Ltd");
    p.drawText(QRectF(200, 286, 192, 16), Qt::AlignRight | Qt::AlignVCenter, maker);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillbarrow-artwork DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok = splash().save(dir.filePath("splash.jpg"), "JPEG", 90)
                    && imageList().save(dir.filePath("main_image_list.png"), "PNG");
    if (!ok)
        std::fprintf(stderr, "quillbarrow-artwork: could not write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
