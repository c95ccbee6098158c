// Painting: the whole picture, the empty panel and the pie chart; the price graph is the painter's.
#include <array>
#include <cmath>
#include <exception>
#include <string>

#include "graph/graph.h"
#include "graph/price_graph_painter.h"
#include "graph/trace_values.h"
#include "platform/errors.h"

namespace qb {
namespace {

// Turns degrees into radians for the cos and sin calls below.
constexpr double kDegree = 3.14159265358979323846 / 180;

// The slice colours, used in turn.
constexpr std::array<TColor, 14> PieColours{clAqua,
                                            clBlue,
                                            clFuchsia,
                                            clGreen,
                                            clLime,
                                            clMaroon,
                                            clNavy,
                                            clOlive,
                                            clPurple,
                                            clRed,
                                            clSilver,
                                            clTeal,
                                            clYellow,
                                            clBlack};

Rect grown(const Rect &r)
{
    // One pixel wider on each side, so the pie's fill also covers the edges of the rectangle.
    return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

} // namespace

std::vector<GraphMessage> TqGraph::Paint(Canvas &canvas)
{
    // While the paint lock is held, nothing is drawn and no messages come back.
    if (FPaintLock > 0)
        return {};
    GraphMessages messages;
    // Points at the local list only during the paint. It is reset before the list's messages are
    // taken and returned.
    paintMessages_ = &messages;
    try {
        // The layer starts in the window-frame colour, which a single border leaves showing. A price
        // graph's background covers the whole client area, so the canvas is not filled twice.
        const bool covered = FKind == gkXY && canvas.width() <= width_
                             && canvas.height() <= height_;
        if (!covered) {
            canvas.setBrush(clWindowFrame);
            canvas.fillRect({0, 0, canvas.width(), canvas.height()});
        }
        Rect rect{0, 0, width_, height_};
        if (FBorderStyle == bsSingle)
            rect = {1, 1, width_ - 1, height_ - 1};
        try {
            switch (FKind) {
            case gkText:
                PaintAsText(canvas, rect);
                break;
            case gkPie:
                PaintAsPie(canvas, rect);
                break;
            case gkXY:
                PaintAsXY(canvas, rect);
                break;
            }
        } catch (const std::exception &e) {
            // A failure in the chosen painter is reported, but the scroll bar below is still
            // updated.
            report(MessageKind::Error, "TqGraph::Paint 1", exceptionText(e));
        }
        // A copy of the stored bar gets the visibility chosen during this paint; the pie painter
        // turns that visibility off.
        GraphScrollBar bar = FScrollBar;
        bar.visible = FShowScrollBar;
        updateScrollBar(bar);
    } catch (const std::exception &e) {
        report(MessageKind::Error, "TqGraph::Paint", exceptionText(e));
    }
    paintMessages_ = nullptr;
    return messages.take();
}

void TqGraph::PaintAsText(Canvas &canvas, const Rect &rect)
{
    canvas.setBrush(FBackColor);
    canvas.fillRect(rect);
}

void TqGraph::PaintAsXY(Canvas &canvas, const Rect &rect)
{
    PriceGraphPainter(*this, canvas).paint(rect);
}

void TqGraph::PaintAsPie(Canvas &canvas, const Rect &rect)
{
    FShowScrollBar = false;
    const std::int32_t cx = (rect.right - rect.left) / 2, cy = (rect.bottom - rect.top) / 2;
    Rect circle{10, cy - cx + 10, 2 * cx - 10, cy + cx - 10};
    // Example: a 300 by 200 rect gives cx 150 and cy 100. Being wider than tall, it gets the
    // square circle 60,10 to 240,190.
    if (rect.bottom - rect.top < rect.right - rect.left)
        circle = {cx - cy + 10, 10, cx + cy - 10, 2 * cy - 10};
    canvas.setBrush(Color);
    canvas.setPen(Color, 1);
    canvas.fillRect(grown(rect));
    canvas.setBrush(FBackColor);
    canvas.setPen(FForeColor, 1);
    canvas.ellipse(circle);

    GraphDataSet *data = data_;
    if (!data)
        return;
    try {
        // The slices: column 0 the value, column 1 the name, one record each.
        double total = 0;
        for (data->First(); !data->Eof(); data->Next()) {
            const double value = data->asFloat(0);
            if (std::isfinite(value))
                total += value;
        }
        // A zero or negative total, or a sum of finite values that overflowed, leaves only the
        // empty circle.
        if (!(total > 0) || !std::isfinite(total))
            return;
        // Gives the point 100 pixels from the centre at the given angle. y is subtracted because
        // screen rows grow downward.
        const auto radial = [&](double angle, double (*round)(double)) {
            return Point{cx + static_cast<std::int32_t>(round(100 * std::cos(angle * kDegree))),
                         cy - static_cast<std::int32_t>(round(100 * std::sin(angle * kDegree)))};
        };
        double start = 0;
        Point from = radial(0, std::floor);
        std::size_t colour = 0;
        const int last = data->RecordCount();
        for (data->First(); !data->Eof(); data->Next()) {
            const double value = data->asFloat(0);
            const double span = std::isfinite(value) ? value / total * 360 : 0;
            // Slices of one degree or less draw nothing, use no colour and get no label. The next
            // slice starts where the last drawn one ended.
            if (span <= 1)
                continue;
            // Inner ends are truncated to whole degrees, and the last record ends at 360. Example:
            // values 50, 30 and 20 give spans 180, 108 and 72, so the ends fall at 180, 288 and
            // 360.
            const double end = data->RecNo() == last ? 360 : std::trunc(start + span);
            const Point to = radial(end, std::ceil);
            canvas.setBrush(PieColours[colour++ % PieColours.size()]);
            canvas.pie(circle, from, to);

            // The label goes on the slice's middle angle, 5 pixels outside the circle. Between 90
            // and 270 degrees it is moved left by its own width so that it ends at that point.
            const double middle = start + (end - start) / 2;
            const std::string name = data->asString(1);
            auto x = static_cast<std::int32_t>(
                std::trunc(cx + std::cos(middle * kDegree) * (circle.right - cx + 5)));
            if (middle > 90 && middle < 270)
                x -= canvas.textWidth(name);
            const auto y = static_cast<std::int32_t>(
                std::trunc(cy - std::sin(middle * kDegree) * (circle.bottom - cy + 5)));
            canvas.setBrush(clSilver);
            // Kept at 1 or more so that a long label on the left does not start off the canvas.
            canvas.textOut(std::max(x, 1), y, name);
            start = end;
            from = to;
        }
    } catch (const std::exception &e) {
        // A data error is written at the chart's top left instead of being reported.
        canvas.textOut(5, 5, exceptionText(e));
    }
}

} // namespace qb
