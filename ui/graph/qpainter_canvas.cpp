// Drawing the graph's canvas operations with QPainter.
#include "ui/graph/qpainter_canvas.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui/text_codec.h"

namespace qb::ui {
namespace {

// A rectangle of the class library's rules (right column and bottom row excluded, corners in either
// order) as the pixels it covers; empty when it covers none.
QRect covered(const Rect &r)
{
    const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The pixels from one corner to the other, both included, the corners in either order.
QRect spanning(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// The angle of the direction from the box's centre through the point, counter-clockwise from the
// positive x axis (y grows downward), in degrees.
double angleTo(const QRectF &box, Point p)
{
    const QPointF centre = box.center();
    return std::atan2(centre.y() - p.y, p.x - centre.x()) * 180 / 3.14159265358979323846;
}

} // namespace

QPainterCanvas::QPainterCanvas(QImage &image)
    : image_(image)
    , painter_(&image)
    , metrics_(painter_.font())
    , buttonFace_(QGuiApplication::palette().color(QPalette::Button))
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QColor qColorOf(TColor colour, const QColor &buttonFace)
{
    if (colour == clBtnFace)
        return buttonFace;
    if (colour < 0)
        return Qt::black; // the window frame and the other system colours
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

TColor tColorOf(const QColor &colour)
{
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

QColor QPainterCanvas::colourOf(TColor colour) const
{
    return qColorOf(colour, buttonFace_);
}

void QPainterCanvas::applyPen()
{
    const std::pair wanted{penColour(), penWidth()};
    if (painterPen_ == wanted)
        return;
    // Widths below 1 draw as 1; no pen wider than the picture draws anything more on it.
    const int widest = 2 * (image_.width() + image_.height()) + 2;
    QPen pen(colourOf(wanted.first), std::clamp(wanted.second, 1, widest));
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painterPen_ = wanted;
}

void QPainterCanvas::applyBrush()
{
    if (painterBrush_ == brushColour())
        return;
    painter_.setBrush(colourOf(brushColour()));
    painterBrush_ = brushColour();
}

void QPainterCanvas::moveTo(std::int32_t x, std::int32_t y)
{
    position_ = QPoint(x, y);
}

void QPainterCanvas::lineTo(std::int32_t x, std::int32_t y)
{
    const QPoint to(x, y);
    if (to != position_) {
        applyPen();
        if (penWidth() <= 1)
            thinLine(position_, to);
        else
            painter_.drawLine(position_, to);
    }
    position_ = to;
}

void QPainterCanvas::thinLine(QPoint from, QPoint to)
{
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                      (to.y() > from.y()) - (to.y() < from.y()));
    const QColor colour = colourOf(penColour());
    // Along an axis: the pixels from the start up to the one before the end.
    if (step.x() == 0 || step.y() == 0) {
        painter_.fillRect(spanning(from, to - step), colour);
        return;
    }
    // QPainter leaves out the end that lies further along the longer axis (x when both are as
    // long), whichever way the line runs: right for a line drawn that way only.
    const bool alongX = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
    if ((alongX ? step.x() : step.y()) > 0) {
        painter_.drawLine(from, to);
        return;
    }
    // QPainter draws this one from its end, painting the end and leaving out the start: the end is
    // clipped away and the start painted.
    painter_.setClipRegion(QRegion(spanning(from, to)) - QRegion(to.x(), to.y(), 1, 1));
    painter_.drawLine(to, from);
    painter_.setClipping(false);
    painter_.fillRect(QRect(from, QSize(1, 1)), colour);
}

void QPainterCanvas::fillRect(const Rect &rect)
{
    const QRect pixels = covered(rect);
    if (!pixels.isEmpty())
        painter_.fillRect(pixels, colourOf(brushColour()));
}

void QPainterCanvas::rectangle(const Rect &rect)
{
    const QRect pixels = covered(rect);
    if (pixels.isEmpty())
        return;
    applyPen();
    applyBrush();
    // An aliased outline of a w x h rectangle covers w + 1 x h + 1 pixels.
    painter_.drawRect(pixels.adjusted(0, 0, -1, -1));
}

void QPainterCanvas::polygon(std::span<const Point> points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point &p : points)
        polygon.append(QPoint(p.x, p.y));
    applyPen();
    applyBrush();
    painter_.drawPolygon(polygon);
}

void QPainterCanvas::ellipse(const Rect &box)
{
    const QRect pixels = covered(box);
    if (pixels.isEmpty())
        return;
    applyPen();
    applyBrush();
    painter_.drawEllipse(pixels.adjusted(0, 0, -1, -1));
}

void QPainterCanvas::pie(const Rect &box, Point start, Point end)
{
    const QRect pixels = covered(box);
    if (pixels.isEmpty())
        return;
    const QRectF frame = pixels.adjusted(0, 0, -1, -1);
    const double from = angleTo(frame, start);
    double span = angleTo(frame, end) - from;
    while (span <= 0)
        span += 360; // counter-clockwise; the same radial twice is the whole ellipse
    applyPen();
    applyBrush();
    painter_.drawPie(frame,
                     static_cast<int>(std::lround(from * 16)),
                     static_cast<int>(std::lround(span * 16)));
}

void QPainterCanvas::textOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    const QString s = fromSingleByte(text);
    painter_.fillRect(QRect(x, y, metrics_.horizontalAdvance(s), metrics_.height()),
                      colourOf(brushColour()));
    painter_.setPen(Qt::black);
    painterPen_.reset();
    painter_.drawText(QPoint(x, y + metrics_.ascent()), s);
}

std::int32_t QPainterCanvas::textWidth(std::string_view text)
{
    return metrics_.horizontalAdvance(fromSingleByte(text));
}

std::int32_t QPainterCanvas::textHeight(std::string_view)
{
    return metrics_.height();
}

void QPainterCanvas::takeSnapshot()
{
    snapshot_ = image_.copy();
}

void QPainterCanvas::restoreSnapshot()
{
    if (snapshot_.isNull())
        return;
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(0, 0, snapshot_);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace qb::ui
